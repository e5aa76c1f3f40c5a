# Version resources (VERSIONINFO) of zururedu.dll and zururedu.exe, from the
# project's version: Windows shows them in a file's properties, and an
# installer compares FILEVERSION before it replaces a file.
set(ZURUREDU_RC_VERSION ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)

# zururedu_version_resource(TARGET FILE TYPE DESCRIPTION): TYPE is VFT_DLL or VFT_APP.
function(zururedu_version_resource target file type description)
  set(ZURUREDU_RC_FILE ${file})
  get_filename_component(ZURUREDU_RC_NAME ${file} NAME_WE)
  set(ZURUREDU_RC_TYPE ${type})
  set(ZURUREDU_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_BINARY_DIR}/resources/${file}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

zururedu_version_resource(zururedu zururedu.dll VFT_DLL "zururedu trace library")
zururedu_version_resource(zururedu_cli zururedu.exe VFT_APP "zururedu: the trace settings, trace files and debugger channel")
