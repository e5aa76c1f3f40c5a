# The licence's parts, from LICENSE, the one place its text is written:
# ZURUREDU_COPYRIGHT, its copyright line without "Copyright (c) " ("2026 The
# zururedu authors"), for the Debian copyright file and the Windows version
# resources; ZURUREDU_LICENSE_TEXT, the text after that line.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE ZURUREDU_LICENSE)
if(NOT ZURUREDU_LICENSE MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n$")
  message(FATAL_ERROR "LICENSE: not the MIT licence's title, copyright line and text")
endif()
set(ZURUREDU_COPYRIGHT ${CMAKE_MATCH_1})
set(ZURUREDU_LICENSE_TEXT ${CMAKE_MATCH_2})
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
