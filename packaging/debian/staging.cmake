# cpack pre-build script of the Debian package: adds to the staged files what
# only the package holds, the registry store's directory (root's, mode 0755:
# readers need read access only, and writing the machine's settings needs
# root) and the changelog that Debian requires of every package, and moves
# the lnav formats into lnav's system formats directory.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})

file(MAKE_DIRECTORY ${root}${CPACK_ZURUREDU_STORE_DIR})
file(CHMOD ${root}${CPACK_ZURUREDU_STORE_DIR} DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Dated by SOURCE_DATE_EPOCH when set, for a reproducible package.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog ${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}/changelog)
file(WRITE ${changelog} "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
execute_process(COMMAND gzip -9 -n -f ${changelog} COMMAND_ERROR_IS_FATAL ANY)

# The lnav formats go where lnav reads system formats, /etc/lnav/formats/*/,
# as conffiles (an administrator may edit them); they are not shipped twice.
set(lnav_installed ${root}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_ZURUREDU_LNAV_DIR})
set(lnav_system ${root}${CPACK_ZURUREDU_LNAV_SYSTEM_DIR})
file(MAKE_DIRECTORY ${lnav_system})
# Each directory made for them is 0755, whatever the umask.
string(REPLACE "/" ";" parts ${CPACK_ZURUREDU_LNAV_SYSTEM_DIR})
set(dir ${root})
foreach(part ${parts})
  string(APPEND dir /${part})
  file(CHMOD ${dir} DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
file(GLOB lnav_files ${lnav_installed}/*)
foreach(file ${lnav_files})
  get_filename_component(name ${file} NAME)
  file(RENAME ${file} ${lnav_system}/${name})
endforeach()
# The emptied directory goes, and its parent when nothing else is in it.
file(REMOVE_RECURSE ${lnav_installed})
get_filename_component(parent ${lnav_installed} DIRECTORY)
file(GLOB left ${parent}/*)
if(NOT left)
  file(REMOVE_RECURSE ${parent})
endif()
