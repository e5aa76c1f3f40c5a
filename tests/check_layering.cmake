cmake_minimum_required(VERSION 3.20)
# Fails when a file of the library includes a file of a folder above its own.
# Each folder may include only the folders listed for it (a name without a
# folder is its own sibling or a public header).
set(layers
  "platform:platform"
  "settings:platform,settings"
  "survival:platform,survival"
  "classlib:platform,classlib"
  "eventlog:platform,settings,classlib,eventlog"
  "trace:platform,settings,survival,eventlog,trace"
  "lifecycle:platform,settings,survival,classlib,eventlog,trace,lifecycle")
set(failures "")
foreach(layer ${layers})
  string(REPLACE ":" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^#include \"[^\"]+/[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^/\"]+)/.*$" "\\1" target "${line}")
      if(NOT target IN_LIST allowed)
        file(RELATIVE_PATH name "${ROOT}" "${file}")
        list(APPEND failures "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes from a folder above:\n  ${text}")
endif()
message(STATUS "layering: every include goes to the file's own folder or one below")
