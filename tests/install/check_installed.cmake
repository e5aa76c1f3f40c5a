# cmake -P: checks the zururedu installed under PREFIX. The installed tool
# reports VERSION and reads a private registry store; examples/host.c builds
# against the installed files through pkg-config (with the rpath the README
# shows) and through find_package, and both hosts trace into a file through
# the installed library without a library search path.
# zururedu.pc is compared whole, with what pkg-config prints of it.
# Arguments: PREFIX LIBDIR VERSION SOURCE_DIR C_COMPILER WORK, and
# TOOL_LIBRARY_PATH for a tool installed without a search path of its own;
# SYSROOT when PREFIX is the install prefix under a scratch root (a package
# unpacked into SYSROOT: its files name the prefix without SYSROOT).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/registry ${WORK}/traces)
unset(ENV{LD_LIBRARY_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

foreach(installed include/zururedu.h bin/zururedu ${LIBDIR}/libzururedu.so ${LIBDIR}/pkgconfig/zururedu.pc
        ${LIBDIR}/cmake/zururedu/zururedu-config.cmake share/man/man1/zururedu.1.gz
        share/bash-completion/completions/zururedu)
  if(NOT EXISTS ${PREFIX}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

# The library's file carries the whole version, its SONAME the major one, and
# the development link leads to it.
string(REGEX MATCH "^[0-9]+" major ${VERSION})
file(REAL_PATH ${PREFIX}/${LIBDIR}/libzururedu.so library)
if(NOT library STREQUAL "${PREFIX}/${LIBDIR}/libzururedu.so.${VERSION}")
  message(FATAL_ERROR "libzururedu.so leads to ${library}")
endif()
run(objdump -p ${library})
if(NOT out MATCHES "\n  SONAME +libzururedu\\.so\\.${major}\n")
  message(FATAL_ERROR "SONAME of ${library} is not libzururedu.so.${major}:\n${out}")
endif()

set(ENV{QD_REGISTRY_DIR} ${WORK}/registry)
set(tool ${PREFIX}/bin/zururedu)
if(TOOL_LIBRARY_PATH)
  set(tool ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${TOOL_LIBRARY_PATH} ${tool})
endif()
run(${tool} --version)
if(NOT out STREQUAL "zururedu ${VERSION}\n")
  message(FATAL_ERROR "zururedu --version printed: ${out}")
endif()
run(${tool} set level verbose)
run(${tool} set directory ${WORK}/traces)

# zururedu.pc names the install prefix itself, so that pkg-config knows the
# system directories of /usr and leaves them out.
string(LENGTH "${SYSROOT}" sysroot_length)
string(SUBSTRING ${PREFIX} ${sysroot_length} -1 pc_prefix)
file(READ ${PREFIX}/${LIBDIR}/pkgconfig/zururedu.pc pc)
set(expected_pc "prefix=${pc_prefix}
exec_prefix=\${prefix}
libdir=\${prefix}/${LIBDIR}
includedir=\${prefix}/include

Name: zururedu
Description: Trace lines and hex dumps for host modules, configured from the registry
Version: ${VERSION}
Libs: -L\${libdir} -lzururedu
Cflags: -I\${includedir}
")
if(NOT pc STREQUAL expected_pc)
  message(FATAL_ERROR "zururedu.pc holds:\n${pc}\nexpected:\n${expected_pc}")
endif()
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
# pkg-config ends each list with a blank.
if(pc_prefix STREQUAL "/usr")
  set(expected_cflags "\n")
  set(expected_libs "-lzururedu \n")
else()
  set(expected_cflags "-I${pc_prefix}/include \n")
  set(expected_libs "-L${pc_prefix}/${LIBDIR} -lzururedu \n")
endif()
foreach(what modversion cflags libs)
  run(pkg-config --${what} zururedu)
  set(expected ${VERSION}\n)
  if(NOT what STREQUAL modversion)
    set(expected "${expected_${what}}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "pkg-config --${what} zururedu printed \"${out}\", expected \"${expected}\"")
  endif()
endforeach()

# pkg-config, linked as the README shows for a library outside the loader's
# search path. A package in a scratch root is reached through pkg-config's
# sysroot, with the system directories kept.
if(SYSROOT)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${SYSROOT})
  run(pkg-config --keep-system-cflags --keep-system-libs --cflags --libs zururedu)
else()
  run(pkg-config --cflags --libs zururedu)
endif()
separate_arguments(flags UNIX_COMMAND "${out}")
run(pkg-config --variable=libdir zururedu)
string(STRIP "${out}" libdir)
run(${C_COMPILER} ${SOURCE_DIR}/examples/host.c ${flags} -Wl,-rpath,${libdir} -o ${WORK}/host-pkgconfig)

# find_package, asking for this major version
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${WORK}/consumer
    -DCMAKE_PREFIX_PATH=${PREFIX} -DEXAMPLE_SOURCE=${SOURCE_DIR}/examples/host.c -DMAJOR=${major})
run(${CMAKE_COMMAND} --build ${WORK}/consumer)

foreach(host ${WORK}/host-pkgconfig ${WORK}/consumer/host)
  run(${host})
  if(NOT out MATCHES "^state 0, level 99, trace file: ${WORK}/traces/[0-9_.]+_host(-pkgconfig)?_[0-9]+_COMM\\.TRC\n$")
    message(FATAL_ERROR "${host} printed: ${out}")
  endif()
endforeach()
file(GLOB traces ${WORK}/traces/*.TRC)
list(LENGTH traces count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected two trace files, found: ${traces}")
endif()
foreach(trace ${traces})
  file(READ ${trace} text)
  string(FIND "${text}" "]EXAMPLE        - example host started\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${trace} lacks the example's line")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
