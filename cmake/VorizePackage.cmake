# What `cmake --install` puts in place, and the Debian package made of it:
#   the shared library (libvorize.so.1 / Vorize.dll) and its public header,
#   the vorize command, the key reference, the CMake package
#   (find_package(vorize) -> vorize::vorize) and vorize.pc for pkg-config.

install(TARGETS vorize EXPORT vorizeTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/vorize/vorize.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorize)

if(TARGET vorize_tool)
  install(TARGETS vorize_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT WIN32)
    # Finds the library it came with wherever the tree is installed.
    set_target_properties(vorize_tool PROPERTIES
                          INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  endif()
endif()

# The reference of the driver's INI keys, generated from the key table and
# kept equal to `vorize keys` by a test.
install(FILES ${PROJECT_SOURCE_DIR}/docs/keys.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- the CMake package -----------------------------------------------------------
include(CMakePackageConfigHelpers)
set(vorize_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vorize)
install(EXPORT vorizeTargets NAMESPACE vorize:: DESTINATION ${vorize_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vorizeConfig.cmake.in
    ${PROJECT_BINARY_DIR}/vorizeConfig.cmake
    INSTALL_DESTINATION ${vorize_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vorizeConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vorizeConfig.cmake
              ${PROJECT_BINARY_DIR}/vorizeConfigVersion.cmake
        DESTINATION ${vorize_cmake_dir})

# --- pkg-config ----------------------------------------------------------------
# Paths relative to the .pc file's own folder, so that a tree installed under
# any prefix (a staging folder, a package's) describes itself.
file(RELATIVE_PATH VORIZE_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig
     /root)
string(REGEX REPLACE "/$" "" VORIZE_PC_TO_PREFIX "${VORIZE_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vorize.pc.in
               ${PROJECT_BINARY_DIR}/vorize.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorize.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# --- the Debian package (cpack -G DEB) -------------------------------------------
set(CPACK_PACKAGE_NAME vorize)
set(CPACK_PACKAGE_VENDOR "Vorize")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Call-record driver library for call-accounting hosts, and its command")
set(CPACK_PACKAGE_CONTACT "Vorize developers <vorize@localhost>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Dependencies from the binaries' own needs (dpkg-shlibdeps), and a shlibs
# file for packages built against this one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_STRIP_FILES ON)
# A project that adds Vorize as a subdirectory packages itself.
if(vorize_top_level)
  include(CPack)
endif()
