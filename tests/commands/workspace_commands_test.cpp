/*
 * Tests the workspace_info and workspace_open commands through the command harness, each on its
 * own fresh TestWorkspace. The workspace_info tests check the exact reply and its key order. They
 * also check that the UI's mock backend reports the same versions, and they check the counts taken
 * from rows written straight into the database. For workspace_open, StubOpener puts a fake
 * xdg-open first on PATH; the fake writes its arguments to a file, which the test reads back to
 * see which folder was opened. Unknown kinds and an opener that cannot start are checked for their
 * error replies.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "db/schema.h"
#include "support/command_harness.h"

namespace qinghe {
namespace {

using testing::TestWorkspace;

// An empty workspace: every path is built from the root, all four counts are zero, and the
// versions come from kSchemaVersion and the QINGHE_VERSION build macro.
TEST(WorkspaceInfo, NewWorkspace) {
  TestWorkspace workspace;
  const auto info = workspace.ok("workspace_info");
  const std::string root = workspace.root();
  // Both sides are parsed into nlohmann::json and dumped again, so this comparison ignores key
  // order. The next check tests the order on the raw answer text.
  EXPECT_EQ(info.dump(),
            nlohmann::json::parse(
                R"({"rootPath":")" + root + R"(","dbPath":")" + root + R"(/workspace.db","attachmentsPath":")" + root +
                R"(/attachments","exportsPath":")" + root + R"(/exports","schemaVersion":)" +
                std::to_string(kSchemaVersion) +
                R"(,"caseCount":0,"eventCount":0,"materialCount":0,"openTaskCount":0,"appVersion":")" QINGHE_VERSION
                R"(","offline":true})")
                .dump());
  // Keys in the record's order, not sorted.
  EXPECT_TRUE(workspace.call("workspace_info").answer.text.starts_with(R"({"rootPath":)"));
}

// The mock backend of the page's browser tests (ui/js/mock-api.js) answers
// workspace_info with this program's schema and program versions.
TEST(WorkspaceInfo, TheMockBackendAnswersThisProgramsVersions) {
  // The path is built from QINGHE_SOURCE_DIR, so the source tree must be present when the test
  // runs. A missing file gives empty text, and the asserts below then fail with their own
  // messages.
  std::ifstream in(std::string(QINGHE_SOURCE_DIR) + "/ui/js/mock-api.js");
  std::stringstream text;
  text << in.rdbuf();
  const std::string mock = text.str();
  std::smatch schema;
  std::smatch program;
  // Both patterns need exactly two spaces of indent and a newline on each side. If mock-api.js is
  // reformatted, these asserts fail instead of comparing some other match.
  ASSERT_TRUE(std::regex_search(mock, schema, std::regex(R"(\n  schemaVersion: (\d+),\n)"))) << "no schemaVersion";
  ASSERT_TRUE(std::regex_search(mock, program, std::regex(R"(\n  appVersion: '([^']*)',\n)"))) << "no appVersion";
  EXPECT_EQ(schema[1], std::to_string(kSchemaVersion));
  EXPECT_EQ(program[1], QINGHE_VERSION);
}

// Case 'b' is archived, event 'e2' is a draft, material 'm2' is missing and the tasks have four
// different statuses. The expected figures show that archived cases, draft events and missing
// materials are all counted. Only 'open' tasks are counted, so 'candidate' is left out.
TEST(WorkspaceInfo, CountsWhatEachFigureCounts) {
  TestWorkspace workspace;
  ASSERT_TRUE(workspace.db()
                  .execute(R"SQL(
    INSERT INTO cases (id, title, status, created_at, updated_at) VALUES ('a', 'A', 'active', 't', 't'), ('b', 'B', 'archived', 't', 't');
    INSERT INTO case_events (id, case_id, event_type, title, occurred_at, created_at, updated_at, status)
      VALUES ('e1', 'a', 'phone', 'x', 't', 't', 't', 'confirmed'), ('e2', 'b', 'other', 'y', 't', 't', 't', 'draft');
    INSERT INTO materials (id, case_id, original_name, stored_path, size_bytes, sha256, status, archived_at)
      VALUES ('m1', 'a', 'a', 'p1', 1, 'h', 'archived', 't'), ('m2', 'a', 'b', 'p2', 1, 'h', 'missing', 't');
    INSERT INTO task_deadlines (id, case_id, kind, title, due_at, status, created_at, updated_at)
      VALUES ('t1', 'a', 'todo', 'x', 'd', 'open', 't', 't'), ('t2', 'a', 'todo', 'x', 'd', 'candidate', 't', 't'),
             ('t3', 'a', 'todo', 'x', 'd', 'done', 't', 't'), ('t4', 'b', 'todo', 'x', 'd', 'cancelled', 't', 't');
  )SQL")
                  .has_value());
  // Unrelated arguments are passed on purpose, to show that workspace_info ignores arguments it
  // does not read.
  const auto info = workspace.ok("workspace_info", nlohmann::json::parse(R"({"anything":[1,2]})"));
  EXPECT_EQ(info["caseCount"], 2);
  EXPECT_EQ(info["eventCount"], 2);
  EXPECT_EQ(info["materialCount"], 2);
  EXPECT_EQ(info["openTaskCount"], 1);
}

// While it lives, a folder holding a fake xdg-open sits first on PATH. The fake prints each
// argument on its own line into the command from publish_to. calls() waits for that file to exist.
// Build it before the command runs, and keep it alive until calls() has been read.
class StubOpener {
 public:
  // When PATH is unset the saved value is empty, and the destructor then sets PATH to an empty
  // string.
  StubOpener() : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const std::string stub = dir_.join("xdg-open");
    testing::write_file(stub, "#!/bin/sh\nprintf '%s\\n' \"$@\" | " + testing::publish_to(dir_.join("calls")) + "\n");
    // The execute bit lets the shell run the stub. Without it the command would end like the case
    // with an opener that cannot start.
    chmod(stub.c_str(), 0755);
    setenv("PATH", (dir_.path() + ":" + saved_).c_str(), 1);
  }
  ~StubOpener() { setenv("PATH", saved_.c_str(), 1); }
  std::string calls() const { return testing::wait_for_file(dir_.join("calls")); }

 private:
  testing::TempDir dir_;
  std::string saved_;
};

// The attachments folder is removed first, so a passing result shows that workspace_open makes the
// folder again before opening it. The kind "workspace" answers with the root itself.
TEST(WorkspaceOpen, RecreatesTheFolderAndOpensIt) {
  TestWorkspace workspace;
  StubOpener opener;
  std::filesystem::remove_all(workspace.root() + "/attachments");
  const auto path = workspace.ok("workspace_open", {{"kind", "attachments"}});
  EXPECT_EQ(path, workspace.root() + "/attachments");
  EXPECT_TRUE(testing::is_directory(workspace.root() + "/attachments"));
  // One argument followed by a newline: the opener was given only the folder path.
  EXPECT_EQ(opener.calls(), workspace.root() + "/attachments\n");
  EXPECT_EQ(workspace.ok("workspace_open", {{"kind", "workspace"}}), workspace.root());
}

// Kinds are matched exactly. Case is not ignored, surrounding spaces are not trimmed, an empty
// kind is refused, and "recovery" is not a kind. Because exports was removed beforehand, the check
// afterwards shows that a refused kind creates no folder.
TEST(WorkspaceOpen, UnknownKindsTouchNothing) {
  TestWorkspace workspace;
  std::filesystem::remove_all(workspace.root() + "/exports");
  for (const char* kind : {"Exports", " exports", "exports ", "", "recovery"}) {
    const auto error = workspace.error("workspace_open", {{"kind", kind}});
    EXPECT_EQ(error, nlohmann::json::parse(R"({"code":"validation","message":"未知的工作区目录类型"})")) << kind;
  }
  EXPECT_FALSE(testing::path_exists(workspace.root() + "/exports"));
}

// A PATH pointing at a folder that does not exist means no xdg-open can be found. PATH is put back
// right after the call, before any assertion can end the test.
TEST(WorkspaceOpen, AnOpenerThatCannotStartIsInternal) {
  TestWorkspace workspace;
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", "/nonexistent", 1);
  const auto error = workspace.error("workspace_open", {{"kind", "exports"}});
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(error["code"], "internal");
  EXPECT_TRUE(error["message"].get<std::string>().starts_with("打开目录失败：")) << error;
}

}  // namespace
}  // namespace qinghe
