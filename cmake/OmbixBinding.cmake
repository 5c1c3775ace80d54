# ombix_add_binding: generate the binding of a package at build time and compile it
# into a target. Installed with the ombix CMake package (find_package(ombix)), which
# defines the targets and variables it uses: ombix::ombix (the generator),
# ombix_RUNTIME_<flavour> (the runtime library target of each Lua flavour found) and
# ombix_DEFAULT_LUA.
#
# ombix_add_binding(<target> PACKAGE <file> [NAME <name>] [LANGUAGE C|CXX] [HEADER]
#                   [RELEASE] [LUA <flavour>] [MODULE])
#
#   PACKAGE   the package file; relative to the current source directory.
#   NAME      the package name (default: the file's base name up to its first dot);
#             the open function is ombix_<name>_open.
#   LANGUAGE  compile the binding as C (default) or C++ (for C++ libraries).
#   HEADER    also write <name>_bind.h declaring the open function, and put its
#             directory on the target's include path.
#   RELEASE   compile the binding with OMBIX_RELEASE (no argument checks).
#   LUA       the Lua flavour to link: 5.1, 5.2, 5.3, 5.4 or luajit (default:
#             ombix_DEFAULT_LUA).
#   MODULE    the target is a Lua module (add_library(<target> MODULE)): adds
#             luaopen_<name>, which require "<name>" calls, and drops the "lib"
#             file-name prefix. The module does not link Lua: the interpreter that
#             loads it provides it.
#
# Everything is written under the current binary directory, never into the source
# tree; the binding compiles with the current source directory and the package's
# directory on its include path, where the package's #include lines find headers. The generator writes a dependency file (through OMBIX_DEPFILE), so the
# binding is generated again whenever the package or any file it includes changes.
# Call it in the directory that defines <target>.

if(POLICY CMP0116)
  # paths in the dependency file are absolute; take them as they are
  cmake_policy(SET CMP0116 NEW)
endif()

function(ombix_add_binding target)
  cmake_parse_arguments(PARSE_ARGV 1 B "HEADER;RELEASE;MODULE" "PACKAGE;NAME;LANGUAGE;LUA" "")
  if(B_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ombix_add_binding: unknown arguments: ${B_UNPARSED_ARGUMENTS}")
  endif()
  if(CMAKE_VERSION VERSION_LESS 3.20)
    message(FATAL_ERROR "ombix_add_binding needs CMake 3.20 or newer (dependency files of custom commands)")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "ombix_add_binding: no target '${target}' (create it first, e.g. add_executable(${target} ...))")
  endif()
  get_target_property(target_dir ${target} SOURCE_DIR)
  if(NOT target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "ombix_add_binding: call it in the directory that defines '${target}' (${target_dir})")
  endif()
  if(NOT B_PACKAGE)
    message(FATAL_ERROR "ombix_add_binding: PACKAGE <file> is required")
  endif()
  get_filename_component(package ${B_PACKAGE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})

  if(NOT DEFINED B_NAME)
    get_filename_component(B_NAME ${package} NAME)
    string(REGEX REPLACE "\\..*$" "" B_NAME "${B_NAME}")
  endif()
  if(NOT B_NAME MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "ombix_add_binding: package name '${B_NAME}' is not a C identifier; give one with NAME")
  endif()

  if(NOT B_LANGUAGE OR B_LANGUAGE STREQUAL "C")
    set(ext c)
  elseif(B_LANGUAGE STREQUAL "CXX")
    set(ext cpp)
  else()
    message(FATAL_ERROR "ombix_add_binding: LANGUAGE is C or CXX, not '${B_LANGUAGE}'")
  endif()

  if(NOT B_LUA)
    set(B_LUA ${ombix_DEFAULT_LUA})
  endif()
  set(runtime ${ombix_RUNTIME_${B_LUA}})
  if(NOT runtime OR NOT TARGET ${runtime})
    message(FATAL_ERROR "ombix_add_binding: no ombix runtime for Lua '${B_LUA}' (found: ${ombix_FLAVOURS})")
  endif()

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/ombix/${target})
  set(bind ${dir}/${B_NAME}_bind.${ext})
  set(depfile ${dir}/${B_NAME}_bind.d)
  set(args -n ${B_NAME} -o ${bind})
  set(outputs ${bind})
  if(B_HEADER)
    list(APPEND args -H ${dir}/${B_NAME}_bind.h)
    list(APPEND outputs ${dir}/${B_NAME}_bind.h)
    target_include_directories(${target} PRIVATE ${dir})
  endif()
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E env OMBIX_DEPFILE=${depfile} $<TARGET_FILE:ombix::ombix> ${args} ${package}
    DEPENDS ${package} ombix::ombix
    DEPFILE ${depfile}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "ombix: binding of ${B_PACKAGE}"
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  # the package's #include lines name files beside it or in the generator's working
  # directory, not beside the generated file
  get_filename_component(package_dir ${package} DIRECTORY)
  set_property(SOURCE ${bind} APPEND PROPERTY INCLUDE_DIRECTORIES ${CMAKE_CURRENT_SOURCE_DIR} ${package_dir})
  if(B_RELEASE)
    set_property(SOURCE ${bind} APPEND PROPERTY COMPILE_DEFINITIONS OMBIX_RELEASE)
  endif()

  if(B_MODULE)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "MODULE_LIBRARY" AND NOT type STREQUAL "SHARED_LIBRARY")
      message(FATAL_ERROR "ombix_add_binding: MODULE needs a library target (add_library(${target} MODULE)), '${target}' is ${type}")
    endif()
    set(luaopen ${dir}/${B_NAME}_luaopen.${ext})
    file(CONFIGURE OUTPUT ${luaopen}
         CONTENT "/* The entry that require \"${B_NAME}\" calls. */\n#include \"ombix.h\"\nOMBIX_LUAOPEN(${B_NAME});\n")
    target_sources(${target} PRIVATE ${luaopen})
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
  target_link_libraries(${target} PRIVATE ${runtime})
endfunction()
