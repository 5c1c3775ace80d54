# What `cmake --install` puts in place: the generator, the header set, the runtime
# library of every flavour built, a pkg-config file per flavour (ombix<tag>.pc) and
# ombix.pc for the default flavour, the CMake package (find_package(ombix)), the
# reference manual and the man page.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The flavour that plain `ombix` (ombix.pc, ombix::runtime, ombix_add_binding without
# LUA) means: the newest Lua 5.x built, as Debian's plain `lua` is.
set(default_lua 5.1)
foreach(flavour 5.2 5.3 5.4)
  if(flavour IN_LIST OMBIX_LUA_FLAVOURS)
    set(default_lua ${flavour})
  endif()
endforeach()
set(OMBIX_DEFAULT_LUA ${default_lua} CACHE STRING
  "The Lua flavour that the plain ombix pkg-config module and CMake target use")
if(NOT OMBIX_DEFAULT_LUA IN_LIST OMBIX_LUA_FLAVOURS)
  message(FATAL_ERROR "OMBIX_DEFAULT_LUA '${OMBIX_DEFAULT_LUA}' is not built (built: ${OMBIX_LUA_FLAVOURS})")
endif()

# A runtime built with sanitizers needs them where it is linked too.
set(OMBIX_INSTALL_LINK_OPTIONS)
if(OMBIX_SANITIZE)
  set(OMBIX_INSTALL_LINK_OPTIONS ${OMBIX_SANITIZE_FLAGS})
endif()
set(OMBIX_PC_LINK_OPTIONS)
foreach(option ${OMBIX_INSTALL_LINK_OPTIONS})
  string(APPEND OMBIX_PC_LINK_OPTIONS " ${option}")
endforeach()

install(TARGETS ombix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/runtime/ombix.h ${PROJECT_SOURCE_DIR}/runtime/ombix_compat.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# relative to the .pc file, so that the installed tree can move
file(RELATIVE_PATH OMBIX_PC_TO_PREFIX /prefix/${pkgconfig_dir} /prefix)
string(REGEX REPLACE "/$" "" OMBIX_PC_TO_PREFIX "${OMBIX_PC_TO_PREFIX}")
set(OMBIX_INSTALL_MODULES)
set(OMBIX_INSTALL_TAGS)
set(OMBIX_INSTALL_LIBRARIES)
foreach(flavour ${OMBIX_LUA_FLAVOURS})
  ombix_flavour(${flavour} lua)
  ombix_runtime_target(${flavour} runtime)
  install(TARGETS ${runtime} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  get_target_property(library ${runtime} OUTPUT_NAME)
  if(NOT library)
    set(library ${runtime})
  endif()
  list(APPEND OMBIX_INSTALL_MODULES ${lua_MODULE})
  list(APPEND OMBIX_INSTALL_TAGS ${lua_TAG})
  list(APPEND OMBIX_INSTALL_LIBRARIES
       ${CMAKE_STATIC_LIBRARY_PREFIX}${library}${CMAKE_STATIC_LIBRARY_SUFFIX})

  set(OMBIX_PC_LUA "Lua ${flavour}")
  if(flavour STREQUAL "luajit")
    set(OMBIX_PC_LUA "LuaJIT")
  endif()
  set(OMBIX_PC_REQUIRES ${lua_MODULE})
  set(OMBIX_PC_LIBRARY ${library})
  set(names ombix${lua_TAG})
  if(flavour STREQUAL OMBIX_DEFAULT_LUA)
    list(APPEND names ombix)
  endif()
  foreach(OMBIX_PC_NAME ${names})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/ombix.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${OMBIX_PC_NAME}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${OMBIX_PC_NAME}.pc DESTINATION ${pkgconfig_dir})
  endforeach()
endforeach()

set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ombix)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ombixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/ombixConfig.cmake
  INSTALL_DESTINATION ${cmake_dir}
  PATH_VARS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/ombixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/ombixConfig.cmake
              ${PROJECT_BINARY_DIR}/cmake/ombixConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/OmbixBinding.cmake
        DESTINATION ${cmake_dir})

install(FILES ${PROJECT_SOURCE_DIR}/doc/ombix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/doc/manual.md ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
