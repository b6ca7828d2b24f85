// report_save, report_list and report_get: numbered versions (also when
// several processes save at once), the order of the checks, the stored JSON
// columns and the Deliverable record.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include "reports/deliverable_helpers.h"
#include "reports/deliverable_record.h"
#include "support/driver_process.h"
#include "support/fixtures.h"
#include "support/sql_rows.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::DriverProcess;
using testing::TestWorkspace;

// Reads one text column of a deliverable row straight from the database. The column name is
// spliced into the SQL text because a column cannot be a bound parameter; only the id is bound as
// ?1. EXPECT is used rather than ASSERT because gtest's ASSERT macros can only appear in functions
// returning void.
std::string stored_text(const TestWorkspace& workspace, std::string_view column, std::string_view id) {
  Connection db = workspace.db();
  Statement statement = db.prepare("SELECT " + std::string(column) + " FROM deliverables WHERE id = ?1").value();
  statement.bind(1, id);
  EXPECT_TRUE(statement.step().value());
  return statement.text(0);
}

// Overwrites one column of a deliverable row so a test can plant values the commands would never
// write themselves. Numbered parameters make the bind order independent of where ?1 and ?2 appear
// in the statement; ASSERT is allowed here since the function returns void.
void set_column(const TestWorkspace& workspace, std::string_view id, std::string_view column, std::string_view value) {
  Connection db = workspace.db();
  Statement update = db.prepare("UPDATE deliverables SET " + std::string(column) + " = ?2 WHERE id = ?1").value();
  update.bind(1, id).bind(2, value);
  ASSERT_TRUE(update.run().has_value());
}

// Version numbers are counted per case and kind together: the first case's work_log goes 1, 2, its
// client_report starts again at 1, and the second case's work_log also starts at 1.
TEST(ReportSave, NumbersVersionsPerCaseAndKind) {
  TestWorkspace workspace;
  const std::string first_case = testing::add_case(workspace, "甲案");
  const std::string second_case = testing::add_case(workspace, "乙案");
  EXPECT_EQ(testing::save_deliverable(workspace, first_case)["version"], 1);
  EXPECT_EQ(testing::save_deliverable(workspace, first_case)["version"], 2);  // same title and body
  EXPECT_EQ(testing::save_deliverable(workspace, first_case, {{"kind", "client_report"}})["version"], 1);
  EXPECT_EQ(testing::save_deliverable(workspace, second_case)["version"], 1);

  // An archived case keeps its versions and takes new ones.
  ASSERT_TRUE(workspace.db().execute("UPDATE cases SET status = 'archived'").has_value());
  // Two work_log versions already exist for the first case, so the save after archiving takes 3
  // rather than failing or restarting.
  EXPECT_EQ(testing::save_deliverable(workspace, first_case)["version"], 3);
  // Three work_log versions plus one client_report make four rows for the first case.
  EXPECT_EQ(workspace.ok("report_list", {{"caseId", first_case}}).size(), 4u);
}

TEST(ReportSave, AnswersTheStoredRecordWithEveryKeyInOrder) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace, "某某借款纠纷");
  // The input pads title, body, period and format with white space so the reply shows which fields
  // are trimmed and which are kept as given.
  const testing::CallResult saved =
      workspace.call("report_save", {{"input", testing::save_input(case_id, {{"title", "  办案日志\u3000"},
                                                                             {"body", "\n\n  # 办案日志\n正文  \n\n"},
                                                                             {"periodStart", " 2024-04-01T00:00:00Z "},
                                                                             {"periodEnd", "2024-03-01T00:00:00+08:00"},
                                                                             {"format", "\tdocx "}})}});
  ASSERT_TRUE(saved.ok()) << saved.answer.text;
  const auto reply = json::parse(saved.answer.text);  // keys sorted here; order checked below
  // key_order reads the raw answer text, since the parsed json object no longer keeps the order
  // the keys were written in.
  EXPECT_EQ(testing::key_order(saved.answer.text),
            (std::vector<std::string>{"id", "caseId", "caseTitle", "kind", "title", "periodStart", "periodEnd", "body",
                                      "format", "options", "sourceRefs", "version", "createdAt", "updatedAt",
                                      "exportedAt", "exportPath"}));
  EXPECT_EQ(reply["caseId"], case_id);
  EXPECT_EQ(reply["caseTitle"], "某某借款纠纷");
  // Both the ASCII spaces and the trailing ideographic space are removed from the title.
  EXPECT_EQ(reply["title"], "办案日志");
  EXPECT_EQ(reply["body"], "# 办案日志\n正文");
  // The period is tested, never rewritten, and its order is not checked here.
  EXPECT_EQ(reply["periodStart"], " 2024-04-01T00:00:00Z ");
  EXPECT_EQ(reply["periodEnd"], "2024-03-01T00:00:00+08:00");
  // The tab and the trailing space around docx are trimmed before the format is checked and
  // stored.
  EXPECT_EQ(reply["format"], "docx");
  EXPECT_TRUE(reply["options"].is_null());
  EXPECT_TRUE(reply["sourceRefs"].is_null());
  // A fresh save sets both timestamps to the same instant; the export fields stay null until
  // report_export records one.
  EXPECT_EQ(reply["createdAt"], reply["updatedAt"]);
  EXPECT_TRUE(reply["exportedAt"].is_null());
  EXPECT_TRUE(reply["exportPath"].is_null());

  const testing::CallResult loaded = workspace.call("report_get", {{"deliverableId", reply["id"]}});
  // report_get must answer the very same bytes as the save, key order included.
  EXPECT_EQ(loaded.answer.text, saved.answer.text);
}

TEST(ReportSave, ChoosesTheFormat) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  struct Case {
    json changes;
    std::string stored;
  };
  // Absent, empty and white-space-only formats, the last with an ideographic space, all fall back
  // to markdown.
  const Case cases[] = {{json::object(), "markdown"},
                        {{{"format", ""}}, "markdown"},
                        {{{"format", " \u3000"}}, "markdown"},
                        {{{"format", "markdown"}}, "markdown"},
                        {{{"format", " docx\n"}}, "docx"}};
  for (const Case& c : cases) {
    EXPECT_EQ(testing::save_deliverable(workspace, case_id, c.changes)["format"], c.stored) << c.changes.dump();
  }
}

// Each case breaks its field and also a later one, so the reported message shows which check runs
// first. For example, kind Work_log with format pdf reports the kind, proving kind is checked
// before format. Kind and format are compared case-sensitively and untrimmed.
TEST(ReportSave, RefusesInTheOrderOfItsChecksAndWritesNothing) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  struct Case {
    json changes;  // each breaks the checked field and every later one
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {{{"caseId", "无此案"}, {"kind", "memo"}}, "not_found", "案件不存在：无此案"},
      {{{"kind", "Work_log"}, {"format", "pdf"}}, "validation", "输出物类型不在允许范围内：Work_log"},
      {{{"kind", "work_log "}}, "validation", "输出物类型不在允许范围内：work_log "},
      {{{"format", "DOCX"}, {"title", " "}}, "validation", "导出格式不在允许范围内：DOCX"},
      {{{"title", " \u3000\t"}, {"body", ""}}, "validation", "输出物标题不能为空"},
      {{{"body", "\n\n \u3000"}, {"periodStart", "x"}}, "validation", "输出物正文不能为空"},
      {{{"periodStart", "2024-13-01T00:00:00Z"}, {"periodEnd", "x"}},
       "validation",
       "时间格式不正确：2024-13-01T00:00:00Z"},
      {{{"periodEnd", "2024-03-31"}, {"options", json::array()}}, "validation", "时间格式不正确：2024-03-31"},
      {{{"options", json::array()}, {"sourceRefs", json::object()}}, "validation", "输出选项必须是对象"},
      {{{"options", "text"}}, "validation", "输出选项必须是对象"},
      {{{"options", 5}}, "validation", "输出选项必须是对象"},
      {{{"sourceRefs", json::object()}}, "validation", "来源引用必须是数组"},
      {{{"sourceRefs", false}}, "validation", "来源引用必须是数组"},
  };
  for (const Case& c : cases) {
    const json error = workspace.error("report_save", {{"input", testing::save_input(case_id, c.changes)}});
    EXPECT_EQ(error["code"], c.code) << c.changes.dump();
    EXPECT_EQ(error["message"], c.message) << c.changes.dump();
  }
  // No refused save, whichever check stopped it, may leave a row behind.
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM deliverables"), 0);
}

TEST(ReportSave, StoresJsonCompactWithKeysInByteOrderAtEveryDepth) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  // The arguments go in as raw text through call_text so the spacing and key order typed here
  // reach the command unchanged.
  const std::string arguments =
      R"({"input":{"caseId":")" + case_id +
      R"(","kind":"client_report","title":"t","periodStart":"2024-03-01T00:00:00Z","periodEnd":"2024-03-02T00:00:00Z",)"
      R"("body":"b","options":{ "stage" : "一审", "eventTypes" : ["phone"], "excluded": {"contactCount": 2, "attachmentCount": 0, "Zeta": null}, "includeInternal": true },)"
      R"("sourceRefs":[ {"version":"v2","title":"会见","kind":"work_record","id":"w1"}, {"kind":"event","id":"e1","version":"t","title":"电话"} ]}})";
  const testing::CallResult saved = workspace.call_text("report_save", arguments);
  ASSERT_TRUE(saved.ok()) << saved.answer.text;
  const std::string id = saved.json()["id"];

  // Keys are sorted by bytes at every depth, so Zeta, starting with an uppercase letter, comes
  // before attachmentCount. Array elements keep their order, and the spaces of the input are
  // dropped.
  const std::string options =
      R"({"eventTypes":["phone"],"excluded":{"Zeta":null,"attachmentCount":0,"contactCount":2},"includeInternal":true,"stage":"一审"})";
  const std::string source_refs =
      R"([{"id":"w1","kind":"work_record","title":"会见","version":"v2"},{"id":"e1","kind":"event","title":"电话","version":"t"}])";
  EXPECT_EQ(stored_text(workspace, "options_json", id), options);
  EXPECT_EQ(stored_text(workspace, "source_refs_json", id), source_refs);
  // The reply embeds exactly the stored canonical text for both values, in that order, followed by
  // the next key.
  EXPECT_NE(saved.answer.text.find(R"("options":)" + options + R"(,"sourceRefs":)" + source_refs + ","),
            std::string::npos)
      << saved.answer.text;

  // Absent and null are both stored as the text null.
  const std::string plain = testing::save_deliverable(workspace, case_id, {{"sourceRefs", nullptr}})["id"];
  // options was never given and sourceRefs was given as null; both columns hold the text null.
  EXPECT_EQ(stored_text(workspace, "options_json", plain), "null");
  EXPECT_EQ(stored_text(workspace, "source_refs_json", plain), "null");
}

TEST(ReportGet, ReadsStoredJsonBackCanonicallyOrAsEmpty) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  const std::string id = testing::save_deliverable(workspace, case_id)["id"];
  struct Case {
    std::string options_json;
    std::string source_refs_json;
    std::string expected;  // the two values as the reply writes them
  };
  // Unparsable text, the empty string included, reads back as an empty object for options and an
  // empty array for sourceRefs. Parsable text is rewritten compactly with sorted keys, and the
  // literal null stays null.
  const Case cases[] = {
      {"{broken", "not json", R"("options":{},"sourceRefs":[],)"},
      {"", "[1,", R"("options":{},"sourceRefs":[],)"},
      {R"( { "b" : [ 1 , 2 ], "a" : "x" } )", "\n[ {\"z\":1, \"y\":2} ]\n",
       R"("options":{"a":"x","b":[1,2]},"sourceRefs":[{"y":2,"z":1}],)"},
      {"null", "null", R"("options":null,"sourceRefs":null,)"},
      // Any value that parses reads back as that value, whatever its shape.
      {"[1]", "{\"a\":1}", R"("options":[1],"sourceRefs":{"a":1},)"},
  };
  for (const Case& c : cases) {
    // The same row is reused for every case, with both columns overwritten each time before
    // reading.
    set_column(workspace, id, "options_json", c.options_json);
    set_column(workspace, id, "source_refs_json", c.source_refs_json);
    const testing::CallResult loaded = workspace.call("report_get", {{"deliverableId", id}});
    ASSERT_TRUE(loaded.ok()) << loaded.answer.text;
    EXPECT_NE(loaded.answer.text.find(c.expected), std::string::npos) << c.options_json << " → " << loaded.answer.text;
    // The list writes its rows straight from the statement, and reads them alike.
    EXPECT_EQ(workspace.call("report_list", {{"caseId", case_id}}).answer.text, "[" + loaded.answer.text + "]");
  }
}

TEST(ReportGet, UnknownIdIsNotFound) {
  TestWorkspace workspace;
  // An unknown id answers not_found, and the message repeats the id as given.
  const json error = workspace.error("report_get", {{"deliverableId", "d-404"}});
  EXPECT_EQ(error["code"], "not_found");
  EXPECT_EQ(error["message"], "输出物不存在：d-404");
}

TEST(ReportList, ListsOneCaseOrEveryCaseNewestFirst) {
  TestWorkspace workspace;
  const std::string first_case = testing::add_case(workspace, "甲案");
  const std::string second_case = testing::add_case(workspace, "乙案");
  const std::string a1 = testing::save_deliverable(workspace, first_case)["id"];
  const std::string b1 = testing::save_deliverable(workspace, second_case, {{"body", "乙案正文"}})["id"];
  const std::string a2 = testing::save_deliverable(workspace, first_case, {{"kind", "review_summary"}})["id"];
  // The saves' own timestamps are replaced so the order no longer depends on timing: newest first
  // gives a1 (Jan 3), b1 (Jan 2), a2 (Jan 1).
  set_column(workspace, a1, "created_at", "2025-01-03T00:00:00.000Z");
  set_column(workspace, b1, "created_at", "2025-01-02T00:00:00.000Z");
  set_column(workspace, a2, "created_at", "2025-01-01T00:00:00.000Z");

  const auto ids = [&](std::string_view case_id) {
    std::vector<std::string> out;
    for (const json& item : workspace.ok("report_list", {{"caseId", case_id}})) out.push_back(item["id"]);
    return out;
  };
  // An empty caseId lists every case, interleaving the two cases by creation time.
  EXPECT_EQ(ids(""), (std::vector<std::string>{a1, b1, a2}));
  EXPECT_EQ(ids(first_case), (std::vector<std::string>{a1, a2}));
  EXPECT_EQ(ids(" " + first_case), std::vector<std::string>{});  // the id is not trimmed
  // An id with no case answers an empty list rather than an error.
  EXPECT_EQ(ids("无此案"), std::vector<std::string>{});

  // Items are whole records, the same text report_get answers.
  const testing::CallResult listed = workspace.call("report_list", {{"caseId", second_case}});
  const testing::CallResult loaded = workspace.call("report_get", {{"deliverableId", b1}});
  // A list of one item is the report_get text wrapped in brackets, so both answers are written
  // alike.
  EXPECT_EQ(listed.answer.text, "[" + loaded.answer.text + "]");
  EXPECT_EQ(listed.json()[0]["body"], "乙案正文");
}

// The list of every case and the list of one are two statements: versions of
// one millisecond come out alike in both, case by case, then as saved.
TEST(ReportList, VersionsOfOneInstantComeCaseByCaseThenAsSaved) {
  TestWorkspace workspace;
  const std::string one_case = testing::add_case(workspace, "甲案");
  const std::string other_case = testing::add_case(workspace, "乙案");
  std::vector<std::string> saved;  // alternately of the two cases
  // Even i goes to one_case and odd i to other_case, so saved[0], saved[2] and saved[4] belong to
  // one_case.
  for (int i = 0; i < 6; ++i)
    saved.push_back(testing::save_deliverable(workspace, i % 2 ? other_case : one_case)["id"]);
  // All six rows get the same instant; newest is saved afterwards and so gets a later created_at,
  // which puts it first in both lists that hold it.
  ASSERT_TRUE(workspace.db().execute("UPDATE deliverables SET created_at = '2025-01-01T00:00:00.000Z'").has_value());
  const std::string newest = testing::save_deliverable(workspace, other_case)["id"];

  const auto ids = [&](std::string_view case_id) {
    std::vector<std::string> out;
    for (const json& item : workspace.ok("report_list", {{"caseId", case_id}})) out.push_back(item["id"]);
    return out;
  };
  const std::vector<std::string> of_one = {saved[0], saved[2], saved[4]};
  const std::vector<std::string> of_other = {saved[1], saved[3], saved[5]};
  std::vector<std::string> every = {newest};
  // With equal timestamps the every-case list groups rows by case id, so the group of whichever id
  // compares smaller comes first, each group in save order.
  for (const auto* ids_of_case :
       one_case < other_case ? std::array{&of_one, &of_other} : std::array{&of_other, &of_one})
    every.insert(every.end(), ids_of_case->begin(), ids_of_case->end());
  EXPECT_EQ(ids(""), every);
  EXPECT_EQ(ids(one_case), of_one);
  // In its own case's list, newest still precedes the three tied rows.
  EXPECT_EQ(ids(other_case), (std::vector<std::string>{newest, saved[1], saved[3], saved[5]}));
}

// One case's versions come from the case's index, newest first without a
// sort; every case's from the table read once front to back; as SQLite plans
// them in a workspace the program made (which has no statistics).
TEST(ReportList, ReadsOneCaseThroughItsIndexAndEveryCaseFromTheTable) {
  TestWorkspace workspace;
  Connection db = workspace.db();
  struct Case {
    std::string case_id;
    const char* reads_versions;
    bool sorts;
  };
  // For one case the plan must search the case index and need no sort; for every case it must scan
  // the table and sort once.
  const Case cases[] = {
      {"c1", "SEARCH d USING INDEX idx_deliverables_case (case_id=?)", false},
      {"", "SCAN d", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.case_id);
    const std::vector<std::string> plan =
        testing::query_plan(db, list_deliverables_sql(c.case_id), [&](Statement& statement) {
          // The named parameter is bound only for a nonempty id, the only case whose statement
          // needs a case filter.
          if (!c.case_id.empty()) statement.bind(":case_id", c.case_id);
        });
    // plan_line picks the plan line for the table alias d.
    EXPECT_EQ(testing::plan_line(plan, "d"), c.reads_versions);
    EXPECT_EQ(std::count(plan.begin(), plan.end(), "USE TEMP B-TREE FOR ORDER BY"), c.sorts ? 1 : 0);
  }
}

TEST(ReportList, AColumnOfAnotherStorageTypeFailsTheList) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  testing::save_deliverable(workspace, case_id);
  // A blob literal gives options_json a storage type other than text.
  ASSERT_TRUE(workspace.db().execute("UPDATE deliverables SET options_json = X'7B7D'").has_value());
  // An empty caseId makes the list read every row, the altered one included.
  const testing::CallResult listed = workspace.call("report_list", {{"caseId", ""}});
  EXPECT_EQ(listed.error_code(), "db") << listed.answer.text;
  // The failure answers the db code, and its message names the column that could not be read.
  EXPECT_NE(listed.error_message().find("options_json"), std::string::npos) << listed.error_message();
}

// Each save reads the next number and inserts it; a save of another process
// between the two would take the same number. Every save must answer, and
// the numbers must run 1, 2, 3 … without a gap.
TEST(ReportSave, ProcessesSavingSideBySideEachTakeTheNextVersion) {
  constexpr int kProcesses = 4;
  constexpr int kSavesEach = 40;
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  // The request text is built once and sent unchanged by every process, so all saves compete for
  // the same case and kind.
  const std::string save = json{{"command", "report_save"}, {"args", {{"input", testing::save_input(case_id)}}}}.dump();

  std::vector<std::vector<std::string>> failures(kProcesses);
  std::latch started(kProcesses);  // every process up before the first save
  std::vector<std::thread> processes;
  for (int p = 0; p < kProcesses; ++p) {
    processes.emplace_back([&, p] {
      try {
        DriverProcess driver(workspace.root());
        // A first answered request shows that each driver process is up and answering before the
        // latch lets the saves begin together.
        driver.request(R"({"command":"workspace_info"})");
        started.arrive_and_wait();
        for (int i = 0; i < kSavesEach; ++i) {
          const std::string answer = driver.request(save);
          // An answer without an ok key is kept whole, so a failed expectation prints what the
          // process replied.
          if (!json::parse(answer).contains("ok")) failures[p].push_back(answer);
        }
      } catch (const std::exception& error) {
        // Exceptions are caught inside the thread, since one escaping a std::thread would call
        // std::terminate and end the whole test run.
        failures[p].emplace_back(error.what());
      }
    });
  }
  for (std::thread& process : processes) process.join();

  // Each process's failures are checked separately so the message says which process failed.
  for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(failures[p], std::vector<std::string>{}) << "process " << p;
  std::vector<std::int64_t> expected;
  // Four processes saving forty times each must produce versions 1 through 160, each exactly once.
  for (int version = 1; version <= kProcesses * kSavesEach; ++version) expected.push_back(version);
  std::vector<std::int64_t> versions;
  Connection db = workspace.db();
  // Reading the versions in order makes any gap or duplicate number show up as a mismatch against
  // expected.
  Statement rows = db.prepare("SELECT version FROM deliverables ORDER BY version").value();
  while (rows.step().value()) versions.push_back(rows.integer(0));
  EXPECT_EQ(versions, expected);
}

}  // namespace
}  // namespace qinghe
