# cmake -P: the main job on a copy of the built notebook whose export has a failed step, and on
# one that is no machine. -DSCRIPT=<demo-export.cmake> -DNETWORK=<built network> -DWORK=<scratch>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/network)
file(COPY ${NETWORK}/NB-SALES01 DESTINATION ${WORK}/network)
set(ini ${WORK}/network/NB-SALES01/machine.ini)

function(demo out_rc out_text)
    execute_process(COMMAND ${CMAKE_COMMAND} -DNETWORK=${WORK}/network -DOUT=${WORK}/out.txt
                            -P ${SCRIPT}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${out_rc} ${rc} PARENT_SCOPE)
    set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect text what)
    string(FIND "${shown}" "${what}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${text}: the job did not show \"${what}\":\n${shown}")
    endif()
endfunction()

# The operating system's class is missing: its step fails, the rest is exported.
file(APPEND ${ini} "\n[wmi.missing]\nWin32_OperatingSystem = yes\n")
demo(rc shown)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "an export with a failed step failed the job (exit ${rc}):\n${shown}")
endif()
file(READ ${WORK}/network/NB-SALES01/drive_c/KALDump.Log log)
string(REGEX MATCH "[^\r\n]+" first_line "${log}")
foreach(what "Export of NB-SALES01: ${WORK}/out.txt" "steps of it failed (exit 2)"
             "Error log (C:\\KALDump.Log on NB-SALES01): ${WORK}/network/NB-SALES01/drive_c/KALDump.Log"
             "${first_line}" "see the error log")
    expect("failed step" "${what}")
endforeach()
file(READ ${WORK}/out.txt export)
string(REGEX MATCH "[^\r\n]+" first_line "${export}")
expect("failed step" "${first_line}")

# No export at all: the job fails and says what KALDump said.
file(REMOVE ${ini})
demo(rc shown)
if(rc EQUAL 0)
    message(FATAL_ERROR "the job passed although nothing was exported:\n${shown}")
endif()
foreach(what "KALDump did not export NB-SALES01 (exit 1)" "it has no machine.ini")
    expect("no machine" "${what}")
endforeach()
file(REMOVE_RECURSE ${WORK})
