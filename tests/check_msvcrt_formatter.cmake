# Fails unless the Windows library imports _vsnprintf from msvcrt.dll: the
# formatter of its messages and dump titles is the Microsoft C library's.
execute_process(COMMAND ${TOOL} -p ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed on ${LIB}")
endif()
# One DLL's imports: its "DLL Name" line, then rows "<hint/name RVA> <ordinal> <name>" up to an empty line.
string(REGEX MATCH "DLL Name: msvcrt\\.dll\n[^\n]*\n(([^\n]+\n)*)" block "${out}")
string(REGEX MATCHALL "[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z_][A-Za-z0-9_]*" rows "${CMAKE_MATCH_1}")
set(names "")
foreach(row ${rows})
  string(REGEX REPLACE "^[0-9a-f]+[ \t]+[0-9]+[ \t]+" "" name "${row}")
  list(APPEND names "${name}")
endforeach()
list(FIND names "_vsnprintf" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${LIB} does not import _vsnprintf from msvcrt.dll; its msvcrt imports: [${names}]")
endif()
message(STATUS "msvcrt.dll formatter imported: _vsnprintf")
