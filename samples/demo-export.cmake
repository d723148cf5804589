# cmake -P: the main job. Exports the sample notebook NB-SALES01 with KALDump as the console
# starts it, the scripted desktop answering the Save dialog and pressing OK, then says where
# the export file and the error log are. -DNETWORK=<built network> -DOUT=<export file on the host>
# KALDump's exit status: 0 written whole, 1 nothing written (the job fails), 2 written but steps
# failed (the job shows the export and the error log that says which).
set(machine ${NETWORK}/NB-SALES01)
set(log ${machine}/drive_c/KALDump.Log)
set(answers ${NETWORK}/demo-answers.txt)
file(REMOVE ${OUT} ${log})

# The Save dialog is answered with the host file through drive Z:.
string(REPLACE "/" "\\" out_windows "Z:${OUT}")
file(WRITE ${answers} "save ${out_windows}\nform click Command1\n")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env KAL_MACHINE=${machine} KAL_DESKTOP=scripted
            KAL_DESKTOP_SCRIPT=${answers}
            "KAL_COMMAND_LINE=\"C:\\Program Files\\Kalvorn\\Orvanel\\KALDump.exe\""
            "${machine}/drive_c/Program Files/Kalvorn/Orvanel/KALDump.exe"
    RESULT_VARIABLE rc ERROR_VARIABLE err)
file(REMOVE ${answers})
string(STRIP "${err}" err)
if(NOT (rc EQUAL 0 OR rc EQUAL 2) OR NOT EXISTS ${OUT})
    message(FATAL_ERROR "KALDump did not export NB-SALES01 (exit ${rc})\n${err}")
endif()

# Text is echoed as it stands: message() would take it for CMake markup.
function(say text)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
endfunction()

# A file the notebook wrote, with Windows line ends.
function(say_file file)
    file(READ "${file}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    say("${text}")
endfunction()

# What KALDump said while it ran comes first, as on a terminal.
if(NOT err STREQUAL "")
    say("${err}")
endif()
say_file("${OUT}")
say("Export of NB-SALES01: ${OUT}")
if(rc EQUAL 2)
    say("KALDump wrote the export, but steps of it failed (exit 2): what they would have written is missing")
endif()
if(EXISTS ${log})
    say("Error log (C:\\KALDump.Log on NB-SALES01): ${log}")
    say_file("${log}")
elseif(rc EQUAL 2)
    say("Error log: none could be written (it would be ${log}); KALDump said why above")
else()
    say("Error log: none written, no step failed (it would be ${log})")
endif()
