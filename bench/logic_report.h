// Runs the registered benchmarks and prints the game logic per frame: the frame time minus the
// Box2D step (each benchmark reports its Box2D share as the "box2dUs" counter).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench_support {

// Keeps the frame time and the Box2D share per frame of every run, or of the median run
// when only aggregates are reported; main takes the median of what it kept.
class LogicReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (auto& r : runs) {
      if (r.error_occurred || r.time_unit != benchmark::kMicrosecond) continue;
      // Single runs, or the median of repetitions reported as aggregates only.
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      frames.push_back(r.GetAdjustedRealTime());
      if (auto it = r.counters.find("box2dUs"); it != r.counters.end())
        box2d.push_back(it->second.value);
    }
  }
  static double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  std::vector<double> frames, box2d;
};

inline int RunWithLogicReport(int argc, char** argv, double budgetUs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  LogicReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  double frame = LogicReporter::Median(reporter.frames);
  double box2d = LogicReporter::Median(reporter.box2d);
  if (frame <= 0) return 0;
  double logic = frame - box2d;
  std::printf("game logic per frame: %.1f us - %.1f us in Box2D = %.1f us (budget %.0f us): %s\n",
              frame, box2d, logic, budgetUs, logic <= budgetUs ? "within" : "OVER");
  return 0;
}

}  // namespace bench_support
