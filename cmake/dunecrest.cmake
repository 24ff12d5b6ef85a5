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
  if(ARG_DEPS)
    target_link_libraries(dc_${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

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
  # The suites' own main (tests/support/test_main.cpp) sets the headless
  # drivers and DC_TEST_TOOLS before any test runs.
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 120)
endfunction()
