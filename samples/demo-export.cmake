# cmake -P: the main job. Exports the sample notebook NB-SALES01 with KALDump as the console
# starts it, the scripted desktop answering the Save dialog and pressing OK, then says where
# the export file and the error log are. -DNETWORK=<built network> -DOUT=<export file on the host>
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
    RESULT_VARIABLE rc)
file(REMOVE ${answers})
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT})
    message(FATAL_ERROR "KALDump did not export NB-SALES01 (exit ${rc})")
endif()

file(READ ${OUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "Export of NB-SALES01: ${OUT}")
if(EXISTS ${log})
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo
                    "Error log (C:\\KALDump.Log on NB-SALES01): ${log}")
else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo
                    "Error log: none written, no step failed (it would be ${log})")
endif()
