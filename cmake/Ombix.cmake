# Helpers for running the generator at build time and for binding tests.

set(OMBIX_WARNINGS -Wall -Wextra)

# Stand-in for the multi-version build until it lands: one flavour, Lua 5.1.
set(OMBIX_LUA_FLAVOURS 5.1)
function(ombix_flavour flavour prefix)
  set(${prefix}_MODULE lua${flavour} PARENT_SCOPE)
  set(${prefix}_SUFFIX 51 PARENT_SCOPE)
  set(${prefix}_TAG ${flavour} PARENT_SCOPE)
endfunction()
function(ombix_runtime_target flavour out)
  set(${out} ombixrt PARENT_SCOPE)
endfunction()

# ombix_generate(<output> <package> [NAME <pkg>] [HEADER <h>] [WORKING_DIRECTORY <dir>]
#                [GENERATOR <target>] [DEPENDS ...])
# Writes the binding file <output> for <package> with the generator.
function(ombix_generate output package)
  cmake_parse_arguments(G "" "NAME;HEADER;WORKING_DIRECTORY;GENERATOR" "DEPENDS" ${ARGN})
  if(NOT G_GENERATOR)
    set(G_GENERATOR ombix)
  endif()
  if(NOT G_WORKING_DIRECTORY)
    set(G_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_filename_component(package_path ${package} ABSOLUTE BASE_DIR ${G_WORKING_DIRECTORY})
  set(args -o ${output})
  set(outputs ${output})
  if(G_NAME)
    list(APPEND args -n ${G_NAME})
  endif()
  if(G_HEADER)
    list(APPEND args -H ${G_HEADER})
    list(APPEND outputs ${G_HEADER})
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND $<TARGET_FILE:${G_GENERATOR}> ${args} ${package}
    WORKING_DIRECTORY ${G_WORKING_DIRECTORY}
    DEPENDS ${G_GENERATOR} ${package_path} ${G_DEPENDS}
    COMMENT "ombix ${package}"
    VERBATIM)
endfunction()

# ombix_lua_test(<name> PACKAGE <pkg> SCRIPT <lua> [LANG C|CXX] [RELEASE]
#                [SOURCES ...] [DEPENDS ...] [DEFINES ...])
# Generates the binding of <pkg>, compiles it (as C or C++) with SOURCES and the
# Lua runner, links the runtime, and registers a test that runs <lua> against it.
function(ombix_lua_test name)
  cmake_parse_arguments(T "RELEASE" "PACKAGE;SCRIPT;LANG;PKGNAME" "SOURCES;DEPENDS;DEFINES" ${ARGN})
  if(NOT T_LANG)
    set(T_LANG C)
  endif()
  if(NOT T_PKGNAME)
    get_filename_component(T_PKGNAME ${T_PACKAGE} NAME_WE)
  endif()
  if(T_LANG STREQUAL "CXX")
    set(ext cpp)
  else()
    set(ext c)
  endif()
  set(bind ${CMAKE_CURRENT_BINARY_DIR}/${name}_bind.${ext})
  set(runner ${CMAKE_CURRENT_BINARY_DIR}/${name}_run.${ext})
  ombix_generate(${bind} ${T_PACKAGE} NAME ${T_PKGNAME} DEPENDS ${T_DEPENDS})
  configure_file(${PROJECT_SOURCE_DIR}/tests/support/luarun.c ${runner} COPYONLY)
  add_executable(${name} ${bind} ${runner} ${T_SOURCES})
  set_source_files_properties(${T_SOURCES} PROPERTIES LANGUAGE ${T_LANG})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE OMBIX_OPEN_FUNCTION=ombix_${T_PKGNAME}_open ${T_DEFINES})
  if(T_RELEASE)
    target_compile_definitions(${name} PRIVATE OMBIX_RELEASE)
  endif()
  target_compile_options(${name} PRIVATE ${OMBIX_WARNINGS})
  target_link_libraries(${name} PRIVATE ombixrt)
  add_test(NAME ${name}
           COMMAND ${name} ${CMAKE_CURRENT_SOURCE_DIR}/${T_SCRIPT}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# ombix_tool_test(<name> <script.lua>)
# Runs a Lua test script with the stand-alone interpreter. The script gets the path of
# the generator as arg[1] and can use tests/support/ombixtest.lua.
function(ombix_tool_test name script)
  add_test(NAME ${name}
           COMMAND ${LUA_INTERPRETER} ${CMAKE_CURRENT_SOURCE_DIR}/${script} $<TARGET_FILE:ombix>
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "LUA_PATH=${PROJECT_SOURCE_DIR}/tests/support/?.lua;;")
endfunction()
