// What the program does once a run (a message shown the first time, a log
// started again, snapshots numbered from one, a cache filled once, a device
// left open) can only be seen in a run of its own. inFreshRun runs the body
// in a child that starts the test program again with the current test
// alone, so the test passes however often and in whatever order its process
// runs it (--gtest_repeat, --gtest_shuffle); the child's failures are
// printed with its output, and the test fails with it. What the test did
// before the call is done again in the child first.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// In the child: its failures so far, to standard error (the parent shows the child's output).
inline void printFreshRunFailures() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result->GetTestPartResult(i);
    if (part.failed())
      std::fprintf(stderr, "%s:%d: Failure\n%s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                   part.message());
  }
}

inline void inFreshRun(const std::function<void()>& body) {
  const std::string keptStyle = GTEST_FLAG_GET(death_test_style);
  // "threadsafe" starts the program again; "fast" would fork this process, state and all.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        printFreshRunFailures();
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, keptStyle);
}
