# cmake -P: the working copy of a network warns that the samples changed only after one did.
# -DSCRIPT=<build-network.cmake> -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
set(source ${WORK}/samples)
set(dest ${WORK}/network)
file(WRITE ${source}/PC/machine.ini "[identity]\nos = XP\n")
file(WRITE "${source}/PC/drive_c/Program Files/readme.txt" "a file below a folder with a blank\n")
file(WRITE ${WORK}/installs.txt "")
# Samples as a clone leaves them: older than any copy made of them.
execute_process(COMMAND touch -d "2004-01-01" ${source}/PC/machine.ini
                        "${source}/PC/drive_c/Program Files/readme.txt" COMMAND_ERROR_IS_FATAL ANY)

function(build expect_warning)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DDEST=${dest}
                            -DLIST=${WORK}/installs.txt -P ${SCRIPT}
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the network was not built:\n${err}")
    endif()
    string(FIND "${err}" "The sample network changed since" at)
    if(expect_warning AND at EQUAL -1)
        message(FATAL_ERROR "a changed sample file was not reported")
    elseif(NOT expect_warning AND NOT at EQUAL -1)
        message(FATAL_ERROR "warned although no sample changed:\n${err}")
    endif()
endfunction()

build(FALSE)  # the first copy
build(FALSE)  # a rebuild, nothing changed
file(TOUCH "${source}/PC/drive_c/Program Files/readme.txt")
build(TRUE)
