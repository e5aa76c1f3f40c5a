# cmake -P: packs the Windows tree with cpack -G ZIP and checks the archive:
# exactly the expected files under one top directory, a README with CR LF
# line ends that says how to install the lnav formats, the formats as in
# packaging/lnav, and the tool from the archive runs beside its DLL (under the
# emulator) and reports the version. Arguments: BUILD_DIR SOURCE_DIR WORK
# VERSION CPACK EMULATOR.
file(REMOVE_RECURSE ${WORK})
function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
file(MAKE_DIRECTORY ${WORK})

run(${CPACK} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK}/cpack)
set(top zururedu-${VERSION}-win32)
set(archive ${WORK}/cpack/${top}.zip)
run(${CMAKE_COMMAND} -E tar tf ${archive})
string(REGEX REPLACE "\n$" "" listing "${out}")
string(REPLACE "\n" ";" listing "${listing}")
list(FILTER listing EXCLUDE REGEX "/$")
# The imported target's file is named after the build type.
list(TRANSFORM listing REPLACE "zururedu-targets-[a-z]+\\.cmake$" "zururedu-targets-CONFIG.cmake")
list(SORT listing)
set(expected README.txt bin/zururedu.dll bin/zururedu.exe include/zururedu.h
  lib/cmake/zururedu/zururedu-config-version.cmake lib/cmake/zururedu/zururedu-config.cmake
  lib/cmake/zururedu/zururedu-targets-CONFIG.cmake lib/cmake/zururedu/zururedu-targets.cmake
  lib/pkgconfig/zururedu.pc lib/zururedu.dll.a
  lnav/zururedu_trace.json lnav/zururedu_vesk.json lnav/zururedu_vesk_header.sql)
list(TRANSFORM expected PREPEND ${top}/)
if(NOT listing STREQUAL expected)
  message(FATAL_ERROR "the archive holds:\n${listing}\nexpected:\n${expected}")
endif()

run(${CMAKE_COMMAND} -E tar xf ${archive})
# Read as hexadecimal: file(READ) as text drops the CRs. The README is ASCII,
# so every "0a" is a line end and every "0d0a" a CR LF.
file(READ ${WORK}/${top}/README.txt readme HEX)
string(HEX "zururedu ${VERSION} for 32-bit Windows\r\n" title)
string(FIND "${readme}" "${title}" at)
string(REGEX MATCHALL "0a" lf "${readme}")
string(REGEX MATCHALL "0d0a" crlf "${readme}")
list(LENGTH lf lines)
list(LENGTH crlf crlf_lines)
if(NOT at EQUAL 0 OR NOT lines EQUAL crlf_lines OR lines LESS 10)
  message(FATAL_ERROR "README.txt: not the title line first, or not CR LF line ends")
endif()

string(HEX "\r\n  lnav -i zururedu_trace.json zururedu_vesk.json zururedu_vesk_header.sql\r\n" install_line)
string(FIND "${readme}" "${install_line}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.txt: no line that installs the lnav formats")
endif()
foreach(name zururedu_trace.json zururedu_vesk.json zururedu_vesk_header.sql)
  file(SHA256 ${WORK}/${top}/lnav/${name} shipped)
  file(SHA256 ${SOURCE_DIR}/packaging/lnav/${name} source)
  if(NOT shipped STREQUAL source)
    message(FATAL_ERROR "lnav/${name} in the archive differs from packaging/lnav/${name}")
  endif()
endforeach()

run(${EMULATOR} ${WORK}/${top}/bin/zururedu.exe --version)
string(REPLACE "\r" "" out "${out}")
if(NOT out STREQUAL "zururedu ${VERSION}\n")
  message(FATAL_ERROR "zururedu.exe --version printed: ${out}")
endif()
file(REMOVE_RECURSE ${WORK})
