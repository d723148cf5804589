# kal_com_server(NAME SOURCES...): an in-process COM server, a shared library that links the
# platform dynamically (one COM runtime per process) and exports only its entry points.
function(kal_com_server name)
    cmake_parse_arguments(KCS "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} SHARED ${KCS_SOURCES} ${KCS_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE kalplat ${KCS_LIBS})
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
