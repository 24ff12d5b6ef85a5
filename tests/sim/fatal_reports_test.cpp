// The fatal reports that name their module rather than the C++ file that
// holds the check: the simulation core's ("File: sim"), the vehicle's
// ("vehicle"), the truck models' ("truck"), the truck damage's ("truckdmg"),
// the truck parts' expression engine's ("truckprt") and the truck set-up's
// and the truck's naming, which are the visual set-up's ("visual").
#include <gtest/gtest.h>

#include "sim/crash.h"
#include "sim/part_prerequisites.h"
#include "sim/sim_trees.h"
#include "sim/truck_damage.h"
#include "sim/truck_models.h"
#include "sim/truck_setup.h"
#include "sim/vehicle.h"
#include "foundation/system/text_format.h"
#include "support/fatal_reports.h"
#include "world/box.h"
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
      {"vehicle", "Different vehicle object types",
       [] {
         CVehicle v;
         CCollide other(1);
         copyVehicle(&v, &other, 0);
       }},
      {"visual", "Null name pointer",
       [] {
         CVehicle v;
         v.setName(nullptr);
       }},
      {"truck", "Null vehicle pointer!", [] { getTruckModel(nullptr, 2); }},
      // A body model that cannot be opened is the model reader's report.
      {"smodel", "C3DModel::load - Can't open : nosuch.smf",
       [] {
         CVehicle v;
         copyText(v.bodyModelName[2], sizeof v.bodyModelName[2], "nosuch.smf");
         getTruckModel(&v, 2);
       }},
      {"truckdmg", "Null vehicle pointer!", [] { applyTruckDamage(nullptr, 1, 1e6f); }},
      {"truckprt", "Stack full",
       [] {
         SExprStack s;
         for (int i = 0; i < 40; ++i) s.push(1);
       }},
      {"truckprt", "Attempted to pop empty stack",
       [] {
         SExprStack s;
         s.pop();
       }},
      {"truckprt", "Attempted to inspect empty stack",
       [] {
         SExprStack s;
         s.top();
       }},
      {"truckprt", "Queue full",
       [] {
         SExprQueue q;
         q.init();
         for (int i = 0; i < 41; ++i) q.enqueue('1');
       }},
      {"truckprt", "Queue empty",
       [] {
         SExprQueue q;
         q.init();
         q.front();
       }},
      {"truckprt", "Queue empty",
       [] {
         SExprQueue q;
         q.init();
         q.dequeue();
       }},
      {"truckprt", "Attempted to inspect empty stack",
       [] {
         SExprQueue q;
         q.init();
         infixToPostfix("1)", q);
         evaluatePostfix(q);
       }},
      {"visual", "Null CVehicle pointer!",
       [] {
         CVector box[9];
         getBodyBoundingPoints(nullptr, box);
       }},
      {"visual", "Null CVector pointer!",
       [] {
         CVehicle v;
         getDefaultScrapePoints(&v, nullptr);
       }},
  });
}

}  // namespace
