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
      const Times times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") times_[run.run_name.str()] = times;
      } else if (run.iterations != 0 && !times_.contains(run.run_name.str())) {
        times_[run.run_name.str()] = times;
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %14s %14s %8s %10s %16s\n", "command", "command (ms)", "raw SQL (ms)", "ratio", "CPU ratio",
                "reference (ms)");
    for (const auto& [name, times] : times_) {
      if (!name.starts_with("command/")) continue;
      const std::string label = name.substr(8);
      const auto raw = times_.find("sql/" + label);
      if (raw == times_.end()) continue;
      const auto reference = times_.find("reference/" + label);
      const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
      std::printf("%-40s %14.3f %14.3f %8.2f %10.2f", label.c_str(), times.real, raw->second.real,
                  ratio(times.real, raw->second.real), ratio(times.cpu, raw->second.cpu));
      if (reference != times_.end()) std::printf(" %16.3f", reference->second.real);
      std::printf("\n");
    }
    std::printf("times: medians of wall time; CPU ratio: the same over the timing thread's CPU time, steadier on a busy machine\n");
    std::printf("reference: the statements in the form the command's own form must match row for row\n");
  }

 private:
  struct Times {
    double real;
    double cpu;
  };
  std::map<std::string, Times> times_;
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
