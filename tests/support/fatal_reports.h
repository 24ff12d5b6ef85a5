// A table of fatal reports, each checked to end the program with its message
// and the module it names ("File: skid"), and where the module fixes it, the
// module's own line.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct SFatalReportCase {
  const char* module;
  const char* message;  // a regular expression; the report starts with it
  std::function<void()> fail;
  int line = 0;  // 0: any
};

inline void expectEachReportNamesItsModule(const std::vector<SFatalReportCase>& cases) {
  for (const SFatalReportCase& c : cases) {
    SCOPED_TRACE(c.message);
    std::string report = std::string(c.message) + "\n\nFile: " + c.module + "\n";
    if (c.line) report += "Line: " + std::to_string(c.line);
    EXPECT_EXIT(c.fail(), testing::ExitedWithCode(1), report);
  }
}
