# cmake -P: the version resources of zururedu.dll and zururedu.exe, read by
# Windows (version_info_host under the emulator), compared whole: the
# project's VERSION in the fixed part and in the strings, the file's own
# names, the copyright line of LICENSE.
# Arguments: READER EMULATOR LIBRARY TOOL VERSION.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" numeric ${VERSION})
if(NOT numeric)
  message(FATAL_ERROR "VERSION ${VERSION} is not major.minor.patch")
endif()
set(fixed "FILEVERSION ${VERSION}.0
PRODUCTVERSION ${VERSION}.0
FILEFLAGS 0
FILEOS 40004
FILETYPE")
set(strings "Translation 0409 04b0
CompanyName=Kolvane")

foreach(entry "${LIBRARY}|2|zururedu.dll|zururedu trace library"
              "${TOOL}|1|zururedu.exe|zururedu: the trace settings, trace files and debugger channel")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 file)
  list(GET entry 1 type)
  list(GET entry 2 name)
  list(GET entry 3 description)
  get_filename_component(internal ${name} NAME_WE)
  set(expected "${fixed} ${type}
${strings}
FileDescription=${description}
FileVersion=${VERSION}
InternalName=${internal}
LegalCopyright=Copyright (c) 2026 The zururedu authors
OriginalFilename=${name}
ProductName=zururedu
ProductVersion=${VERSION}
")
  execute_process(COMMAND ${EMULATOR} ${READER} ${file} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" out "${out}")
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "version resource of ${name} (status ${status}):\n${out}${err}\nexpected:\n${expected}")
  endif()
endforeach()
