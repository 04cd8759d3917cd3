# trellane_version_info(<target> <file name> <description> <DLL|APP>) gives a
# Windows target a VERSIONINFO resource carrying the project's version.
function(trellane_version_info target fileName description fileType)
  string(REPLACE "." "," TRELLANE_VERSION_COMMAS "${PROJECT_VERSION}")
  set(TRELLANE_FILE_NAME "${fileName}")
  set(TRELLANE_FILE_DESCRIPTION "${description}")
  set(TRELLANE_FILE_TYPE "VFT_${fileType}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.rc)
  configure_file(${CMAKE_SOURCE_DIR}/src/host/version_info.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
