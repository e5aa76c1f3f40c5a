# Installation: the library, its header, the zururedu tool, a pkg-config file
# and a CMake package (find_package(zururedu) gives zururedu::zururedu).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# One line about the library, for zururedu.pc and the packages.
set(ZURUREDU_SUMMARY "Trace lines and hex dumps for host modules, configured from the registry")

set(ZURUREDU_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zururedu)

install(TARGETS zururedu EXPORT zururedu-targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS zururedu_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/zururedu.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32)
  # The import library for Microsoft's linker (CMakeLists.txt).
  install(FILES ${ZURUREDU_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

install(EXPORT zururedu-targets NAMESPACE zururedu:: DESTINATION ${ZURUREDU_CMAKE_DIR})
configure_package_config_file(cmake/zururedu-config.cmake.in
  ${CMAKE_BINARY_DIR}/zururedu-config.cmake INSTALL_DESTINATION ${ZURUREDU_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/zururedu-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/zururedu-config.cmake ${CMAKE_BINARY_DIR}/zururedu-config-version.cmake
  DESTINATION ${ZURUREDU_CMAKE_DIR})

# zururedu.pc. On Linux its prefix is the one of the install, written when
# installing (so cmake --install --prefix P gives P, and the package /usr):
# pkg-config then knows /usr/include and the multiarch directory as system
# paths and prints neither. The Windows archive is unpacked anywhere, so
# there the prefix is found from the file's own place.
set(ZURUREDU_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(WIN32)
  file(RELATIVE_PATH ZURUREDU_PC_PREFIX /prefix/${ZURUREDU_PC_DIR} /prefix)
  string(REGEX REPLACE "/$" "" ZURUREDU_PC_PREFIX "\${pcfiledir}/${ZURUREDU_PC_PREFIX}")
  configure_file(cmake/zururedu.pc.in ${CMAKE_BINARY_DIR}/zururedu.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/zururedu.pc DESTINATION ${ZURUREDU_PC_DIR})
else()
  set(ZURUREDU_PC_PREFIX "@ZURUREDU_PC_PREFIX@")
  configure_file(cmake/zururedu.pc.in ${CMAKE_BINARY_DIR}/zururedu.pc.in @ONLY)
  install(CODE "
    get_filename_component(ZURUREDU_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
    configure_file(\"${CMAKE_BINARY_DIR}/zururedu.pc.in\" \"${CMAKE_BINARY_DIR}/pc-install/zururedu.pc\" @ONLY)")
  install(FILES ${CMAKE_BINARY_DIR}/pc-install/zururedu.pc DESTINATION ${ZURUREDU_PC_DIR})
endif()

# The lnav formats of trace files and vesk.log, and the start-up SQL that hides
# vesk.log's header ("lnav -i" installs them for a user). The Debian package
# moves them to where lnav reads system formats (packaging/debian/staging.cmake).
set(ZURUREDU_LNAV_FILES packaging/lnav/zururedu_trace.json packaging/lnav/zururedu_vesk.json
  packaging/lnav/zururedu_vesk_header.sql)
if(WIN32)
  set(ZURUREDU_LNAV_DIR lnav)
else()
  set(ZURUREDU_LNAV_DIR ${CMAKE_INSTALL_DATADIR}/zururedu/lnav)
endif()
install(FILES ${ZURUREDU_LNAV_FILES} DESTINATION ${ZURUREDU_LNAV_DIR})

if(WIN32)
  # The archive's README: its files, the 32-bit registry view and the reg add
  # lines, the tool. It names the imported targets' file, named after the
  # build type.
  string(TOLOWER "${CMAKE_BUILD_TYPE}" ZURUREDU_TARGETS_CONFIG)
  if(NOT ZURUREDU_TARGETS_CONFIG)
    set(ZURUREDU_TARGETS_CONFIG noconfig)
  endif()
  configure_file(packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
  # The licence, with CR LF line ends as Windows editors expect.
  configure_file(LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
  if(ZURUREDU_TESTS)
    find_library(ZURUREDU_KERNEL32 NAMES libkernel32.a kernel32 REQUIRED)
    # Once per Wine prefix architecture (tests/parallel.cmake), each in a work folder of its own.
    zururedu_add_wine_test(package ${CMAKE_COMMAND}
      -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DWORK=${CMAKE_BINARY_DIR}/package-test-@ARCH@ -DVERSION=${PROJECT_VERSION}
      -DCPACK=${CMAKE_CPACK_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
      -DC_COMPILER=${CMAKE_C_COMPILER} -DLLD_LINK=${ZURUREDU_LLD_LINK} -DKERNEL32=${ZURUREDU_KERNEL32}
      -P ${CMAKE_SOURCE_DIR}/tests/package/zip_test.cmake)
    foreach(arch ${ZURUREDU_WINE_ARCHES})
      set_tests_properties(package-${arch} PROPERTIES TIMEOUT 300)
    endforeach()
  endif()
else()
  # The manual page (compressed, as distributions ship it), the bash
  # completion and the copyright notice.
  set(ZURUREDU_MANUAL ${CMAKE_BINARY_DIR}/man/zururedu.1)
  configure_file(tools/man/zururedu.1 ${ZURUREDU_MANUAL} @ONLY)
  add_custom_command(OUTPUT ${ZURUREDU_MANUAL}.gz
    COMMAND gzip -9 -n -f -k ${ZURUREDU_MANUAL}
    DEPENDS ${ZURUREDU_MANUAL} VERBATIM)
  add_custom_target(zururedu_manual ALL DEPENDS ${ZURUREDU_MANUAL}.gz)
  install(FILES ${ZURUREDU_MANUAL}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES tools/completion/zururedu.bash RENAME zururedu
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  # The copyright file in Debian's machine-readable form, made from LICENSE
  # (cmake/licence.cmake): the Copyright field, then the licence's paragraph
  # (each line indented by a blank, an empty one as " .").
  string(REPLACE "\n" "\n " ZURUREDU_LICENSE_BODY " ${ZURUREDU_LICENSE_TEXT}")
  string(REPLACE "\n \n" "\n .\n" ZURUREDU_LICENSE_BODY "${ZURUREDU_LICENSE_BODY}")
  configure_file(packaging/debian/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  if(ZURUREDU_TESTS AND NOT ZURUREDU_SANITIZE)
    add_test(NAME manual COMMAND bash ${CMAKE_SOURCE_DIR}/tests/manual/manual_completion_test.sh
      $<TARGET_FILE:zururedu_cli> ${ZURUREDU_MANUAL} ${CMAKE_SOURCE_DIR}/tools/completion/zururedu.bash
      ${CMAKE_BINARY_DIR}/manual-test)
  endif()
endif()

# Installs into a temporary prefix and builds examples/host.c against it with
# pkg-config and with find_package, then runs both. Not in sanitizer trees:
# the example is built without the sanitizer runtime the library needs.
if(ZURUREDU_TESTS AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING AND NOT ZURUREDU_SANITIZE)
  add_test(NAME install COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DC_COMPILER=${CMAKE_C_COMPILER} -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -DVERSION=${PROJECT_VERSION}
    -P ${CMAKE_SOURCE_DIR}/tests/install/run_install_test.cmake)
  set_tests_properties(install PROPERTIES TIMEOUT 300)
endif()
