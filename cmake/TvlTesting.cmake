# tvl_add_gtest(NAME SOURCES src... [LIBS lib...] [TIMEOUT s] [SERIAL lock])
# Builds one GoogleTest executable and registers each of its cases with CTest,
# discovered under Wine when ctest runs. A case that crashes or outlives its
# time-out fails. SERIAL names resource locks for cases that touch shared
# Wine state (named objects, global registry values, the clipboard, the
# fonts folder).
#
# ui_pointer stands for the real pointer and the active window. Tests click
# real windows with posted press and release messages; a window of another
# process that takes the activation in between takes the focus too, and the
# clicked window drops the press (as it must for a player). So every test
# whose windows take the activation (the launcher's main window, launcher.exe,
# the game, message boxes, the gallery) holds it as well as those that click.
include(GoogleTest)

function(tvl_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;SERIAL" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  set(props TIMEOUT ${T_TIMEOUT})
  # --- a case passes only when GoogleTest says so: under Wine a stack
  # overflow ends the process with exit code 0 in the middle of a case.
  list(APPEND props PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test")
  # --- end of the pass criterion
  list(LENGTH T_SERIAL lock_count)
  if(lock_count EQUAL 1)
    list(APPEND props RESOURCE_LOCK ${T_SERIAL})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 170
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props})
  if(lock_count GREATER 1)
    # The discovery script cannot carry a list value in a property, so several
    # locks are set by a script ctest reads after it, over the list of cases
    # the discovery left in <name>_TESTS.
    set(locks_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake)
    file(WRITE ${locks_script}
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${T_SERIAL}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${locks_script})
  endif()
endfunction()
