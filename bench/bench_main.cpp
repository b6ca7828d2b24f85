// Runs every registered benchmark on a copy of the generated workspace, then
// prints each command beside the raw SQL it runs, with their ratio, and the
// reference form of that SQL where the command runs another form; last the
// generated workspace's rows, which must be as many as before the run.
//
//   qinghe_bench [benchmark flags]     the benchmarks
//   qinghe_bench --generate-only       makes the generated workspace (when it
//                                      is not there yet) and prints its rows

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "support/bench_workspace.h"
#include "support/command_pairs.h"
#include "util/text.h"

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
    std::printf(
        "times: medians of wall time; CPU ratio: the same over the timing thread's CPU time, steadier on a busy "
        "machine\n");
    std::printf("reference: the statements in the form the command's own form must match row for row\n");
  }

 private:
  struct Times {
    double real;
    double cpu;
  };
  std::map<std::string, Times> times_;
};

// 10000 as "10,000".
std::string grouped(std::int64_t count) {
  const std::string digits = qinghe::decimal_text(count);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// "cases 10,000 · case_parties 30,000 · …"
std::string counts_text(const qinghe::bench::TableCounts& counts) {
  std::string text;
  for (const auto& [table, count] : counts) {
    if (!text.empty()) text += " · ";
    text += table + " " + grouped(count);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qinghe::bench;
  const bool generate_only = argc == 2 && std::string_view(argv[1]) == "--generate-only";
  if (!generate_only) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  }
  const TableCounts generated = table_counts(kept_workspace().root);
  if (generate_only) {
    std::printf("%s\n%s\n", kept_workspace().root.c_str(), counts_text(generated).c_str());
    return 0;
  }
  bench_workspace();  // copy before timing anything
  side_connection();  // open before timing anything, see its comment
  PairReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  remove_run_copy();

  // The benchmarks write into the run's copy only: the generated workspace
  // must leave the run with the rows it came with.
  const TableCounts after = table_counts(kept_workspace().root);
  std::printf("\ngenerated workspace %s: %s\n", kept_workspace().root.c_str(), counts_text(generated).c_str());
  if (after != generated) {
    std::printf("CHANGED by the run, now: %s\n", counts_text(after).c_str());
    return 1;
  }
  std::printf("unchanged by the run\n");
  return 0;
}
