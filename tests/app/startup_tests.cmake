# Start-up load, skin archive choice, language switch, fonts, update lists and
# the replacement run. Included by this folder's CMakeLists.txt.

# The start-up load reaches the font installation, so it runs apart from the
# font tests and from the tests that start launcher.exe (which installs the
# fonts as it starts). The executable carries the skin archive the build packs.
tvl_add_gtest(app_startup_tests
  SOURCES
    startup_load_test.cc
    carried_skin.cc
    ${CMAKE_SOURCE_DIR}/tests/ui/zip_builder.cc
  LIBS tvl_app tvl_test_support ZLIB::ZLIB
  SERIAL fonts launcher_instance)
tvl_embed_skin_archive(app_startup_tests)

# Stand-in font files with the launcher's four faces, made at build time.
set(TVL_STAND_IN_FONT_DIR ${CMAKE_CURRENT_BINARY_DIR}/stand_in_fonts)
set(stand_in_fonts)
foreach(font
    "LomaN.ttf|Loma|0"
    "LomaB.ttf|Loma Bold|1"
    "SourceHanSansCNRegular.ttf|Tarnvale Sans CN Regular|0"
    "SourceHanSansCNBold.ttf|Tarnvale Sans CN Bold|1")
  string(REPLACE "|" ";" parts "${font}")
  list(GET parts 0 file)
  list(GET parts 1 face)
  list(GET parts 2 bold)
  add_custom_command(
    OUTPUT ${TVL_STAND_IN_FONT_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TVL_STAND_IN_FONT_DIR}
    COMMAND ${TVL_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/make_stand_in_font.py
            "${face}" ${bold} ${TVL_STAND_IN_FONT_DIR}/${file}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/make_stand_in_font.py
    VERBATIM)
  list(APPEND stand_in_fonts ${TVL_STAND_IN_FONT_DIR}/${file})
endforeach()
add_custom_target(tvl_stand_in_fonts DEPENDS ${stand_in_fonts})
configure_file(stand_in_fonts.rc.in ${CMAKE_CURRENT_BINARY_DIR}/stand_in_fonts.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/stand_in_fonts.rc PROPERTIES
  OBJECT_DEPENDS "${stand_in_fonts}")

# They write and remove fonts in the Windows fonts folder and the machine's
# font registration, which every process of the prefix reads: they run with
# no other test beside them (prefix_fonts).
tvl_add_gtest(app_font_tests
  SOURCES
    font_util_test.cc
    ${CMAKE_CURRENT_BINARY_DIR}/stand_in_fonts.rc
  LIBS tvl_app tvl_test_support
  SERIAL prefix_fonts)
add_dependencies(app_font_tests tvl_stand_in_fonts)

tvl_add_gtest(app_update_list_tests
  SOURCES update_lists_test.cc
  LIBS tvl_app tvl_test_support)

# The replacement run with real processes: launcher.exe and a restart target
# that leaves a trace.
add_executable(tvl_restart_probe restart_probe.cc)
target_link_options(tvl_restart_probe PRIVATE -municode)
tvl_add_gtest(app_replace_process_tests
  SOURCES replace_process_test.cc
  LIBS tvl_app tvl_test_support
  TIMEOUT 150
  # The run waits for whatever launcher holds the single-instance name: not
  # beside the tests that start launchers of their own.
  SERIAL launcher_instance)
add_dependencies(app_replace_process_tests launcher tvl_restart_probe)
target_compile_definitions(app_replace_process_tests PRIVATE
  "TVL_LAUNCHER_EXE=L\"Z:$<TARGET_FILE:launcher>\""
  "TVL_RESTART_PROBE_EXE=L\"Z:$<TARGET_FILE:tvl_restart_probe>\"")
