# The skin archive: resources/lang and resources/themes packed at build time
# into resources.zip, which the launcher embeds as resource 129 of type
# "RESOURCES" (see resources/skin_archive.rc.in).
#
# Defines the target tvl_skin_archive and the global TVL_SKIN_ARCHIVE (the
# archive's path), and tvl_embed_skin_archive(target), which adds the archive
# to an executable's resources.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TVL_PYTHON3 ${Python3_EXECUTABLE} CACHE INTERNAL "Host Python for build-time generators")

set(TVL_SKIN_ARCHIVE ${CMAKE_BINARY_DIR}/resources/resources.zip CACHE INTERNAL "")
set(TVL_SKIN_RC_IN ${CMAKE_CURRENT_LIST_DIR}/skin_archive.rc.in CACHE INTERNAL "")
file(GLOB_RECURSE TVL_SKIN_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/lang/*
  ${CMAKE_SOURCE_DIR}/resources/themes/*)
add_custom_command(
  OUTPUT ${TVL_SKIN_ARCHIVE}
  COMMAND ${TVL_PYTHON3} ${CMAKE_SOURCE_DIR}/resources/pack_skin.py
          ${CMAKE_SOURCE_DIR}/resources ${TVL_SKIN_ARCHIVE}
  DEPENDS ${TVL_SKIN_FILES} ${CMAKE_SOURCE_DIR}/resources/pack_skin.py
  COMMENT "Packing the skin archive"
  VERBATIM)
add_custom_target(tvl_skin_archive DEPENDS ${TVL_SKIN_ARCHIVE})

function(tvl_embed_skin_archive target)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_skin_archive.rc)
  configure_file(${TVL_SKIN_RC_IN} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${TVL_SKIN_ARCHIVE})
  add_dependencies(${target} tvl_skin_archive)
endfunction()
