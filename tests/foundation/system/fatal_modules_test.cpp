// Every fatal report of the platform foundation that has a source module of
// its own names that module as its file, cut after the last slash.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/fixed_point.h"
#include "foundation/math/xform.h"
#include "foundation/system/entry_point.h"
#include "support/fatal_module_cases.h"

namespace {

int ignoringHook(plat::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

TEST(FatalModulesDeathTest, EachReportNamesItsModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  expectFatalReports({
      {"window hooks",
       [] {
         clearWindowsMessageHooks();
         for (int i = 0; i < 4; ++i) addWindowsMessageHook(ignoringHook);
       },
       "addWindowsMessageHook - too many!\n\nFile: winrun\n"},
      {"direction matrix",
       [] {
         CMatrix m;
         m.m[1][0] = m.m[1][1] = m.m[1][2] = 0;
         m.invert();
       },
       "CMatrix::invert - Singular matrix\n\nFile: dirmat\n"},
      {"transform",
       [] {
         CXform x;
         for (auto& row : x.m)
           for (float& e : row) e = 0;
         inverse(x);
       },
       "inverse\\(\\) - Singular matrix\n\nFile: xform\n"},
      {"fixed-point matrix", [] { integerSqrt(0); }, "sqrt out of domain!\n\nFile: matrix\n"},
  });
  clearWindowsMessageHooks();
}

}  // namespace
