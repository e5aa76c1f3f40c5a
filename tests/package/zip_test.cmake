# cmake -P: packs the Windows tree with cpack -G ZIP and checks the archive:
# exactly the expected files under one top directory, a README with CR LF
# line ends that names every file and says how to install the lnav formats
# and how to listen, the licence as in
# LICENSE, a zururedu.pc that finds its prefix, the formats as in
# packaging/lnav, and the tool from the archive runs beside its DLL (under the
# emulator) and reports the version; a host linked by lld-link with the
# archive's zururedu.lib traces its line through the archive's DLL.
# Arguments: BUILD_DIR SOURCE_DIR WORK VERSION CPACK EMULATOR C_COMPILER
# LLD_LINK KERNEL32 (MinGW's import library of kernel32.dll, which lld-link
# reads too).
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
set(files ${listing})
# The imported target's file is named after the build type.
list(TRANSFORM listing REPLACE "zururedu-targets-[a-z]+\\.cmake$" "zururedu-targets-CONFIG.cmake")
list(SORT listing)
set(expected LICENSE.txt README.txt bin/zururedu.dll bin/zururedu.exe include/zururedu.h
  lib/cmake/zururedu/zururedu-config-version.cmake lib/cmake/zururedu/zururedu-config.cmake
  lib/cmake/zururedu/zururedu-targets-CONFIG.cmake lib/cmake/zururedu/zururedu-targets.cmake
  lib/pkgconfig/zururedu.pc lib/zururedu.dll.a lib/zururedu.lib
  lnav/zururedu_trace.json lnav/zururedu_vesk.json lnav/zururedu_vesk_header.sql)
list(TRANSFORM expected PREPEND ${top}/)
if(NOT listing STREQUAL expected)
  message(FATAL_ERROR "the archive holds:\n${listing}\nexpected:\n${expected}")
endif()

run(${CMAKE_COMMAND} -E tar xf ${archive})
# Read as hexadecimal: file(READ) as text drops the CRs. The README and the
# licence are ASCII, so every "0a" is a line end and every "0d0a" a CR LF.
function(check_crlf file)
  file(READ ${file} text HEX)
  string(REGEX MATCHALL "0a" lf "${text}")
  string(REGEX MATCHALL "0d0a" crlf "${text}")
  list(LENGTH lf lines)
  list(LENGTH crlf crlf_lines)
  if(NOT lines EQUAL crlf_lines OR lines LESS 10)
    message(FATAL_ERROR "${file}: not CR LF line ends")
  endif()
endfunction()

# The licence: LICENSE's text with CR LF line ends.
check_crlf(${WORK}/${top}/LICENSE.txt)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files --ignore-eol ${WORK}/${top}/LICENSE.txt
  ${SOURCE_DIR}/LICENSE RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "LICENSE.txt in the archive is not the text of LICENSE")
endif()

# zururedu.pc finds its prefix from its own place: the archive is unpacked anywhere.
file(READ ${WORK}/${top}/lib/pkgconfig/zururedu.pc pc)
string(CONFIGURE [=[prefix=${pcfiledir}/../..
exec_prefix=${prefix}
libdir=${prefix}/lib
includedir=${prefix}/include

Name: zururedu
Description: Trace lines and hex dumps for host modules, configured from the registry
Version: @VERSION@
Libs: -L${libdir} -lzururedu
Cflags: -I${includedir}
]=] expected_pc @ONLY)
if(NOT pc STREQUAL expected_pc)
  message(FATAL_ERROR "lib/pkgconfig/zururedu.pc holds:\n${pc}\nexpected:\n${expected_pc}")
endif()

check_crlf(${WORK}/${top}/README.txt)
file(READ ${WORK}/${top}/README.txt readme HEX)
string(HEX "zururedu ${VERSION} for 32-bit Windows\r\n" title)
string(FIND "${readme}" "${title}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "README.txt: not the title line first")
endif()

# Every file of the archive has a line of its own in the README: its path
# with backslashes.
foreach(file ${files})
  string(REGEX REPLACE "^${top}/" "" name ${file})
  string(REPLACE "/" "\\" name ${name})
  string(HEX "\r\n${name}\r\n" line)
  string(FIND "${readme}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.txt has no line for ${name}")
  endif()
endforeach()
string(HEX "\r\n  zururedu listen\r\n" listen_line)
string(FIND "${readme}" "${listen_line}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.txt: no zururedu listen line")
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

# zururedu.lib in the form Microsoft's linker reads: lld-link links a host
# without a C library against it (/nodefaultlib, its own entry), and the
# host's line reaches a trace file through the archive's DLL. The settings
# are written with the archive's tool and removed afterwards.
set(host ${WORK}/lld-host)
file(MAKE_DIRECTORY ${host}/traces)
run(${C_COMPILER} -c -O2 -Wall -Wextra -Werror -ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables
  -I${WORK}/${top}/include ${SOURCE_DIR}/tests/package/lld_link_host.c -o ${host}/host.obj)
# MinGW's objects carry no safe exception handler table.
run(${LLD_LINK} /nologo /nodefaultlib /entry:start /subsystem:console /safeseh:no ${host}/host.obj
  ${WORK}/${top}/lib/zururedu.lib ${KERNEL32} /out:${host}/lld_host.exe)
file(COPY ${WORK}/${top}/bin/zururedu.dll DESTINATION ${host})
# Wine's drive Z: is the root of the file system.
string(REPLACE "/" "\\" traces "Z:${host}/traces")
set(tool ${EMULATOR} ${WORK}/${top}/bin/zururedu.exe)
set(settings "debugger no" "level info" "modules LINKED" "append yes" "directory ${traces}")
foreach(setting ${settings})
  string(REGEX MATCH "^[a-z]+" name "${setting}")
  string(REGEX REPLACE "^[a-z]+ " "" value "${setting}")
  run(${tool} set ${name} ${value})
endforeach()
execute_process(COMMAND ${EMULATOR} ${host}/lld_host.exe RESULT_VARIABLE host_status)
foreach(name debugger level modules append directory buflen)
  run(${tool} unset ${name})
endforeach()
if(NOT host_status EQUAL 0)
  message(FATAL_ERROR "lld_host.exe ended with ${host_status}")
endif()
file(GLOB trace_files ${host}/traces/*)
list(LENGTH trace_files count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one trace file, found: ${trace_files}")
endif()
# The time and the process and thread ids vary; the rest is the line, whole,
# with a CR LF line end (file(READ) as text drops the CR).
file(READ ${trace_files} trace_hex HEX)
string(REGEX MATCHALL "0a" lf "${trace_hex}")
list(LENGTH lf lines)
if(NOT lines EQUAL 1 OR NOT trace_hex MATCHES "0d0a$")
  message(FATAL_ERROR "the trace file of lld_host.exe is not one line with a CR LF end: ${trace_hex}")
endif()
file(READ ${trace_files} trace)
string(REGEX REPLACE "^[0-9][0-9][0-9][0-9]/[0-9][0-9]/[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.[0-9][0-9][0-9] \\[[0-9]+,[0-9]+\\]"
  "<time> [<pid>,<tid>]" masked "${trace}")
string(REPLACE "\r" "" masked "${masked}")
if(NOT masked STREQUAL "<time> [<pid>,<tid>]LINKED         - linked by lld-link, 42\n")
  message(FATAL_ERROR "the trace file of lld_host.exe holds:\n${trace}")
endif()
file(REMOVE_RECURSE ${WORK})
