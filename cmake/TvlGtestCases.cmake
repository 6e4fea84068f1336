# Read by ctest (a test include file written by tvl_add_gtest): lists the
# cases of one GoogleTest executable under Wine and adds its CTest tests, one
# per suite, or one per case (TVL_TEST_CASES=1, or a case named in
# TVL_GTEST_ONE_PER_CASE). The listing is kept beside the executable and made
# again when the executable is newer.
#
# In: TVL_GTEST_EXE, _NAME, _EMULATOR, _WORKDIR, _LISTING, _TIMEOUT, _LOCKS,
# _CASE_LOCKS (regex, comma-separated locks, ...), _ONE_PER_CASE (regexes).

if(NOT EXISTS "${TVL_GTEST_EXE}")
  add_test("${TVL_GTEST_NAME}_NOT_BUILT" "${TVL_GTEST_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${TVL_GTEST_LISTING}" OR "${TVL_GTEST_EXE}" IS_NEWER_THAN "${TVL_GTEST_LISTING}")
  execute_process(
    COMMAND ${TVL_GTEST_EMULATOR} "${TVL_GTEST_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${TVL_GTEST_WORKDIR}"
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE listed
    TIMEOUT 170)
  if(NOT listed EQUAL 0)
    file(REMOVE "${TVL_GTEST_LISTING}")
    add_test("${TVL_GTEST_NAME}_NOT_LISTED" ${TVL_GTEST_EMULATOR} "${TVL_GTEST_EXE}" --gtest_list_tests)
    return()
  endif()
  file(WRITE "${TVL_GTEST_LISTING}" "${listing}")
endif()
file(STRINGS "${TVL_GTEST_LISTING}" lines)

# The locks of one case: the executable's, and those of every CASE_LOCKS
# regex its "Suite.Case" name matches.
function(tvl_case_locks case out)
  set(locks ${TVL_GTEST_LOCKS})
  set(pairs ${TVL_GTEST_CASE_LOCKS})
  list(LENGTH pairs count)
  set(i 0)
  while(i LESS count)
    list(GET pairs ${i} regex)
    math(EXPR j "${i} + 1")
    list(GET pairs ${j} extra)
    if(case MATCHES "${regex}")
      string(REPLACE "," ";" extra "${extra}")
      list(APPEND locks ${extra})
    endif()
    math(EXPR i "${i} + 2")
  endwhile()
  list(REMOVE_DUPLICATES locks)
  set(${out} "${locks}" PARENT_SCOPE)
endfunction()

function(tvl_add_case_test test_name filter cases locks)
  list(LENGTH cases count)
  math(EXPR timeout "${TVL_GTEST_TIMEOUT} * ${count}")
  if(count GREATER 1 AND timeout GREATER 1200)
    set(timeout 1200)
  endif()
  if(count EQUAL 1)
    set(ran "1 test from 1 test suite ran")
  else()
    set(ran "${count} tests from 1 test suite ran")
  endif()
  add_test("${test_name}" ${TVL_GTEST_EMULATOR} "${TVL_GTEST_EXE}" "--gtest_filter=${filter}")
  set_tests_properties("${test_name}" PROPERTIES
    WORKING_DIRECTORY "${TVL_GTEST_WORKDIR}"
    TIMEOUT ${timeout}
    PASS_REGULAR_EXPRESSION "\\[==========\\] ${ran}"
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
  if(count EQUAL 1)
    set_tests_properties("${test_name}" PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] 1 test")
  endif()
  if(locks)
    set_tests_properties("${test_name}" PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
  # The pointer, the keyboard focus and the foreground belong to the whole
  # display: a case that clicks with them runs with nothing beside it, since
  # any other test's window that shows or activates meanwhile takes its
  # presses (a caption drag moved nothing, an option's click went astray).
  # A case that installs or removes fonts in the prefix runs alone too: a
  # process of another test that read the fonts folder as it started, and
  # finds a font file gone when it makes a font, crashes inside Wine's GDI+.
  list(FIND locks ui_pointer pointer_lock)
  list(FIND locks prefix_fonts fonts_lock)
  if(NOT pointer_lock EQUAL -1 OR NOT fonts_lock EQUAL -1)
    set_tests_properties("${test_name}" PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "[ \t\r]*#.*$" "" line "${line}")
  string(REGEX REPLACE "[ \t\r]+$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "(^|/)DISABLED_")
      set(suite "")
    endif()
  elseif(suite AND line MATCHES "^  +([^ ]+)$")
    set(case "${CMAKE_MATCH_1}")
    if(case MATCHES "^DISABLED_")
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${suite}" key)
    if(NOT DEFINED cases_${key})
      list(APPEND suites "${suite}")
      set(cases_${key} "")
      set(locks_${key} "")
      set(split_${key} FALSE)
    endif()
    set(full "${suite}.${case}")
    tvl_case_locks("${full}" case_locks)
    set(alone "$ENV{TVL_TEST_CASES}")
    foreach(regex IN LISTS TVL_GTEST_ONE_PER_CASE)
      if(full MATCHES "${regex}")
        set(alone 1)
      endif()
    endforeach()
    if(alone)
      tvl_add_case_test("${full}" "${full}" "${full}" "${case_locks}")
      set(split_${key} TRUE)
    else()
      list(APPEND cases_${key} "${full}")
      list(APPEND locks_${key} ${case_locks})
    endif()
  endif()
endforeach()

foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  if(cases_${key})
    set(locks ${locks_${key}})
    if(locks)
      list(REMOVE_DUPLICATES locks)
    endif()
    # A suite with cases of their own names the rest one by one.
    set(filter "${suite}.*")
    if(split_${key})
      string(REPLACE ";" ":" filter "${cases_${key}}")
    endif()
    tvl_add_case_test("${suite}" "${filter}" "${cases_${key}}" "${locks}")
  endif()
endforeach()
