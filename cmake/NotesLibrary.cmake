# Common compile settings for every target of the project.
function(notes_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(NOTES_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O3 (the benchmarks' Release build) warns of overlapping
    # copies inside std::string's own concatenation, where none can be: that
    # warning stays a warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  notes_precompiled_headers(${target})
endfunction()

# lld links the large test programs several times faster than the default
# linker.
find_program(NOTES_LLD ld.lld)
if(NOTES_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The sanitizer builds are for the tests: line tables and function names
# (-g1) are all their reports need, and without the full debug information
# each unit compiles and links faster.
if(NOTES_SANITIZE OR NOTES_TSAN)
  add_compile_options($<$<CONFIG:Debug>:-g1>)
endif()
# In a unity build a file's types in its own unnamed namespace sit in one
# unit with other files: no fault there.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()
if(NOTES_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# The tests' and benchmarks' own code is checked for memory faults only; the
# program's code they call keeps the checks for undefined behaviour too. Those
# checks made their large units compile a fifth slower. Call from the
# folder's CMakeLists.txt before its targets.
function(notes_memory_checks_only)
  if(NOTES_SANITIZE)
    get_directory_property(options COMPILE_OPTIONS)
    list(TRANSFORM options REPLACE "^-fsanitize=address,undefined$" "-fsanitize=address")
    list(REMOVE_ITEM options -fno-sanitize-recover=undefined)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
endfunction()
if(NOTES_FUZZ)
  # Coverage for libFuzzer in every library; the fuzz programs link the fuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(NOTES_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# notes_library(NAME DEPENDS lib...) builds every .cpp below the calling folder
# into one static library. Files are globbed so that a new unit needs no edit here.
function(notes_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/fuzz/")
  if(NOT sources)
    # A folder whose units are not written yet still takes its place in the chain.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  notes_target_settings(${name})
endfunction()

# notes_test(LIB [PER_TEST] [COST n] DEPENDS lib...) builds tests/LIB/*.cpp
# into one GoogleTest program. Its tests run a suite to a process; PER_TEST: a
# test to a process, for tests that need a fresh program (windows a test
# before left open, answers it armed). COST: how long each of those tests
# takes beside the others, for ctest, which starts the costlier first.
function(notes_test lib)
  cmake_parse_arguments(ARG "PER_TEST" "COST" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${lib}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${lib}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${lib} ${sources})
  target_link_libraries(test_${lib} PRIVATE test_main test_support ${lib} ${ARG_DEPENDS})
  notes_target_settings(test_${lib})
  if(ARG_PER_TEST)
    # Listing the tests of a sanitized program takes seconds on a loaded
    # machine, past the default limit of 5.
    if(NOT ARG_COST)
      set(ARG_COST 0)
    endif()
    gtest_discover_tests(test_${lib} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "NOTES_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data" COST ${ARG_COST})
  else()
    notes_suite_tests(test_${lib} ENVIRONMENT "NOTES_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
  endif()
endfunction()
