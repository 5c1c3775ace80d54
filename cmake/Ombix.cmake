# Build helpers: the Lua flavours the runtime is built for, running the generator at
# build time, and the binding tests.

set(OMBIX_WARNINGS -Wall -Wextra)

# Lua flavours. Each has a pkg-config module (also its CTest label), a target suffix
# and the tag in its runtime library's file name (libombix<tag>.a).
set(OMBIX_KNOWN_FLAVOURS 5.1 5.2 5.3 5.4 luajit)
set(OMBIX_LUA "" CACHE STRING
  "Lua flavours to build the runtime for, from 5.1;5.2;5.3;5.4;luajit (empty: every one pkg-config finds; 5.1 is always built, the generator runs on it)")

# ombix_flavour(<flavour> <prefix>): sets <prefix>_MODULE (lua5.4, luajit), <prefix>_SUFFIX
# (54, jit) and <prefix>_TAG (5.4, jit).
function(ombix_flavour flavour prefix)
  if(NOT flavour IN_LIST OMBIX_KNOWN_FLAVOURS)
    message(FATAL_ERROR "ombix: unknown Lua flavour '${flavour}' (known: ${OMBIX_KNOWN_FLAVOURS})")
  endif()
  if(flavour STREQUAL "luajit")
    set(${prefix}_MODULE luajit PARENT_SCOPE)
    set(${prefix}_SUFFIX jit PARENT_SCOPE)
    set(${prefix}_TAG jit PARENT_SCOPE)
  else()
    string(REPLACE "." "" suffix ${flavour})
    set(${prefix}_MODULE lua${flavour} PARENT_SCOPE)
    set(${prefix}_SUFFIX ${suffix} PARENT_SCOPE)
    set(${prefix}_TAG ${flavour} PARENT_SCOPE)
  endif()
endfunction()

# Resolves OMBIX_LUA into OMBIX_LUA_FLAVOURS (5.1 first) and finds each flavour's Lua as
# the imported target PkgConfig::OMBIX_LUA_<suffix>.
macro(ombix_find_lua_flavours)
  foreach(flavour ${OMBIX_LUA})
    ombix_flavour(${flavour} _lua)
  endforeach()
  set(OMBIX_LUA_FLAVOURS 5.1)
  foreach(flavour ${OMBIX_KNOWN_FLAVOURS})
    ombix_flavour(${flavour} _lua)
    if(OMBIX_LUA)
      if(flavour IN_LIST OMBIX_LUA OR flavour STREQUAL "5.1")
        pkg_check_modules(OMBIX_LUA_${_lua_SUFFIX} REQUIRED IMPORTED_TARGET ${_lua_MODULE})
      endif()
    else()
      pkg_check_modules(OMBIX_LUA_${_lua_SUFFIX} QUIET IMPORTED_TARGET ${_lua_MODULE})
      if(flavour STREQUAL "5.1" AND NOT OMBIX_LUA_51_FOUND)
        message(FATAL_ERROR "ombix: Lua 5.1 (pkg-config module lua5.1) is required: the generator runs on it")
      endif()
    endif()
    if(OMBIX_LUA_${_lua_SUFFIX}_FOUND AND NOT flavour STREQUAL "5.1")
      list(APPEND OMBIX_LUA_FLAVOURS ${flavour})
    endif()
  endforeach()
  message(STATUS "ombix: runtime for Lua ${OMBIX_LUA_FLAVOURS}")
endmacro()

# ombix_runtime_target(<flavour> <out-var>): the runtime library target of a flavour.
function(ombix_runtime_target flavour out)
  if(NOT flavour IN_LIST OMBIX_LUA_FLAVOURS)
    message(FATAL_ERROR "ombix: no runtime for Lua '${flavour}' in this build (built: ${OMBIX_LUA_FLAVOURS})")
  endif()
  ombix_flavour(${flavour} lua)
  set(${out} ombix_runtime_${lua_SUFFIX} PARENT_SCOPE)
endfunction()

# ombix_generate(<output> <package> [NAME <pkg>] [HEADER <h>] [WORKING_DIRECTORY <dir>]
#                [GENERATOR <target>] [DEPENDS ...])
# Writes the binding file <output> for <package> with the generator.
# the dependency files name absolute paths, which Ninja takes as they are
if(POLICY CMP0116)
  cmake_policy(SET CMP0116 NEW)
endif()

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
  # Ninja also reads the files the run read (headers bound whole included)
  set(depfile)
  set(command $<TARGET_FILE:${G_GENERATOR}> ${args} ${package})
  if(CMAKE_GENERATOR MATCHES "Ninja")
    set(depfile DEPFILE ${output}.d)
    set(command ${CMAKE_COMMAND} -E env OMBIX_DEPFILE=${output}.d ${command})
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${command}
    WORKING_DIRECTORY ${G_WORKING_DIRECTORY}
    DEPENDS ${G_GENERATOR} ${package_path} ${G_DEPENDS}
    ${depfile}
    COMMENT "ombix ${package}"
    VERBATIM)
endfunction()

# ombix_lua_test(<name> PACKAGE <pkg> SCRIPT <lua> [LANG C|CXX] [RELEASE] [COROUTINE]
#                [SOURCES ...] [INCLUDES ...] [LIBRARIES ...] [LINK ...] [DEPENDS ...]
#                [DEFINES ...] [ENVIRONMENT ...])
# For every Lua flavour: generates the binding of <pkg> once, compiles it (as C or C++,
# warnings as errors) with SOURCES and the Lua runner, links the flavour's runtime,
# LIBRARIES (each built per flavour as <library>_<suffix>) and LINK (as they are), and
# registers the test <name>.<module> (label <module>, e.g. lua5.4) that runs <lua>
# against it. COROUTINE opens the binding inside a coroutine.
function(ombix_lua_test name)
  cmake_parse_arguments(T "RELEASE;COROUTINE" "PACKAGE;SCRIPT;LANG;PKGNAME"
                        "SOURCES;INCLUDES;LIBRARIES;LINK;DEPENDS;DEFINES;ENVIRONMENT" ${ARGN})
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
  # one target runs the generator, so that the flavours' builds never run it at once
  add_custom_target(${name}_bind DEPENDS ${bind})
  configure_file(${PROJECT_SOURCE_DIR}/tests/support/luarun.c ${runner} COPYONLY)
  set_source_files_properties(${T_SOURCES} PROPERTIES LANGUAGE ${T_LANG})
  set(script ${CMAKE_CURRENT_SOURCE_DIR}/${T_SCRIPT})
  foreach(flavour ${OMBIX_LUA_FLAVOURS})
    ombix_flavour(${flavour} lua)
    set(target ${name}_${lua_SUFFIX})
    add_executable(${target} ${bind} ${runner} ${T_SOURCES})
    add_dependencies(${target} ${name}_bind)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${T_INCLUDES})
    target_compile_definitions(${target} PRIVATE OMBIX_OPEN_FUNCTION=ombix_${T_PKGNAME}_open ${T_DEFINES})
    if(T_RELEASE)
      target_compile_definitions(${target} PRIVATE OMBIX_RELEASE)
    endif()
    target_compile_options(${target} PRIVATE ${OMBIX_WARNINGS} -Werror)
    foreach(library ${T_LIBRARIES})
      target_link_libraries(${target} PRIVATE ${library}_${lua_SUFFIX})
    endforeach()
    target_link_libraries(${target} PRIVATE ombix_runtime_${lua_SUFFIX} ${T_LINK})
    if(T_COROUTINE)
      set(args --coroutine ${script})
    else()
      set(args ${script})
    endif()
    add_test(NAME ${name}.${lua_MODULE}
             COMMAND ${target} ${args}
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${name}.${lua_MODULE} PROPERTIES LABELS ${lua_MODULE})
    if(T_ENVIRONMENT)
      set_tests_properties(${name}.${lua_MODULE} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
  endforeach()
endfunction()

# ombix_flavour_library(<name> SOURCES ... [LANG C|CXX])
# A static library of test code, built once per Lua flavour as <name>_<suffix>
# against that flavour's Lua (ombix_lua_test's LIBRARIES links it).
function(ombix_flavour_library name)
  cmake_parse_arguments(L "" "" "SOURCES" ${ARGN})
  foreach(flavour ${OMBIX_LUA_FLAVOURS})
    ombix_flavour(${flavour} lua)
    add_library(${name}_${lua_SUFFIX} STATIC ${L_SOURCES})
    target_compile_options(${name}_${lua_SUFFIX} PRIVATE ${OMBIX_WARNINGS} -Werror)
    target_link_libraries(${name}_${lua_SUFFIX} PUBLIC PkgConfig::OMBIX_LUA_${lua_SUFFIX})
  endforeach()
endfunction()

# ombix_tool_test(<name> <script.lua>)
# Runs a Lua test script with the stand-alone interpreter. The script gets the path of
# the generator as arg[1] and can use tests/support/ombixtest.lua.
function(ombix_tool_test name script)
  add_test(NAME ${name}
           COMMAND ${LUA_INTERPRETER} ${CMAKE_CURRENT_SOURCE_DIR}/${script} $<TARGET_FILE:ombix>
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES
    LABELS generator
    ENVIRONMENT "LUA_PATH=${PROJECT_SOURCE_DIR}/tests/support/?.lua;;")
endfunction()
