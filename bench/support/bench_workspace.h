#pragma once
// A large, realistic workspace generated directly in SQL: 10,000 cases,
// 200,000 events, 50,000 tasks, 20,000 materials, 2,000 deliverables at scale
// 1.0 (QINGHE_BENCH_SCALE). The generated workspace is kept between runs in
// QINGHE_BENCH_DIR (default $TMPDIR/qinghe-bench-<scale>) and never written
// by a benchmark: each run works on a copy of it, made before anything is
// timed and removed at the end.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qinghe::bench {

struct BenchWorkspace {
  std::string root;
  // A case with 5,000 events, 1,000 work records and 500 tasks over one year.
  std::string big_case_id;
  // A case with 2,000 events, most of them with archived materials.
  std::string load_event_case;
  std::vector<std::string> case_ids;
  std::vector<std::string> event_ids;
  std::vector<std::string> task_ids;
  std::vector<std::string> material_ids;
  std::vector<std::string> deliverable_ids;
  std::vector<std::string> party_ids;
  std::vector<std::string> work_record_ids;
};

// The generated workspace, made on first use when it is not there yet.
const BenchWorkspace& kept_workspace();
// The run's copy of it, made on first use: the workspace every benchmark uses.
const BenchWorkspace& bench_workspace();
// Deletes the run's copy (when one was made).
void remove_run_copy();
double bench_scale();
// `full`, the count at scale 1, at bench_scale(); never less than 1.
int scaled(int full);

// What the generator makes at bench_scale(), known before it runs: the
// benchmarks' labels name these sizes.
struct GeneratedCounts {
  int cases = 0;
  int active_cases = 0;  // every tenth case is archived
  int events = 0;
  int big_case_events = 0;
  int listed_events = 0;  // of the case with materials on most events
  int materials = 0;      // at most this many: the events that carry them decide
  int work_records = 0;
  int big_case_records = 0;
  int tasks = 0;
  int big_case_tasks = 0;
  int deliverables = 0;
};
const GeneratedCounts& generated_counts();
// A count as the labels write it: "10k" for whole thousands, else the digits.
std::string count_text(int count);

// The number of rows of every table of the workspace at `root`, table by table.
using TableCounts = std::vector<std::pair<std::string, std::int64_t>>;
TableCounts table_counts(const std::string& root);

}  // namespace qinghe::bench
