# cmake -P: installs the build tree into a temporary prefix and checks the
# installed files with check_installed.cmake (the installed tool finds the
# installed library on its own). Arguments: BUILD_DIR SOURCE_DIR C_COMPILER
# LIBDIR VERSION.
set(work ${BUILD_DIR}/install-test)
set(prefix ${work}/prefix)
file(REMOVE_RECURSE ${work})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed (${status}):\n${out}\n${err}")
endif()

set(PREFIX ${prefix})
set(WORK ${work}/check)
include(${CMAKE_CURRENT_LIST_DIR}/check_installed.cmake)
file(REMOVE_RECURSE ${work})
