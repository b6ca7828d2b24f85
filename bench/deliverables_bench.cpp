// Deliverable versions (report_save, report_list, report_get) beside the SQL
// they run (the lists with the reply their rows make), and the DOCX export of
// a 1 MB body beside `zip -6` over the same four parts already on disk.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/prepare_workspace.h"
#include "commands/handle_command.h"
#include "db/workspace_db.h"
#include "ledger/ledger_sql.h"
#include "reports/deliverable_record.h"
#include "reports/deliverable_sql.h"
#include "reports/docx_document.h"
#include "support/bench_workspace.h"
#include "support/command_pairs.h"
#include "util/ids.h"
#include "util/json_writer.h"
#include "util/time.h"

// The process environment, handed unchanged to every zip child that BM_ZipParts spawns.
extern char** environ;

namespace qinghe::bench {
namespace {

// The ids in turn, each side of a pair with its own counter.
const std::string& pick(const std::vector<std::string>& ids, std::atomic<std::size_t>& counter) {
  // Walks `ids` in order and wraps: with 3 ids, counter values 0, 1, 2, 3 pick ids 0, 1, 2, 0.
  // Each side of a pair passes its own counter, so the command and its raw SQL visit the same ids
  // in the same order. `ids` must not be empty.
  return ids[counter++ % ids.size()];
}

// One key and its string value for arguments(); the value is only read during that call.
struct Argument {
  JsonKey key;
  std::string_view value;
};

// Builds a flat JSON object whose values are all written as strings, so escaping is left to
// JsonWriter: {{"caseId", id}} gives {"caseId":"<id>"}.
std::string arguments(std::initializer_list<Argument> fields) {
  JsonWriter out;
  out.begin_object();
  for (const auto& [key, value] : fields) out.key(key).string(value);
  out.end_object();
  return out.take();
}

// Any failed step ends the whole process, so no benchmark goes on timing a broken path.
void fail(const std::string& message) {
  std::fprintf(stderr, "bench: %s\n", message.c_str());
  std::abort();
}

// Title and body are used both in the command's JSON and in the raw insert, so both sides store
// identical rows.
constexpr std::string_view kSavedTitle = "办案日志 · 某某借款纠纷（2025-01-01 至 2025-12-31）";
constexpr std::string_view kSavedBody = "# 办案日志\n\n## 办案流水\n\n- 与委托人电话沟通";
// The options and source references as the decoded input stores them: compact, keys sorted.
constexpr std::string_view kSavedOptions =
    R"({"eventTypes":[],"includeAttachments":false,"includeContacts":false,"includeInternal":false,"stage":""})";
// save_raw binds both as plain text and report_save splices them into its JSON with raw(), so both
// sides store the same text.
constexpr std::string_view kSavedSourceRefs =
    R"([{"id":"e1","kind":"event","title":"电话","version":"2025-01-01T00:00:00.000Z"}])";

// The list as the command runs it (its form for every case or for one), each
// row written into a reply floor.
void list_raw(Connection& db, std::string_view case_id) {
  // list_deliverables_sql picks the form from `case_id`; the empty id selects the form for every
  // case, which runs with nothing bound.
  Statement list = prepare_or_die(db, list_deliverables_sql(case_id));
  if (!case_id.empty()) list.bind(":case_id", case_id);
  // The rows are written into a reply and finished, so the time includes building the reply text
  // as well as the reads.
  ReplyFloor reply;
  write_all_rows(list, reply);
  reply.finish();
}

// The same with the list in its one-statement form, which both forms match row for row.
void list_reference(Connection& db, std::string_view case_id) {
  // The one statement serves both lists: report_list_all passes the empty id here and
  // report_list_case a case id.
  Statement list = prepare_or_die(db, kListDeliverablesSql);
  list.bind(":case_id", case_id);
  ReplyFloor reply;
  write_all_rows(list, reply);
  reply.finish();
}

// The statements of one save, each finished before the next starts, as the
// command runs them: the case, the next version, the insert, the row read back.
void save_raw(Connection& db, const std::string& case_id) {
  // The case is read first, as the command does before it saves.
  read_rows_by_id(db, kLoadCaseSql, case_id);
  std::int64_t next = 0;
  {
    // Scoped so the version statement is finished before the insert is prepared. The next version
    // for this case and kind "work_log" is bound as parameter 11; a statement that gives no row
    // aborts the run.
    Statement version = prepare_or_die(db, kNextVersionSql);
    version.bind(1, case_id).bind(2, "work_log");
    if (!version.step().value_or(false)) fail("no version");
    next = version.integer(0);
  }
  // A fresh id each iteration, so every save inserts a new row into the run's copy.
  const std::string id = new_id();
  Statement insert = prepare_or_die(db, kInsertDeliverableSql);
  // The period bounds are the same text that report_save sends as periodStart and periodEnd.
  insert.bind(1, id)
      .bind(2, case_id)
      .bind(3, "work_log")
      .bind(4, kSavedTitle)
      .bind(5, "2024-12-31T16:00:00.000Z")
      .bind(6, "2025-12-31T15:59:59.999Z")
      .bind(7, kSavedBody)
      .bind(8, "markdown")
      .bind(9, kSavedOptions)
      .bind(10, kSavedSourceRefs)
      .bind(11, next)
      .bind(12, now_timestamp());
  run_or_die(insert);
  // The saved row is read back by id, as the command answers with it.
  read_rows_by_id(db, kLoadDeliverableSql, id);
}

// Runs at static initialisation, so the pairs are registered before main starts the benchmarks;
// the flag itself is never read.
const bool versions_registered = [] {
  register_command_pair(
      "report_list_all",
      [] {
        // The empty caseId asks for the deliverables of every case.
        return CommandCall{"report_list", R"({"caseId":""})"};
      },
      [](Connection& db) { list_raw(db, ""); }, [](Connection& db) { list_reference(db, ""); });

  // One counter per side, so the command, the raw list and the reference list each start at the
  // first case and step through them alike.
  static std::atomic<std::size_t> list_command{0}, list_raw_counter{0}, list_reference_counter{0};
  register_command_pair(
      "report_list_case",
      [] {
        return CommandCall{"report_list", arguments({{"caseId", pick(bench_workspace().case_ids, list_command)}})};
      },
      [](Connection& db) { list_raw(db, pick(bench_workspace().case_ids, list_raw_counter)); },
      [](Connection& db) { list_reference(db, pick(bench_workspace().case_ids, list_reference_counter)); });

  // Both sides walk deliverable_ids with their own counters.
  static std::atomic<std::size_t> get_command{0}, get_raw{0};
  register_command_pair(
      "report_get",
      [] {
        return CommandCall{"report_get",
                           arguments({{"deliverableId", pick(bench_workspace().deliverable_ids, get_command)}})};
      },
      [](Connection& db) {
        read_rows_by_id(db, kLoadDeliverableSql, pick(bench_workspace().deliverable_ids, get_raw));
      });

  static std::atomic<std::size_t> save_command{0}, save_raw_counter{0};
  register_command_pair(
      "report_save",
      [] {
        // Built with JsonWriter rather than a format string, so the body's newlines and the
        // title's characters come out escaped.
        JsonWriter input;
        input.begin_object()
            .key("input")
            .begin_object()
            .field("caseId", pick(bench_workspace().case_ids, save_command))
            .field("kind", "work_log")
            .field("title", kSavedTitle)
            .field("periodStart", "2024-12-31T16:00:00.000Z")
            .field("periodEnd", "2025-12-31T15:59:59.999Z")
            .field("body", kSavedBody);
        // Options and sourceRefs go in as JSON values, not strings; the two end_object calls close
        // "input" and then the outer object.
        input.key("options").raw(kSavedOptions).key("sourceRefs").raw(kSavedSourceRefs).end_object().end_object();
        return CommandCall{"report_save", input.take()};
      },
      [](Connection& db) { save_raw(db, pick(bench_workspace().case_ids, save_raw_counter)); });
  // Registration only; the DOCX pair below is registered with BENCHMARK instead.
  return true;
}();

// ---------------------------------------------------------------- DOCX export of a 1 MB body

// A work log of about 1 MiB: day headings, event lines with bold marks and
// indented details, as the generator writes them.
std::string megabyte_body() {
  // Adds whole days until the text reaches 1u << 20 = 1,048,576 bytes, so it ends a little over.
  // Dates are not zero-padded: day 13 gives "2025-2-14".
  std::string body = "# 办案日志 · 某某借款纠纷（2025-01-01 至 2025-12-31）\n\n## 办案流水\n";
  for (int day = 0; body.size() < (1u << 20); ++day) {
    body += "\n### 2025-" + std::to_string(1 + day % 12) + "-" + std::to_string(1 + day % 28) + "\n";
    for (int event = 0; event < 4; ++event) {
      // Four events a day, each a bold time-and-type line and an indented detail line; the details
      // carry & and <…>, characters that XML text has to escape.
      body += "- **10:3" + std::to_string(event) + " 电话** 与委托人电话沟通案件进展\n";
      body += "  委托人确认了付款时间线，并同意补充银行流水作为证据 & 核对合同附件的签字页 <第" +
              std::to_string(event) + "页>。\n";
    }
  }
  // The trailer is appended after the loop, on top of the 1 MiB.
  return body + "\n---\n生成时间：2025-12-31 23:59";
}

// A workspace of its own in the temp folder, holding one case 'c' and one deliverable with the 1
// MiB body, plus the four package parts written out as files for zip.
struct ExportFixture {
  std::string root;
  std::string deliverable_id;
  std::string parts_folder;  // the four parts as files, for zip

  ExportFixture() {
    root = (std::filesystem::temp_directory_path() / ("qinghe-bench-export-" + new_id())).string();
    // prepare_workspace must succeed before the database is opened; a false result aborts.
    if (!prepare_workspace(root)) fail("workspace");
    Connection db = open_workspace_db(root).value();
    const std::string body = megabyte_body();
    // A bare case row with placeholder timestamps, only so the deliverable has a case to belong
    // to.
    if (!db.execute("INSERT INTO cases (id, title, status, created_at, updated_at) VALUES "
                    "('c', '某某借款纠纷', 'active', 't', 't')")) {
      fail("case");
    }
    deliverable_id = new_id();
    // The deliverable gets format 'docx' and version 1; only its id and the body are bound.
    Statement insert = db.prepare(
                             "INSERT INTO deliverables (id, case_id, kind, title, period_start, period_end, body, "
                             "format, version, created_at, updated_at) VALUES (?1, 'c', 'work_log', 't', 'a', 'b', "
                             "?2, 'docx', 1, 't', 't')")
                           .value();
    insert.bind(1, deliverable_id).bind(2, body);
    if (!insert.run()) fail("deliverable");

    // Kept under `root`, so the destructor's remove_all takes the parts away too.
    parts_folder = root + "/parts";
    // Both folders are made before any write, because an ofstream does not create missing folders.
    std::filesystem::create_directories(parts_folder + "/_rels");
    std::filesystem::create_directories(parts_folder + "/word/_rels");
    const auto write = [&](const std::string& name, std::string_view content) {
      // Binary mode, so the parts reach the disk byte for byte.
      std::ofstream(parts_folder + "/" + name, std::ios::binary).write(content.data(), content.size());
    };
    constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    write(
        "[Content_Types].xml",
        std::string(kDeclaration) +
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)");
    write(
        "_rels/.rels",
        std::string(kDeclaration) +
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)");
    // The main part comes from docx_document_xml over the same body the deliverable holds.
    write("word/document.xml", docx_document_xml(body));
    write("word/_rels/document.xml.rels",
          std::string(kDeclaration) +
              R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)");
  }
  // The error_code overload keeps the destructor from throwing if removal fails.
  ~ExportFixture() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

// Built on the first call from either benchmark and shared by both, so the workspace and the parts
// are made once per run.
ExportFixture& export_fixture() {
  static ExportFixture fixture;
  return fixture;
}

// Deletes each file in root/exports; a missing folder just yields no entries through the
// error_code.
void clear_exports(const std::string& root) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/exports", ignored))
    std::filesystem::remove(entry.path(), ignored);
}

// Times the whole report_export command through handle_command against the fixture's workspace.
void BM_ExportDocx(benchmark::State& state) {
  ExportFixture& fixture = export_fixture();
  const WorkspaceState workspace{fixture.root};
  const std::string call = arguments({{"deliverableId", fixture.deliverable_id}, {"format", "docx"}});
  for (auto _ : state) {
    // No answer, or an answer that is not a value, aborts with the answer's text.
    const std::optional<Answer> answer = handle_command("report_export", call, &workspace);
    if (!answer) fail("no answer");
    if (answer->kind != Answer::Kind::Value) fail(answer->text);
    // Clearing is left out of the timing, and each export starts with an empty exports folder.
    state.PauseTiming();
    clear_exports(fixture.root);
    state.ResumeTiming();
  }
}

// Times a zip child process packing the four parts on disk, spawn and wait included.
void BM_ZipParts(benchmark::State& state) {
  ExportFixture& fixture = export_fixture();
  const std::string archive = fixture.root + "/parts.zip";
  // -6 is the compression level, -X leaves out extra file attributes, -q silences output; the part
  // paths are relative to the parts folder.
  const char* argv[] = {"zip",
                        "-6",
                        "-X",
                        "-q",
                        archive.c_str(),
                        "[Content_Types].xml",
                        "_rels/.rels",
                        "word/document.xml",
                        "word/_rels/document.xml.rels",
                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child starts in the parts folder, so the relative part names resolve there and the archive
  // stores them as given.
  posix_spawn_file_actions_addchdir_np(&actions, fixture.parts_folder.c_str());
  for (auto _ : state) {
    pid_t child = 0;
    // posix_spawnp looks zip up on PATH; a nonzero return means the child never started.
    if (posix_spawnp(&child, "zip", &actions, nullptr, const_cast<char**>(argv), environ) != 0) fail("zip missing");
    int status = 0;
    waitpid(child, &status, 0);
    // Only a normal exit with status 0 counts; anything else aborts.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("zip failed");
    state.PauseTiming();
    // Removed untimed, so every iteration creates a new archive instead of updating the last one.
    std::filesystem::remove(archive);
    state.ResumeTiming();
  }
  posix_spawn_file_actions_destroy(&actions);
}

// Both report in milliseconds under the same label after their prefixes.
BENCHMARK(BM_ExportDocx)->Name("command/report_export_docx_1mb")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipParts)->Name("zip6/report_export_docx_1mb")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qinghe::bench
