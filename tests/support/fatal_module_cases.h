// A table of fatal reports, each raised in a child process and expected to
// give its message and the module it names ("File: <module>").
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

struct SFatalModuleCase {
  const char* name;
  std::function<void()> raise;
  const char* report;  // message, blank line and "File: " with the module (a regular expression)
};

// Each case must end the program with exit code 1 and the report.
inline void expectFatalReports(std::initializer_list<SFatalModuleCase> cases) {
  for (const SFatalModuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.raise(), ::testing::ExitedWithCode(1), c.report);
  }
}
