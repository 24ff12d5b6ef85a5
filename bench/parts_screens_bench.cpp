// The career's part screens over a full catalogue of 126 parts whose
// prerequisites are expressions ("P010 & ( P009 | P008 )") and some of which
// clash, on a truck that has every part installed:
// µs to build the shop's parts list and the install list of a category, the
// conflict list of a part and the dependant list of the root of the chain
// (which takes every later part down with it), and the conflict
// question with its box of names. All run behind the fade at black and are
// expected under one frame (16 ms). The queries the shop's status line asks
// every frame are timed too, with their allocations per frame: there should
// be none.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/game_hooks.h"
#include "bench_support.h"
#include "foundation/system/text_format.h"
#include "frontend/parts_screens.h"
#include "frontend/single_ui.h"
#include "race/category_names.h"
#include "race/part_queries.h"
#include "race/race.h"
#include "sim/parts_catalogue.h"
#include "ui/str_list.h"

namespace {

constexpr int kBenchCategory = 3;  // Brakes: every tenth part

// The sample install started, its catalogue replaced by 126 parts, a
// career truck with them all installed, and a menu object.
CSinglePlayerUI* partsBenchUI() {
  static CSinglePlayerUI* ui = [] {
    registerGameLibraryHooks();
    const std::string game =
        writeSampleGame("dc_parts_screens_bench_", DC_TOOLS_DIR, {"make_sample_install", "make_sample_truck"}, nullptr);
    if (game.empty() || chdir(game.c_str()) != 0) return static_cast<CSinglePlayerUI*>(nullptr);
    if (!startHeadlessGame()) return static_cast<CSinglePlayerUI*>(nullptr);
    CPartsCatalogue& c = gPartsCatalogue;
    c.clear();
    c.partCount = kMaxParts;
    for (int i = 0; i < kMaxParts; ++i) {
      SPartInfo& p = c.parts[i];
      formatText(p.code, sizeof p.code, "P%03d", i);
      formatText(p.name, sizeof p.name, "Part number %d", i);
      p.category = 1 + i % 10;
      p.price = 100 + i;
      p.description = "A part of the benchmark's catalogue.";
    }
    for (int i = 0; i < kMaxParts; ++i) {
      SPartInfo& p = c.parts[i];
      char line[96];
      // Index 0 would end the token list: the expressions name parts 1 up.
      if (i >= 4) {
        formatText(line, sizeof line, "P%03d & ( P%03d | P%03d )", i - 1, i - 2, i - 3);
        if (!parsePartPrerequisites(c, p, line)) return static_cast<CSinglePlayerUI*>(nullptr);
      }
      if (i % 7 == 0 && i + 5 < kMaxParts) {
        formatText(line, sizeof line, "P%03d P%03d", i + 5, i + 4);
        parseIncompatibleParts(c, p, line, p.code);
      }
    }
    if (gRace.giveTruck(0, 0, 0) != 0) return static_cast<CSinglePlayerUI*>(nullptr);
    gRace.setMyTruckType(0, 1);
    gRace.setMyCurrentTruck(0, gRace.getMyTruckCount(0, 1) - 1);
    SProfileTruck& truck = gRace.myTruck(0);
    truck.partCount = kMaxParts;
    for (int i = 0; i < kMaxParts; ++i) {
      truck.parts[i][0] = i;
      truck.parts[i][1] = 1;
    }
    auto* made = new CSinglePlayerUI;
    made->selectedPartCategory = kBenchCategory;
    copyText(made->categoryTitle, sizeof made->categoryTitle, partCategoryDisplayName(kBenchCategory));
    return made;
  }();
  return ui;
}

void BM_ShopPartsList(benchmark::State& state) {
  CSinglePlayerUI* ui = partsBenchUI();
  if (!ui) return state.SkipWithError("no catalogue of 126 parts");
  for (auto _ : state) {
    ui->list.clear();
    buildShopParts(*ui);
  }
  state.counters["rows"] = ui->list.getRowCount();
}
BENCHMARK(BM_ShopPartsList)->Unit(benchmark::kMicrosecond);

void BM_InstallList(benchmark::State& state) {
  CSinglePlayerUI* ui = partsBenchUI();
  if (!ui) return state.SkipWithError("no catalogue of 126 parts");
  for (auto _ : state) listOwnedPartsOfCategory(*ui);
  state.counters["rows"] = ui->list.getRowCount();
}
BENCHMARK(BM_InstallList)->Unit(benchmark::kMicrosecond);

void BM_ConflictList(benchmark::State& state) {
  if (!partsBenchUI()) return state.SkipWithError("no catalogue of 126 parts");
  int listed = 0;
  for (auto _ : state) {
    CStrList codes;
    listConflictingParts(gRace, 7, codes);  // clashes with an installed part; its chain follows
    listed = codes.getCount();
  }
  state.counters["parts"] = listed;
}
BENCHMARK(BM_ConflictList)->Unit(benchmark::kMicrosecond);

void BM_DependantList(benchmark::State& state) {
  if (!partsBenchUI()) return state.SkipWithError("no catalogue of 126 parts");
  int listed = 0;
  for (auto _ : state) {
    CStrList codes;
    listDependentParts(gRace, 4, codes);  // the root of the chain of needs
    listed = codes.getCount();
  }
  state.counters["parts"] = listed;
}
BENCHMARK(BM_DependantList)->Unit(benchmark::kMicrosecond);

void BM_RemoveQuestion(benchmark::State& state) {
  CSinglePlayerUI* ui = partsBenchUI();
  if (!ui) return state.SkipWithError("no catalogue of 126 parts");
  ui->chosenPart = 4;
  ui->chosenPartSlot = 4;
  for (auto _ : state) {
    ui->list.clear();
    conflictQuestion(*ui, "You have parts installed that require the %s.\n\n", "\nRemove it?", true);
  }
  state.counters["in the box"] = ui->infoBox.visible ? 1 : 0;
}
BENCHMARK(BM_RemoveQuestion)->Unit(benchmark::kMicrosecond);

// What the shop's status line asks every frame about the selected row.
void BM_StatusLineQueriesPerFrame(benchmark::State& state) {
  CSinglePlayerUI* ui = partsBenchUI();
  if (!ui) return state.SkipWithError("no catalogue of 126 parts");
  const uint64_t before = allocationCount();
  int row = 0;
  for (auto _ : state) {
    const int part = usablePartOfCategory(kBenchCategory, row);
    const bool marks = lacksOwnedPrerequisites(gRace, part) || isIncompatibleWithInstalled(gRace, part) ||
                       requiresOtherTeam(gRace, part);
    benchmark::DoNotOptimize(marks);
    row = (row + 1) % 12;
  }
  state.counters["allocations/frame"] =
      benchmark::Counter(double(allocationCount() - before) / double(state.iterations()));
}
BENCHMARK(BM_StatusLineQueriesPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
