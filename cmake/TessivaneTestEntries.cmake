# Run by CTest, not by CMake: makes the CTest entries of one GoogleTest executable from its list of
# tests. Each suite runs as one entry, `<Suite>.*`, a single process for all its tests, unless it
# needs a process per test (its name ends in DeathTest, or the executable's folder names it); with
# `ctest -C each` every test is an entry of its own, named `<Suite>.<Test>`.
#
# The caller sets: executable, entries_file (the prefix of the scripts cached beside it),
# working_directory, own_process_suites, long_suites and screen_suites (lists), discovery_timeout,
# labels, environment, environment_modification. The screen suites run only on a real X server,
# as entries of their own (tessivane_xvfb_test): they get none here.
cmake_policy(VERSION 3.25)

# One entry: the name, then the gtest filter it runs.
function(tessivane_test_entry_script name filter skip_expression out)
  set(script "add_test([==[${name}]==] [==[${executable}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES"
                       " WORKING_DIRECTORY [==[${working_directory}]==]"
                       " SKIP_REGULAR_EXPRESSION [==[${skip_expression}]==]"
                       " LABELS [==[${labels}]==]"
                       " ENVIRONMENT [==[${environment}]==]"
                       " ENVIRONMENT_MODIFICATION [==[${environment_modification}]==])\n")
  set(${out} "${script}" PARENT_SCOPE)
endfunction()

# Writes <entries_file>-suites.cmake and <entries_file>-each.cmake from the executable's listing.
function(tessivane_write_test_entries listing)
  # gtest prints a suite as "Suite." (a typed one with "  # TypeParam = ..."), then each of its
  # tests indented, a parameterised one with "  # GetParam() = ...".
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites_script "")
  set(each_script "")
  set(suite "")
  set(suite_tests "")
  # gtest's mark of a skipped test. A suite counts as skipped only when its summary lists every one
  # of its tests as skipped: "0 tests passed" alone is also what a suite whose tests all failed prints.
  set(skipped_test "\\[  SKIPPED \\]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite IN_LIST screen_suites)
        set(suite "")
      else()
        list(APPEND suites "${suite}")
      endif()
    elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
      set(test "${suite}.${CMAKE_MATCH_1}")
      tessivane_test_entry_script("${test}" "${test}" "${skipped_test}" entry)
      string(APPEND each_script "${entry}")
      list(APPEND tests_of_${suite} "${test}")
    endif()
  endforeach()
  if(suites)
    list(REMOVE_DUPLICATES suites)
  endif()
  foreach(suite IN LISTS suites)
    if(suite MATCHES "DeathTest$" OR suite IN_LIST own_process_suites)
      foreach(test IN LISTS tests_of_${suite})
        tessivane_test_entry_script("${test}" "${test}" "${skipped_test}" entry)
        string(APPEND suites_script "${entry}")
      endforeach()
    else()
      list(LENGTH tests_of_${suite} count)
      tessivane_test_entry_script("${suite}.*" "${suite}.*" "\\[  SKIPPED \\] ${count} tests?, listed below" entry)
      if(suite IN_LIST long_suites)
        string(APPEND entry "set_tests_properties([==[${suite}.*]==] PROPERTIES COST 1000)\n")
      endif()
      string(APPEND suites_script "${entry}")
    endif()
  endforeach()
  file(WRITE "${entries_file}-suites.cmake" "${suites_script}")
  file(WRITE "${entries_file}-each.cmake" "${each_script}")
endfunction()

if(NOT EXISTS "${executable}")
  # Not built (yet): an entry that fails and says so, as CTest's own discovery does.
  get_filename_component(program "${executable}" NAME)
  add_test("${program}_NOT_BUILT" "${program}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${entries_file}-suites.cmake" OR "${executable}" IS_NEWER_THAN "${entries_file}-suites.cmake"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${entries_file}-suites.cmake"
   OR "${entries_file}.cmake" IS_NEWER_THAN "${entries_file}-suites.cmake")
  execute_process(
    COMMAND "${executable}" --gtest_list_tests
    WORKING_DIRECTORY "${working_directory}"
    TIMEOUT ${discovery_timeout}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${executable} failed (${result}):\n${listing}${errors}")
  endif()
  tessivane_write_test_entries("${listing}")
endif()

if(CTEST_CONFIGURATION_TYPE STREQUAL "each")
  include("${entries_file}-each.cmake")
else()
  include("${entries_file}-suites.cmake")
endif()
