# cmake -P: installs the build tree into a temporary prefix, builds the C
# example against it through pkg-config and through find_package, and runs
# both with a private registry store. Arguments: BUILD_DIR SOURCE_DIR
# C_COMPILER LIBDIR.
set(work ${BUILD_DIR}/install-test)
set(prefix ${work}/prefix)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/registry)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(installed include/zururedu.h bin/zururedu ${LIBDIR}/libzururedu.so ${LIBDIR}/pkgconfig/zururedu.pc
        ${LIBDIR}/cmake/zururedu/zururedu-config.cmake)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

# The installed tool finds the installed library on its own.
set(ENV{QD_REGISTRY_DIR} ${work}/registry)
run(${prefix}/bin/zururedu config)

# pkg-config
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(pkg-config --cflags --libs zururedu)
separate_arguments(flags UNIX_COMMAND "${out}")
run(${C_COMPILER} ${SOURCE_DIR}/examples/host.c ${flags} -o ${work}/host-pkgconfig)

# find_package
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${work}/consumer
    -DCMAKE_PREFIX_PATH=${prefix} -DEXAMPLE_SOURCE=${SOURCE_DIR}/examples/host.c)
run(${CMAKE_COMMAND} --build ${work}/consumer)

# Both hosts trace into a file through the installed library.
file(MAKE_DIRECTORY ${work}/traces)
file(WRITE ${work}/registry/machine.reg "Windows Registry Editor Version 5.00\n\n"
  "[HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics]\n"
  "\"Trace Level\"=\"verbose\"\n\"Trace Directory\"=\"${work}/traces/\"\n")
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
foreach(host ${work}/host-pkgconfig ${work}/consumer/host)
  run(${host})
  if(NOT out MATCHES "^state 0, level 99, trace file: ${work}/traces/[0-9_.]+_host(-pkgconfig)?_[0-9]+_COMM\\.TRC\n$")
    message(FATAL_ERROR "${host} printed: ${out}")
  endif()
endforeach()
file(GLOB traces ${work}/traces/*.TRC)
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
file(REMOVE_RECURSE ${work})
