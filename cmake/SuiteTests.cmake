# notes_suite_tests(TARGET ENVIRONMENT var=value...) registers one ctest test
# per test suite of a GoogleTest program ("Suite.*", run with
# --gtest_filter=Suite.*) instead of one per test. The suites of the
# programs whose tests need no window of their own take a second or less
# each; a process per test spent more on starting the sanitized program than
# on the tests. The suites are listed when ctest starts, from the program as
# built.
set(notes_suite_tests_script ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsAdd.cmake)

function(notes_suite_tests target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(program \"$<TARGET_FILE:${target}>\")
set(environment \"${ARG_ENVIRONMENT}\")
include(\"${notes_suite_tests_script}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
