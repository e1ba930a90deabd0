# Version resources and the generated release header, shared by every deliverable.
set(TAVRIN_GENERATED ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/common/release_number.h.in ${TAVRIN_GENERATED}/release_number.h @ONLY)
set(TAVRIN_ICON ${CMAKE_SOURCE_DIR}/assets/tavrin.ico)

# tavrin_version_resource(target DESCRIPTION FILENAME [extra .rc lines file])
# Adds a VERSIONINFO resource and icon 1 to a Windows target.
function(tavrin_version_resource target description filename type)
  set(TAVRIN_RC_DESCRIPTION "${description}")
  set(TAVRIN_RC_FILENAME "${filename}")
  set(TAVRIN_RC_FILETYPE "${type}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/common/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${TAVRIN_ICON})
endfunction()
