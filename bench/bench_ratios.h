// A benchmark main that prints, after the usual table, each measured
// operation's speed as a fraction of the reference it is held against
// (1.00 = as fast, above 1 = faster), both taken in the same run.
//
//   DC_BENCHMARK_MAIN_WITH_REFERENCES({"BM_Ours", "BM_Reference"}, ...)
//
// Names are the benchmarks' full names with their arguments ("BM_LzwCompress/0").
// With --benchmark_repetitions the median of the repetitions counts.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct SBenchReference {
  const char* measured;
  const char* reference;
};

class CReferenceRatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit CReferenceRatioReporter(std::vector<SBenchReference> pairs) : mPairs(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration)
        mTimes[run.run_name.str()].push_back(seconds);
      else if (run.aggregate_name == "median")
        mMedians[run.run_name.str()] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const SBenchReference& p : mPairs) {
      const double measured = median(p.measured), reference = median(p.reference);
      if (measured <= 0.0 || reference <= 0.0) continue;
      if (!header) {
        std::printf("\nSpeed against the reference (time of the reference / time measured):\n");
        header = true;
      }
      // Two decimals, or two significant digits for an operation far slower
      // than its reference (a mixer against memcpy).
      const double ratio = reference / measured;
      std::printf(ratio >= 0.01 ? "  %-34s %5.2fx  %s\n" : "  %-34s %5.2gx  %s\n", p.measured, ratio, p.reference);
    }
    std::fflush(stdout);
  }

 private:
  double median(const std::string& name) const {
    if (auto m = mMedians.find(name); m != mMedians.end()) return m->second;
    auto it = mTimes.find(name);
    if (it == mTimes.end() || it->second.empty()) return 0.0;
    std::vector<double> t = it->second;
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
  }

  std::vector<SBenchReference> mPairs;
  std::map<std::string, std::vector<double>> mTimes;  // seconds per iteration of each run
  std::map<std::string, double> mMedians;             // the median of repetitions, when reported
};

#define DC_BENCHMARK_MAIN_WITH_REFERENCES(...)                        \
  int main(int argc, char** argv) {                                   \
    benchmark::Initialize(&argc, argv);                               \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    CReferenceRatioReporter reporter({__VA_ARGS__});                  \
    benchmark::RunSpecifiedBenchmarks(&reporter);                     \
    benchmark::Shutdown();                                            \
    return 0;                                                         \
  }
