// The workspace steps of start-up (folders, database, and the sweep of crash
// leftovers) on a workspace of 20,000 archived materials with their copies on
// disk (at QINGHE_BENCH_SCALE 1): once spread over 1,000 case folders, once
// over 10,000 (two copies a case, the most folders the sweep walks for that
// many materials).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/prepare_workspace.h"
#include "db/transaction.h"
#include "db/workspace_db.h"
#include "support/bench_workspace.h"
#include "util/ids.h"
#include "util/text.h"

namespace qinghe::bench {
namespace {

void check(const Status& status) {
  if (!status) throw std::runtime_error(status.error().display_text());
}

// Kept on disk between runs beside the generated bench workspace, in
// "<generated workspace>-startup-<materials>-<cases>".
std::string startup_workspace(int full_cases) {
  const int materials = scaled(20'000);
  const int cases = scaled(full_cases);
  const std::string root =
      format_text("{}-startup-{}-{}", {kept_workspace().root, decimal_text(materials), decimal_text(cases)});
  check(prepare_workspace(root));
  Connection db = open_workspace_db(root).value();
  Statement count = db.prepare("SELECT COUNT(*) FROM materials").value();
  if (count.step().value() && count.integer(0) == materials) return root;

  std::fprintf(stderr, "generating the start-up workspace in %s …\n", root.c_str());
  Transaction transaction = Transaction::begin(db).value();
  Statement insert_case =
      db.prepare("INSERT INTO cases (id, title, created_at, updated_at) VALUES (?1, ?2, 't', 't')").value();
  Statement insert_material =
      db.prepare(
            "INSERT INTO materials (id, case_id, original_name, stored_path, size_bytes, sha256, archived_at)"
            " VALUES (?1, ?2, '证据.pdf', ?3, 0, 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855', "
            "'t')")
          .value();
  std::vector<std::string> case_ids;
  for (int i = 0; i < cases; ++i) {
    case_ids.push_back(new_id());
    check(insert_case.bind(1, case_ids.back()).bind(2, "案件 " + decimal_text(i)).run());
    std::filesystem::create_directories(root + "/attachments/" + case_ids.back());
  }
  for (int i = 0; i < materials; ++i) {
    const std::string& case_id = case_ids[static_cast<std::size_t>(i % cases)];
    const std::string id = new_id();
    const std::string stored = "attachments/" + case_id + "/" + id + "-证据.pdf";
    check(insert_material.bind(1, id).bind(2, case_id).bind(3, stored).run());
    std::FILE* file = std::fopen((root + "/" + stored).c_str(), "we");
    if (file == nullptr) throw std::runtime_error("cannot create " + stored);
    std::fclose(file);
  }
  check(transaction.commit());
  return root;
}

void BM_PrepareWorkspace(benchmark::State& state) {
  const std::string root = startup_workspace(static_cast<int>(state.range(0)));
  for (auto _ : state) check(prepare_workspace(root));
}

}  // namespace

BENCHMARK(BM_PrepareWorkspace)
    ->Name("startup/prepare_workspace")
    ->ArgName("cases")
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace qinghe::bench
