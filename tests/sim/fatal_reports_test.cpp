// The fatal reports of the simulation core name its module ("File: sim"),
// not the C++ file that holds the check.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/crash.h"
#include "sim/sim_trees.h"
#include "world/sim_data.h"

namespace {

TEST(FatalReportsDeathTest, EachReportNamesItsModule) {
  struct Case {
    const char* module;
    const char* message;
    std::function<void()> fail;
  };
  const Case cases[] = {
      {"sim", "Have too many objects to crash detect with : 139",
       [] {
         gSimList.count = kMaxSimObjects + 1;
         detectCrashes();
       }},
      {"sim", "Invalid index",
       [] {
         gSimList.treeCount = 0;
         getSimTree(gSimList, 0);
       }},
      {"sim", "Invalid object pointer", [] { addSimTree(gSimList, nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string report = std::string(c.message) + "\n\nFile: " + c.module + "\n";
    EXPECT_EXIT(c.fail(), testing::ExitedWithCode(1), report);
  }
}

}  // namespace
