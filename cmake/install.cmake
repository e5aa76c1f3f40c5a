# Installation: the library, its header, the zururedu tool, a pkg-config file
# and a CMake package (find_package(zururedu) gives zururedu::zururedu).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZURUREDU_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zururedu)

install(TARGETS zururedu EXPORT zururedu-targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS zururedu_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/zururedu.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT zururedu-targets NAMESPACE zururedu:: DESTINATION ${ZURUREDU_CMAKE_DIR})
configure_package_config_file(cmake/zururedu-config.cmake.in
  ${CMAKE_BINARY_DIR}/zururedu-config.cmake INSTALL_DESTINATION ${ZURUREDU_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/zururedu-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/zururedu-config.cmake ${CMAKE_BINARY_DIR}/zururedu-config-version.cmake
  DESTINATION ${ZURUREDU_CMAKE_DIR})

# The .pc file finds its prefix from its own place, so that an install into
# any prefix (cmake --install --prefix) stays right.
set(ZURUREDU_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH ZURUREDU_PC_TO_PREFIX /prefix/${ZURUREDU_PC_DIR} /prefix)
configure_file(cmake/zururedu.pc.in ${CMAKE_BINARY_DIR}/zururedu.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zururedu.pc DESTINATION ${ZURUREDU_PC_DIR})

# Installs into a temporary prefix and builds examples/host.c against it with
# pkg-config and with find_package, then runs both. Not in sanitizer trees:
# the example is built without the sanitizer runtime the library needs.
if(ZURUREDU_TESTS AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING AND NOT ZURUREDU_SANITIZE)
  add_test(NAME install COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DC_COMPILER=${CMAKE_C_COMPILER} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
    -P ${CMAKE_SOURCE_DIR}/tests/install/run_install_test.cmake)
  set_tests_properties(install PROPERTIES TIMEOUT 300)
endif()
