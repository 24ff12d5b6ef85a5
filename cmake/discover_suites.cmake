cmake_minimum_required(VERSION 3.25)
# Run after a test program is built (cmake -P): lists its GoogleTest cases and
# writes one CTest entry per test suite, "<program>.<Suite>", which runs the
# suite's cases in one process. Starting a sanitized process costs far more
# than most cases take, so a process per case would spend the run starting
# processes. Suites named in PER_CASE_SUITES need a fresh process for every
# case (they leave state behind that no fixture can reset); each of their
# cases gets its own entry, "<program>.<Suite>.<Case>".
#
# Entries of the suites named in WHOLE_PROGRAM ("<program>.<Suite>") carry
# the CTest label whole_program. With ORDER_SEED (1 to 99999) every entry
# runs its cases in the order GoogleTest shuffles with that seed.
#
# Every suite entry carries the label suite. One more entry, "<program>.whole"
# with the label whole_run, runs the whole program in one process, so that
# a case that leaves state behind for another suite's case is found;
# scripts/test.sh runs these in the optimised build and the suite entries
# in the sanitizer build.
#
# Inputs: PROGRAM (the executable), NAME (the program's short name),
# WORKING_DIRECTORY, OUTPUT (the CTest file to write), PER_CASE_SUITES and
# WHOLE_PROGRAM (comma-separated lists, may be empty), ORDER_SEED (may be
# empty), TIMEOUT (seconds, for listing).

execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT ${TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE "," ";" per_case "${PER_CASE_SUITES}")
string(REPLACE "," ";" whole_program "${WHOLE_PROGRAM}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(out "# Written by discover_suites.cmake from ${PROGRAM} --gtest_list_tests\n")
set(suite "")
set(cases 0)
set(suites 0)

set(order "")
if(ORDER_SEED)
  set(order " --gtest_shuffle --gtest_random_seed=${ORDER_SEED}")
endif()

macro(add_entry name filter)
  string(APPEND out "add_test([==[${name}]==] \"${PROGRAM}\" [==[--gtest_filter=${filter}]==]${order})\n")
  set(labels " LABELS suite")
  if("${NAME}.${suite}" IN_LIST whole_program)
    set(labels " LABELS [==[suite;whole_program]==]")
  endif()
  string(APPEND out
         "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY \"${WORKING_DIRECTORY}\"${labels})\n")
endmacro()

foreach(line IN LISTS lines)
  # Drop the value comments of parameterised cases ("  Case/0  # GetParam() = ...").
  string(REGEX REPLACE "[ ]+#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^[^ ].*\\.$")
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    if(suite MATCHES "^DISABLED_")
      # A disabled suite runs only through an entry of its own (tests/CMakeLists.txt).
    elseif(NOT suite IN_LIST per_case)
      add_entry("${NAME}.${suite}" "${suite}.*")
      math(EXPR suites "${suites} + 1")
    endif()
  elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite MATCHES "^DISABLED_")
    set(case "${CMAKE_MATCH_1}")
    math(EXPR cases "${cases} + 1")
    if(suite IN_LIST per_case)
      add_entry("${NAME}.${suite}.${case}" "${suite}.${case}")
      math(EXPR suites "${suites} + 1")
    endif()
  endif()
endforeach()
string(APPEND out "add_test([==[${NAME}.whole]==] \"${PROGRAM}\"${order})\n")
string(APPEND out "set_tests_properties([==[${NAME}.whole]==] PROPERTIES WORKING_DIRECTORY \"${WORKING_DIRECTORY}\" "
                  "LABELS whole_run TIMEOUT 1800)\n")
string(APPEND out "# ${cases} cases in ${suites} entries, and the whole program in one\n")

file(WRITE "${OUTPUT}.new" "${out}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
