# Packages that cpack makes from the installed files: a Debian package from
# the Linux tree (cpack -G DEB, a tree configured with the prefix /usr) and
# a ZIP archive from the Windows tree (cpack -G ZIP). scripts/package.sh
# builds both.
set(ZURUREDU_PACKAGE_CONTACT "zururedu maintainers <maintainers@zururedu.invalid>"
  CACHE STRING "The Maintainer of the Debian package")

set(CPACK_PACKAGE_NAME zururedu)
set(CPACK_PACKAGE_VENDOR ${ZURUREDU_VENDOR})
set(CPACK_PACKAGE_CONTACT ${ZURUREDU_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION "${ZURUREDU_SUMMARY}
The library writes one trace line per call, or a hexadecimal dump, for host
modules, into a trace file per process or to the debugger channel. What is
traced and where comes from six settings of the registry store, which the
zururedu tool shows and changes.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME zururedu-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # lnav reads trace directories as one timeline with the formats shipped.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS lnav)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  # The trace directory that the package makes and sets as Trace Directory
  # when none is set (postinst), and that purge removes with its files.
  set(ZURUREDU_PACKAGE_TRACE_DIR /var/log/zururedu)
  # Our own maintainer scripts replace the ones cpack writes, which would run
  # ldconfig: the trigger does that. They get the package's directories here.
  foreach(script postinst postrm)
    configure_file(packaging/debian/${script}.in ${CMAKE_BINARY_DIR}/debian/${script} @ONLY)
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/debian/postinst
    ${CMAKE_BINARY_DIR}/debian/postrm
    ${CMAKE_SOURCE_DIR}/packaging/debian/triggers
    ${CMAKE_SOURCE_DIR}/packaging/debian/conffiles)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Adds what only the package holds: the registry store's directory and the
  # Debian changelog; and moves the lnav formats into lnav's system formats
  # (conffiles lists them there).
  set(CPACK_ZURUREDU_STORE_DIR ${ZURUREDU_MACHINE_STORE_DIR})
  set(CPACK_ZURUREDU_LNAV_DIR ${ZURUREDU_LNAV_DIR})
  set(CPACK_ZURUREDU_LNAV_SYSTEM_DIR /etc/lnav/formats/zururedu)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/debian/staging.cmake)
endif()
include(CPack)
