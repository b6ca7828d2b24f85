#pragma once
// A large, realistic workspace generated directly in SQL and kept on disk
// between runs: 10,000 cases, 200,000 events, 50,000 tasks, 20,000 materials,
// 2,000 deliverables at scale 1.0 (QINGHE_BENCH_SCALE), in QINGHE_BENCH_DIR
// (default $TMPDIR/qinghe-bench-<scale>).

#include <string>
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

const BenchWorkspace& bench_workspace();
double bench_scale();

}  // namespace qinghe::bench
