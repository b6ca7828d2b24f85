// Deliverable versions (report_save, report_list, report_get) beside the SQL
// they run, and the DOCX export of a 1 MB body beside `zip -6` over the same
// four parts already on disk.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/workspace_setup.h"
#include "commands/invoke.h"
#include "db/workspace_db.h"
#include "reports/docx_document.h"
#include "support/bench_workspace.h"
#include "support/command_pairs.h"
#include "util/ids.h"
#include "util/json_writer.h"
#include "util/time.h"

extern char** environ;

namespace qinghe::bench {
namespace {

constexpr std::string_view kDeliverableSelect =
    "SELECT d.id, d.case_id, c.title, d.kind, d.title, d.period_start, d.period_end, d.body, d.format, "
    "d.options_json, d.source_refs_json, d.version, d.created_at, d.updated_at, d.exported_at, d.export_path "
    "FROM deliverables d JOIN cases c ON c.id = d.case_id";

std::string select_where(std::string_view tail) { return std::string(kDeliverableSelect) + " " + std::string(tail); }

const std::string& pick(const std::vector<std::string>& ids) {
  static std::atomic<std::size_t> next{0};
  return ids[next++ % ids.size()];
}

std::string arguments(std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  JsonWriter out;
  out.begin_object();
  for (const auto& [key, value] : fields) out.key_text(key).string(value);
  out.end_object();
  return out.take();
}

void fail(const std::string& message) {
  std::fprintf(stderr, "bench: %s\n", message.c_str());
  std::abort();
}

const bool versions_registered = [] {
  register_command_pair(
      "report_list_all", [] { return CommandCall{"report_list", R"({"caseId":""})"}; },
      [](Connection& db) {
        Statement list = prepare_or_die(
            db, select_where("WHERE (:case_id = '' OR d.case_id = :case_id) ORDER BY d.created_at DESC"));
        list.bind(":case_id", "");
        read_all_rows(list);
      });
  register_command_pair(
      "report_list_case",
      [] { return CommandCall{"report_list", arguments({{"caseId", pick(bench_workspace().case_ids)}})}; },
      [](Connection& db) {
        Statement list = prepare_or_die(
            db, select_where("WHERE (:case_id = '' OR d.case_id = :case_id) ORDER BY d.created_at DESC"));
        list.bind(":case_id", pick(bench_workspace().case_ids));
        read_all_rows(list);
      });
  register_command_pair(
      "report_get",
      [] {
        return CommandCall{"report_get", arguments({{"deliverableId", pick(bench_workspace().deliverable_ids)}})};
      },
      [](Connection& db) {
        Statement get = prepare_or_die(db, select_where("WHERE d.id = ?1"));
        get.bind(1, pick(bench_workspace().deliverable_ids));
        read_all_rows(get);
      });
  register_command_pair(
      "report_save",
      [] {
        const std::string& case_id = pick(bench_workspace().case_ids);
        return CommandCall{
            "report_save",
            R"({"input":{"caseId":")" + case_id +
                R"(","kind":"work_log","title":"办案日志 · 某某借款纠纷（2025-01-01 至 2025-12-31）",)"
                R"("periodStart":"2024-12-31T16:00:00.000Z","periodEnd":"2025-12-31T15:59:59.999Z",)"
                R"("body":"# 办案日志\n\n## 办案流水\n\n- 与委托人电话沟通",)"
                R"("options":{"eventTypes":[],"includeAttachments":false,"includeContacts":false,"includeInternal":false,"stage":""},)"
                R"("sourceRefs":[{"id":"e1","kind":"event","title":"电话","version":"2025-01-01T00:00:00.000Z"}]}})"};
      },
      [](Connection& db) {
        const std::string& case_id = pick(bench_workspace().case_ids);
        Statement load_case = prepare_or_die(db, "SELECT c.id, c.title, c.case_number, c.cause, c.stage, "
                                                 "c.representation, c.client_name, c.opponent_name, c.court, c.lawyer, "
                                                 "c.amount_cents, c.commissioned_on, c.summary, c.status, c.created_at, "
                                                 "c.updated_at FROM cases c WHERE c.id = ?1");
        load_case.bind(1, case_id);
        read_all_rows(load_case);
        Statement version = prepare_or_die(
            db, "SELECT COALESCE(MAX(version), 0) + 1 FROM deliverables WHERE case_id = ?1 AND kind = ?2");
        version.bind(1, case_id).bind(2, "work_log");
        if (!version.step().value_or(false)) fail("no version");
        const std::int64_t next = version.integer(0);
        const std::string id = new_id();
        Statement insert = prepare_or_die(
            db,
            "INSERT INTO deliverables (id, case_id, kind, title, period_start, period_end, body, format, options_json, "
            "source_refs_json, version, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)");
        insert.bind(1, id)
            .bind(2, case_id)
            .bind(3, "work_log")
            .bind(4, "办案日志 · 某某借款纠纷（2025-01-01 至 2025-12-31）")
            .bind(5, "2024-12-31T16:00:00.000Z")
            .bind(6, "2025-12-31T15:59:59.999Z")
            .bind(7, "# 办案日志\n\n## 办案流水\n\n- 与委托人电话沟通")
            .bind(8, "markdown")
            .bind(9, R"({"eventTypes":[],"includeAttachments":false,"includeContacts":false,"includeInternal":false,"stage":""})")
            .bind(10, R"([{"id":"e1","kind":"event","title":"电话","version":"2025-01-01T00:00:00.000Z"}])")
            .bind(11, next)
            .bind(12, now_timestamp());
        if (!insert.run()) fail("insert");
        Statement get = prepare_or_die(db, select_where("WHERE d.id = ?1"));
        get.bind(1, id);
        read_all_rows(get);
      });
  return true;
}();

// ---------------------------------------------------------------- DOCX export of a 1 MB body

// A work log of about 1 MiB: day headings, event lines with bold marks and
// indented details, as the generator writes them.
std::string megabyte_body() {
  std::string body = "# 办案日志 · 某某借款纠纷（2025-01-01 至 2025-12-31）\n\n## 办案流水\n";
  for (int day = 0; body.size() < (1u << 20); ++day) {
    body += "\n### 2025-" + std::to_string(1 + day % 12) + "-" + std::to_string(1 + day % 28) + "\n";
    for (int event = 0; event < 4; ++event) {
      body += "- **10:3" + std::to_string(event) + " 电话** 与委托人电话沟通案件进展\n";
      body += "  委托人确认了付款时间线，并同意补充银行流水作为证据 & 核对合同附件的签字页 <第" +
              std::to_string(event) + "页>。\n";
    }
  }
  return body + "\n---\n生成时间：2025-12-31 23:59";
}

struct ExportFixture {
  std::string root;
  std::string deliverable_id;
  std::string parts_folder;  // the four parts as files, for zip

  ExportFixture() {
    root = (std::filesystem::temp_directory_path() / ("qinghe-bench-export-" + new_id())).string();
    if (!prepare_workspace(root)) fail("workspace");
    Connection db = open_workspace_db(root).value();
    const std::string body = megabyte_body();
    if (!db.execute("INSERT INTO cases (id, title, status, created_at, updated_at) VALUES "
                    "('c', '某某借款纠纷', 'active', 't', 't')")) {
      fail("case");
    }
    deliverable_id = new_id();
    Statement insert = db.prepare(
                             "INSERT INTO deliverables (id, case_id, kind, title, period_start, period_end, body, "
                             "format, version, created_at, updated_at) VALUES (?1, 'c', 'work_log', 't', 'a', 'b', "
                             "?2, 'docx', 1, 't', 't')")
                           .value();
    insert.bind(1, deliverable_id).bind(2, body);
    if (!insert.run()) fail("deliverable");

    parts_folder = root + "/parts";
    std::filesystem::create_directories(parts_folder + "/_rels");
    std::filesystem::create_directories(parts_folder + "/word/_rels");
    const auto write = [&](const std::string& name, std::string_view content) {
      std::ofstream(parts_folder + "/" + name, std::ios::binary).write(content.data(), content.size());
    };
    constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    write("[Content_Types].xml",
          std::string(kDeclaration) +
              R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)");
    write("_rels/.rels",
          std::string(kDeclaration) +
              R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)");
    write("word/document.xml", docx_document_xml(body));
    write("word/_rels/document.xml.rels",
          std::string(kDeclaration) + R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)");
  }
  ~ExportFixture() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

ExportFixture& export_fixture() {
  static ExportFixture fixture;
  return fixture;
}

void clear_exports(const std::string& root) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/exports", ignored))
    std::filesystem::remove(entry.path(), ignored);
}

void BM_ExportDocx(benchmark::State& state) {
  ExportFixture& fixture = export_fixture();
  const WorkspaceState workspace{fixture.root};
  const std::string call = arguments({{"deliverableId", fixture.deliverable_id}, {"format", "docx"}});
  for (auto _ : state) {
    bool answered = false;
    invoke_handler_entry("report_export", call, &workspace, [&](Answer answer) {
      answered = answer.kind == Answer::Kind::Value;
      if (!answered) fail(answer.text);
    });
    if (!answered) fail("no answer");
    state.PauseTiming();
    clear_exports(fixture.root);
    state.ResumeTiming();
  }
}

void BM_ZipParts(benchmark::State& state) {
  ExportFixture& fixture = export_fixture();
  const std::string archive = fixture.root + "/parts.zip";
  const char* argv[] = {"zip", "-6", "-X", "-q", archive.c_str(), "[Content_Types].xml", "_rels/.rels",
                        "word/document.xml", "word/_rels/document.xml.rels", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, fixture.parts_folder.c_str());
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawnp(&child, "zip", &actions, nullptr, const_cast<char**>(argv), environ) != 0) fail("zip missing");
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("zip failed");
    state.PauseTiming();
    std::filesystem::remove(archive);
    state.ResumeTiming();
  }
  posix_spawn_file_actions_destroy(&actions);
}

BENCHMARK(BM_ExportDocx)->Name("command/report_export_docx_1mb")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipParts)->Name("zip6/report_export_docx_1mb")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qinghe::bench
