// material_list beside its raw SQL with the reply its rows make, and archiving
// a large file (1 GiB, and 100 MB) beside two yardsticks: OpenSSL's SHA-256
// over the same file, and a plain copy of it as cp makes it, with fsync, into
// the same folder, all measured in the same run. The archive copies, digests
// and flushes; it should take no longer than the plain copy with its fsync.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/prepare_workspace.h"
#include "commands/handle_command.h"
#include "db/workspace_db.h"
#include "materials/material_list.h"
#include "support/bench_workspace.h"
#include "support/command_pairs.h"
#include "util/ids.h"
#include "util/time.h"

namespace qinghe::bench {
namespace {

// The list's statement, as the command runs it for `filter` or in its
// reference form, each row written into a reply floor with the material's
// absolute path, which the reply carries beside its stored path.
void write_listed(Statement& statement) {
  ReplyFloor reply;
  std::string path = bench_workspace().root + "/";
  const std::size_t root_size = path.size();
  while (step_or_die(statement)) {
    reply.row(statement);
    path.resize(root_size);
    path.append(statement.text_view(4));
    reply.text(path);
  }
  reply.finish();
}
void raw_list(Connection& db, const MaterialFilter& filter) {
  Statement statement = prepare_or_die(db, list_materials_sql(filter));
  bind_material_list(statement, filter);
  write_listed(statement);
}
void reference_list(Connection& db, const MaterialFilter& filter) {
  Statement statement = prepare_or_die(db, kListMaterialsSql);
  statement.bind(":case_id", filter.case_id.value_or(""))
      .bind(":category", "")
      .bind(":from", "")
      .bind(":to", "")
      .bind(":query", "")
      .bind(":like", "%%");
  write_listed(statement);
}

MaterialFilter of_case(const std::string& case_id) {
  MaterialFilter filter;
  filter.case_id = case_id;
  return filter;
}

const bool registered_list = [] {
  register_command_pair(
      "material_list_all",
      [] {
        return CommandCall{"material_list", R"({"filter":{}})"};
      },
      [](Connection& db) { raw_list(db, {}); }, [](Connection& db) { reference_list(db, {}); });
  register_command_pair(
      "material_list_case",
      [] {
        return CommandCall{"material_list",
                           nlohmann::json{{"filter", {{"caseId", bench_workspace().load_event_case}}}}.dump()};
      },
      [](Connection& db) { raw_list(db, of_case(bench_workspace().load_event_case)); },
      [](Connection& db) { reference_list(db, of_case(bench_workspace().load_event_case)); });
  return true;
}();

// ---------------------------------------------------------------- one large file

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::abort();
}

std::string temporary_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qinghe-archive-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp failed");
  return pattern;
}

void write_random_file(const std::string& path, std::int64_t size) {
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  FILE* out = std::fopen(path.c_str(), "wbe");
  if (out == nullptr) fail("cannot create " + path);
  for (std::int64_t written = 0; written < size;) {
    for (auto& word : block) word = random();
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(size - written, block.size() * 8));
    if (std::fwrite(block.data(), 1, chunk, out) != chunk) fail("cannot write " + path);
    written += static_cast<std::int64_t>(chunk);
  }
  if (std::fclose(out) != 0) fail("cannot write " + path);
}

// The first limit: OpenSSL's SHA-256 over the file, read in large blocks.
void sha256_of_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open " + path);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  std::vector<unsigned char> buffer(1 << 20);
  for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) > 0;)
    EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(got));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  close(fd);
  benchmark::DoNotOptimize(digest);
}

// The second limit: the kernel's own copy (as cp does it), then fsync.
void copy_with_fsync(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) fail("cannot open for the plain copy");
  struct stat info {};
  fstat(in, &info);
  for (off_t left = info.st_size; left > 0;) {
    const ssize_t copied = copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
    if (copied <= 0) fail("copy_file_range failed");
    left -= copied;
  }
  if (fsync(out) != 0) fail("fsync failed");
  close(in);
  close(out);
}

void archive_one_file(const WorkspaceState& workspace, const std::string& case_id, const std::string& path,
                      std::string& archived_copy) {
  const std::string arguments = nlohmann::json{{"input", {{"caseId", case_id}, {"paths", {path}}}}}.dump();
  const std::optional<Answer> answer = handle_command("material_archive", arguments, &workspace);
  if (!answer || answer->kind != Answer::Kind::Value) fail("material_archive failed: " + (answer ? answer->text : ""));
  archived_copy = nlohmann::json::parse(answer->text)[0]["absolutePath"];
}

std::string add_bench_case(const std::string& root) {
  auto db = open_workspace_db(root);
  if (!db) fail(db.error().display_text());
  const std::string id = new_id();
  Statement insert = prepare_or_die(
      *db, "INSERT INTO cases (id, title, status, created_at, updated_at) VALUES (?1, '大文件归档', 'active', ?2, ?2)");
  if (!insert.bind(1, id).bind(2, now_timestamp()).run()) fail("cannot add the bench case");
  return id;
}

// The file of `full_size` bytes at scale 1 and above; smaller at a smaller
// scale, so that the smoke run stays small.
void BM_archive_large_file(benchmark::State& state, std::int64_t full_size) {
  const std::int64_t size =
      std::max<std::int64_t>(1 << 20, static_cast<std::int64_t>(full_size * std::min(1.0, bench_scale())));
  const std::string folder = temporary_folder();
  const std::string original = folder + "/庭审录像.mp4";
  const WorkspaceState workspace{folder + "/workspace"};
  if (!prepare_workspace(workspace.root)) fail("cannot prepare the archive workspace");
  const std::string case_id = add_bench_case(workspace.root);
  write_random_file(original, size);
  sha256_of_file(original);  // warm the page cache for all three alike

  double archive_total = 0, sha_total = 0, copy_total = 0;
  const std::string plain_copy = workspace.root + "/attachments/" + case_id + "/plain-copy";
  std::filesystem::create_directories(workspace.root + "/attachments/" + case_id);
  for (auto _ : state) {
    // Each step starts with nothing left to write back from the one before.
    sync();
    Clock::time_point start = Clock::now();
    std::string archived_copy;
    archive_one_file(workspace, case_id, original, archived_copy);
    const double archive = seconds_since(start);
    std::filesystem::remove(archived_copy);

    sync();
    start = Clock::now();
    sha256_of_file(original);
    const double sha = seconds_since(start);

    sync();
    start = Clock::now();
    copy_with_fsync(original, plain_copy);
    const double copy = seconds_since(start);
    std::filesystem::remove(plain_copy);

    state.SetIterationTime(archive);
    archive_total += archive;
    sha_total += sha;
    copy_total += copy;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["MiB"] = static_cast<double>(size) / (1 << 20);
  state.counters["sha256_ms"] = 1000 * sha_total / iterations;
  state.counters["copy_fsync_ms"] = 1000 * copy_total / iterations;
  state.counters["archive_ms"] = 1000 * archive_total / iterations;
  state.counters["ratio_to_slower_limit"] = archive_total / std::max(sha_total, copy_total);
  state.counters["ratio_to_copy_fsync"] = archive_total / copy_total;
  std::filesystem::remove_all(folder);
}

BENCHMARK_CAPTURE(BM_archive_large_file, 1GiB, std::int64_t{1} << 30)
    ->Name("file/material_archive_1GiB")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_archive_large_file, 100MB, std::int64_t{100'000'000})
    ->Name("file/material_archive_100MB")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qinghe::bench
