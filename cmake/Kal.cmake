# kal_test(NAME SOURCES... [LIBS libs...]): one GoogleTest program of a folder's tests.
function(kal_test name)
    cmake_parse_arguments(KT "" "" "SOURCES;LIBS" ${ARGN})
    # While several people write tests at once, a test program whose files are not all there yet
    # may be skipped in a developer's own build folder; CI never sets this.
    if(KAL_SKIP_INCOMPLETE_TESTS)
        foreach(src ${KT_SOURCES} ${KT_UNPARSED_ARGUMENTS})
            if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
                message(WARNING "skipping ${name}: ${src} is missing")
                return()
            endif()
        endforeach()
    endif()
    add_executable(${name} ${KT_SOURCES} ${KT_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE kalplat kaltesting GTest::gtest GTest::gtest_main ${KT_LIBS})
    target_compile_definitions(${name} PRIVATE
        KAL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KAL_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
        KAL_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "KAL_DESKTOP=scripted")
endfunction()

# kal_program(NAME SOURCES...): a program that runs on a machine of the network.
# The main job builds every program (samples/CMakeLists.txt), so that the README's commands run.
function(kal_program name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE kalplat)
    set_property(GLOBAL APPEND PROPERTY KAL_PROGRAMS ${name})
endfunction()

# kal_bench(NAME SOURCES... [LIBS libs...]): a Google Benchmark program of bench/.
function(kal_bench name)
    cmake_parse_arguments(KB "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${KB_SOURCES} ${KB_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE kalplat benchmark::benchmark ${KB_LIBS})
    target_compile_definitions(${name} PRIVATE KAL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               KAL_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata")
    set_property(GLOBAL APPEND PROPERTY KAL_PROGRAMS ${name})
endfunction()

# kal_install_on_samples(TARGET WINDOWS_PATH [REGISTER] [MACHINES m...]): installs a built
# deliverable on the sample machines' drive C: (a link to the build output) and, with REGISTER,
# registers it there with the regsvr32 stand-in. Default machines: all three.
function(kal_install_on_samples target winpath)
    cmake_parse_arguments(KI "REGISTER" "" "MACHINES" ${ARGN})
    if(NOT KI_MACHINES)
        set(KI_MACHINES NB-SALES01 DT-LAB02 ADMIN-CON)
    endif()
    foreach(m ${KI_MACHINES})
        set_property(GLOBAL APPEND PROPERTY KAL_SAMPLE_INSTALLS "${m}|${winpath}|$<TARGET_FILE:${target}>|${KI_REGISTER}")
    endforeach()
    set_property(GLOBAL APPEND PROPERTY KAL_SAMPLE_TARGETS ${target})
endfunction()

include(${PROJECT_SOURCE_DIR}/platform/com/ComServer.cmake)
