# Helpers shared by the project's CMake files.

set(DC_SUBSYSTEM_LIBS "")

# dc_subsystem(name dir): a static library dc_<name> from every .cpp in dir.
# A folder with no sources yet gets a library with one empty unit, so that
# every subsystem can be linked the same way.
function(dc_subsystem name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    set(empty ${CMAKE_BINARY_DIR}/empty/${name}_empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// no sources yet\n")
    endif()
    set(srcs ${empty})
  endif()
  add_library(dc_${name} STATIC ${srcs})
  target_include_directories(dc_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(NOT name STREQUAL "platform")
    target_link_libraries(dc_${name} PUBLIC dc_platform)
  endif()
  set(DC_SUBSYSTEM_LIBS ${DC_SUBSYSTEM_LIBS} dc_${name} PARENT_SCOPE)
endfunction()

# dc_test_suite(name dir): one GoogleTest program from every *_test.cpp in dir.
function(dc_test_suite name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE dc_game dc_testsupport GTest::gtest GTest::gmock)
  # The suites' own main (tests/support/test_main.cpp) sets the headless
  # drivers and DC_TEST_TOOLS before any test runs.
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 120)
endfunction()
