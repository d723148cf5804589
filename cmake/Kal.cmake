# kal_test(NAME SOURCES... [LIBS libs...]): one GoogleTest program of a folder's tests.
function(kal_test name)
    cmake_parse_arguments(KT "" "" "SOURCES;LIBS" ${ARGN})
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
function(kal_program name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE kalplat)
endfunction()
