# Read by ctest as it starts (through notes_suite_tests): lists the suites of
# ${program} and adds a test for each, with ${environment}.
if(NOT EXISTS "${program}")
  # Not built (yet): a test that says so, rather than none.
  add_test("${program}_NOT_BUILT" "${program}")
  return()
endif()
# Listing a sanitized program takes seconds on a loaded machine.
execute_process(COMMAND "${program}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listed TIMEOUT 120)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${program} failed (${listed}):\n${listing}\n${listing_errors}")
endif()
# A test's line may hold its parameter's printed value, semicolons included.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # "Suite." or "Prefix/Suite." (parameterised) or "Suite/0.  # TypeParam = ..."
  # (typed); the tests' own lines start with blanks.
  if(line MATCHES "^([^ #]+)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}.*" "${program}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}.*" PROPERTIES ENVIRONMENT "${environment}")
  endif()
endforeach()
