# Helpers shared by the project's CMake files.

# dc_library(name DIRS dir... [DEPS lib...] [EXCLUDE file...] [EXCLUDE_DIRS dir...]):
# a static library dc_<name> from every .cpp below the given folders (less
# the excluded files and folders), linked to the libraries it names (only
# ones below it). A library with no sources yet gets one empty unit, so that
# every library can be linked the same way.
function(dc_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE;EXCLUDE_DIRS" ${ARGN})
  set(srcs "")
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${ex})
  endforeach()
  foreach(ex ${ARG_EXCLUDE_DIRS})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}/")
  endforeach()
  if(NOT srcs)
    set(empty ${CMAKE_BINARY_DIR}/empty/${name}_empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// no sources yet\n")
    endif()
    set(srcs ${empty})
  endif()
  add_library(dc_${name} STATIC ${srcs})
  target_include_directories(dc_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(DC_FUZZ)
    target_compile_options(dc_${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  set_target_properties(dc_${name} PROPERTIES UNITY_BUILD ${DC_UNITY} UNITY_BUILD_BATCH_SIZE 8)
  if(ARG_DEPS)
    target_link_libraries(dc_${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# dc_test_code(target [TEST]): code that only drives the libraries (tests,
# tools, benchmarks) is built without optimisation in the sanitizer build: it
# compiles in half the time and the work it starts runs in the optimised
# libraries. The test programs (TEST) are built so in every build: in the
# optimised one the game's libraries, drivers and tools they run keep its
# optimisation, and the benchmarks theirs.
function(dc_test_code target)
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR ARG_TEST)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# The headers every test program reads, compiled once per program.
set(DC_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory> <functional> <cstring> <cstdint>
    <cstdio> <cstdlib> <algorithm> <map>)

# dc_test_suite(name dir lib...): one GoogleTest program from every .cpp below
# dir, linked only to the given libraries (and what they link).
function(dc_test_suite name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARGN} dc_testsupport GTest::gtest GTest::gmock)
  dc_test_code(test_${name} TEST)
  target_precompile_headers(test_${name} PRIVATE ${DC_TEST_PCH})
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ${DC_TEST_UNITY} UNITY_BUILD_BATCH_SIZE 8)
  # The suites' own main (tests/support/test_main.cpp) sets the headless
  # drivers and DC_TEST_TOOLS before any test runs.
  dc_discover_suites(test_${name} ${name})
endfunction()

# dc_discover_suites(target name): after each build of the test program,
# lists its cases and gives CTest one entry per suite (discover_suites.cmake);
# the suites in DC_PER_CASE_SUITES get one entry per case, and the entries
# named in DC_WHOLE_PROGRAM_TESTS the label whole_program. With
# DC_TEST_ORDER_SEED set each entry runs its cases shuffled with that seed.
function(dc_discover_suites target name)
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  string(REPLACE ";" "," per_case "${DC_PER_CASE_SUITES}")
  string(REPLACE ";" "," whole_program "${DC_WHOLE_PROGRAM_TESTS}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D PROGRAM=$<TARGET_FILE:${target}>
      -D NAME=${name}
      -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
      -D OUTPUT=${tests_file}
      -D PER_CASE_SUITES=${per_case}
      -D WHOLE_PROGRAM=${whole_program}
      -D ORDER_SEED=${DC_TEST_ORDER_SEED}
      -D TIMEOUT=120
      -P ${CMAKE_SOURCE_DIR}/cmake/discover_suites.cmake
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${tests_file}\")\n  include(\"${tests_file}\")\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
