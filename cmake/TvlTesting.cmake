# tvl_add_gtest(NAME SOURCES src... [LIBS lib...] [TIMEOUT s] [SERIAL lock...]
#               [CASE_LOCKS regex locks [regex locks]...] [ONE_PROCESS_PER_CASE regex...])
# Builds one GoogleTest executable and registers its cases with CTest, listed
# under Wine when ctest runs (cmake/TvlGtestCases.cmake).
#
# Each test suite of the executable runs as one CTest test in one process:
# under Wine a program start costs about as much CPU as a dozen small cases,
# so one process per case spent most of a run starting Wine. With the
# environment variable TVL_TEST_CASES=1 at ctest time every case is a test of
# its own (for `scripts/test -R Suite.Case`). A suite whose cases must not
# share a process is named in ONE_PROCESS_PER_CASE (regexes over
# "Suite.Case"). A test passes only when GoogleTest reports every case run and
# none failed: under Wine a stack overflow ends the process with exit code 0
# in the middle of a case.
#
# TIMEOUT is per case (default 60 s); a suite's test gets the sum, at most
# 1200 s. SERIAL names resource locks for every case of the executable that
# touches shared Wine state (named objects, global registry values, the
# clipboard, the fonts folder); CASE_LOCKS adds locks (comma-separated) to the
# cases whose "Suite.Case" name matches the regex, and a suite's test holds
# the locks of all its cases.
#
# ui_pointer stands for the real pointer and the active window. A window of
# another process that takes the activation between a press and its release
# takes the focus too, and the clicked window drops the press (as it must for
# a player). So every test whose windows take the activation (the launcher's
# main window, launcher.exe, the game, message boxes, the gallery) holds it as
# well as those that click. prefix_fonts stands for the fonts installed in the
# prefix, which every process reads as it starts; both run with no other test
# beside them.
function(tvl_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;SERIAL;CASE_LOCKS;ONE_PROCESS_PER_CASE" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest tvl_test_main)
  # Each test executable links the whole text stack; with its debug sections
  # one weighs 40-60 MB, and a build tree of them several gigabytes. Nothing
  # reads them (a crash is reported by the tests, not by a debugger), so they
  # are left out of the executables; the objects keep theirs.
  target_link_options(${name} PRIVATE -Wl,--strip-debug)

  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_cases_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(TVL_GTEST_EXE [==[$<TARGET_FILE:${name}>]==])
set(TVL_GTEST_NAME [==[${name}]==])
set(TVL_GTEST_EMULATOR [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])
set(TVL_GTEST_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(TVL_GTEST_LISTING [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_cases.txt]==])
set(TVL_GTEST_TIMEOUT [==[${T_TIMEOUT}]==])
set(TVL_GTEST_LOCKS [==[${T_SERIAL}]==])
set(TVL_GTEST_CASE_LOCKS [==[${T_CASE_LOCKS}]==])
set(TVL_GTEST_ONE_PER_CASE [==[${T_ONE_PROCESS_PER_CASE}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/TvlGtestCases.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
