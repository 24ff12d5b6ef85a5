// The fatal reports of the simulation core name its module ("File: sim"),
// not the C++ file that holds the check.
#include <gtest/gtest.h>

#include "sim/crash.h"
#include "sim/sim_trees.h"
#include "support/fatal_reports.h"
#include "world/sim_data.h"

namespace {

TEST(FatalReportsDeathTest, EachReportNamesItsModule) {
  expectEachReportNamesItsModule({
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
  });
}

}  // namespace
