// Runs every registered benchmark, then prints each command beside the raw
// SQL it runs, with their ratio, and the reference form of that SQL where the
// command runs another form.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/bench_workspace.h"
#include "support/command_pairs.h"

namespace {

class PairReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the benchmark; otherwise its one run.
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") times_[run.run_name.str()] = run.GetAdjustedRealTime();
      } else if (run.iterations != 0 && !times_.contains(run.run_name.str())) {
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %14s %14s %8s %16s\n", "command", "command (ms)", "raw SQL (ms)", "ratio",
                "reference (ms)");
    for (const auto& [name, time] : times_) {
      if (!name.starts_with("command/")) continue;
      const std::string label = name.substr(8);
      const auto raw = times_.find("sql/" + label);
      if (raw == times_.end()) continue;
      const auto reference = times_.find("reference/" + label);
      std::printf("%-40s %14.3f %14.3f %8.2f", label.c_str(), time, raw->second,
                  raw->second > 0 ? time / raw->second : 0.0);
      if (reference != times_.end()) std::printf(" %16.3f", reference->second);
      std::printf("\n");
    }
    std::printf("reference: the statements in the form the command's own form must match row for row\n");
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qinghe::bench::bench_workspace();  // generate before timing anything
  qinghe::bench::side_connection();  // open before timing anything, see its comment
  PairReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
