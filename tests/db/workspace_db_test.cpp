/*
 * Tests opening and migrating the workspace database in temporary folders, and the rules of the
 * schema that migration creates. Small helpers read a single value from a one-row query, or open
 * and then migrate a folder. RecordedSleeps replaces the xSleep of SQLite's "unix" VFS with a
 * function that adds up the requested sleeps without sleeping, so the busy-wait limits can be
 * measured at once. The SchemaRules fixture writes one row into each table, all linked to case c1
 * and event e1. Its tests check foreign keys, checks, cascades, strict reads and parameter
 * binding.
 */
#include "db/workspace_db.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "db/schema.h"
#include "support/schema_versions.h"
#include "support/temp_dir.h"

namespace qinghe {
namespace {

using testing::TempDir;

// A query that returns no row is reported by a non-fatal EXPECT, and the column is read all the
// same.
std::int64_t single_integer(Connection& connection, std::string_view sql) {
  Statement statement = connection.prepare(sql).value();
  EXPECT_TRUE(statement.step().value());
  return statement.integer(0);
}

std::string single_text(Connection& connection, std::string_view sql) {
  Statement statement = connection.prepare(sql).value();
  EXPECT_TRUE(statement.step().value());
  return statement.text(0);
}

// Opens the folder and runs the migration, recording a failure if the migration fails. The TempDir
// must outlive the returned connection.
Connection migrated(const TempDir& dir) {
  Connection connection = open_workspace_db(dir.path()).value();
  EXPECT_TRUE(migrate_workspace_db(connection).has_value());
  return connection;
}

// The busy_timeout of 5000 ms is the same budget that WaitsForAHeldLockAtMost5000MsInAll measures.
TEST(OpenWorkspaceDb, CreatesTheFileAndSetsPragmas) {
  TempDir dir;
  Connection connection = open_workspace_db(dir.path()).value();
  EXPECT_TRUE(testing::path_exists(dir.join("workspace.db")));
  EXPECT_EQ(single_integer(connection, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(single_text(connection, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(single_integer(connection, "PRAGMA synchronous"), 2);  // FULL: every commit is synced
  EXPECT_EQ(single_integer(connection, "PRAGMA busy_timeout"), 5000);
}

// Two levels of folders are missing: the open does not create parent folders. It fails with a Db
// error that carries the standard display prefix.
TEST(OpenWorkspaceDb, FailsWithDbErrorWhenTheFolderIsMissing) {
  TempDir dir;
  auto connection = open_workspace_db(dir.join("missing/deeper"));
  ASSERT_FALSE(connection.has_value());
  EXPECT_EQ(connection.error().kind(), AppError::Kind::Db);
  EXPECT_TRUE(connection.error().display_text().starts_with("数据库操作失败："));
}

// Rows are ordered by rowid, which is the order of creation. Reordering the CREATE statements
// therefore fails this test even when the set of objects stays the same. Names starting with
// sqlite_ are left out.
TEST(MigrateWorkspaceDb, CreatesVersionOneWithEveryTableAndIndex) {
  TempDir dir;
  Connection connection = migrated(dir);
  EXPECT_EQ(single_integer(connection, "PRAGMA user_version"), kSchemaVersion);
  Statement objects =
      connection.prepare("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid").value();
  std::vector<std::string> names;
  while (objects.step().value()) names.push_back(objects.text(0) + " " + objects.text(1));
  const std::vector<std::string> expected = {
      "table app_meta",
      "table cases",
      "index idx_cases_status_updated",
      "index idx_cases_title",
      "table case_parties",
      "index idx_parties_case",
      "table case_events",
      "index idx_events_case_time",
      "index idx_events_time",
      "table materials",
      "index idx_materials_case_time",
      "index idx_materials_hash",
      "index idx_materials_event",
      "table work_records",
      "index idx_records_case_time",
      "table task_deadlines",
      "index idx_tasks_case_due",
      "index idx_tasks_status_due",
      "table deliverables",
      "index idx_deliverables_version",
      "index idx_deliverables_case",
  };
  EXPECT_EQ(names, expected);
}

// The first connection closes at the brace, before the second opens. The row written between the
// two runs survives, so a second migration does not recreate or empty tables.
TEST(MigrateWorkspaceDb, SecondRunChangesNothing) {
  TempDir dir;
  {
    Connection first = migrated(dir);
    ASSERT_TRUE(first.execute("INSERT INTO app_meta VALUES ('k', 'v')").has_value());
  }
  Connection again = migrated(dir);
  EXPECT_EQ(single_text(again, "SELECT value FROM app_meta WHERE key = 'k'"), "v");
}

// A version newer than kSchemaVersion is written into an empty file. The refusal is a Conflict,
// and sqlite_master stays empty, which shows the migration created nothing before refusing.
TEST(MigrateWorkspaceDb, RefusesANewerVersionUntouched) {
  TempDir dir;
  {
    Connection connection = open_workspace_db(dir.path()).value();
    ASSERT_TRUE(connection.execute(testing::set_schema_version(testing::kNewerSchemaVersion)).has_value());
  }
  Connection connection = open_workspace_db(dir.path()).value();
  auto result = migrate_workspace_db(connection);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), AppError::Kind::Conflict);
  EXPECT_EQ(result.error().display_text(), testing::newer_database_refusal());
  EXPECT_EQ(single_integer(connection, "SELECT COUNT(*) FROM sqlite_master"), 0);
}

// The existing work_records table makes the migration's CREATE fail. user_version staying 0 and
// cases being absent show that the whole migration is rolled back together.
TEST(MigrateWorkspaceDb, RollsBackWhenATableAlreadyExists) {
  TempDir dir;
  Connection connection = open_workspace_db(dir.path()).value();
  ASSERT_TRUE(connection.execute("CREATE TABLE work_records (x)").has_value());
  auto result = migrate_workspace_db(connection);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), AppError::Kind::Db);
  EXPECT_NE(result.error().display_text().find("already exists"), std::string::npos);
  EXPECT_EQ(single_integer(connection, "PRAGMA user_version"), 0);
  // cases is created before work_records in the schema order checked above, so its absence proves
  // the earlier statements were undone.
  EXPECT_EQ(single_integer(connection, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'cases'"), 0);
}

// Every sleep that connections ask of the platform's VFS while it lives, added
// up instead of slept: what the waits of a busy wait would have lasted, at once.
class RecordedSleeps {
 public:
  // The replacement is a capture-less lambda so that it converts to the VFS's function pointer,
  // which is why the running total must be static. Each construction sets the total back to zero,
  // and copying is deleted so the real xSleep is restored exactly once.
  RecordedSleeps() : vfs_(sqlite3_vfs_find("unix")), real_sleep_(vfs_->xSleep) {
    total_ = std::chrono::microseconds(0);
    vfs_->xSleep = [](sqlite3_vfs*, int microseconds) {
      total_ += std::chrono::microseconds(microseconds);
      // Returning the full requested time makes SQLite count the wait as if it had really slept,
      // so its timeout still runs out.
      return microseconds;
    };
  }
  ~RecordedSleeps() { vfs_->xSleep = real_sleep_; }
  RecordedSleeps(const RecordedSleeps&) = delete;
  RecordedSleeps& operator=(const RecordedSleeps&) = delete;
  static std::chrono::microseconds total() { return total_; }

 private:
  static inline std::chrono::microseconds total_{0};
  sqlite3_vfs* vfs_;
  int (*real_sleep_)(sqlite3_vfs*, int);
};

// While another connection holds a lock through the whole open, each open
// waits for it at most 5000 ms in all, however many statements and tries it
// makes, then gives up busy.
TEST(OpenWorkspaceDb, WaitsForAHeldLockAtMost5000MsInAll) {
  using std::chrono::milliseconds;
  // WholeFile shuts out every other connection, readers included. WriteLock (BEGIN IMMEDIATE)
  // still lets others read, so only the migration's writes have to wait.
  enum class Held { WholeFile, WriteLock };
  struct Case {
    const char* label;
    Held held;
    bool migrated;  // whether the database already holds the schema
    Status (*open)(const std::string& root);
  };
  // Two opens against a migrated file with the whole file held, and a migration of a new file with
  // only the write lock held.
  const Case cases[] = {
      {"open, the whole file held", Held::WholeFile, true,
       [](const std::string& root) -> Status {
         TRY(open_workspace_db(root));
         return {};
       }},
      {"the open of start-up, the whole file held", Held::WholeFile, true,
       [](const std::string& root) -> Status {
         TRY(open_workspace_db_for_migration(root));
         return {};
       }},
      {"migration of a new database, the write lock held", Held::WriteLock, false,
       [](const std::string& root) -> Status {
         Connection connection = TRY(open_workspace_db_for_migration(root));
         return migrate_workspace_db(connection);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    // The holder takes its lock before RecordedSleeps is built, so only the sleeps of the call
    // under test are added up.
    Connection holder = c.migrated ? migrated(dir) : open_workspace_db(dir.path()).value();
    if (c.held == Held::WholeFile) {
      ASSERT_TRUE(holder.execute("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE").has_value());
    } else {
      ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE").has_value());
    }
    const RecordedSleeps sleeps;

    const Status opened = c.open(dir.path());

    ASSERT_FALSE(opened.has_value());
    const auto* db = std::get_if<AppError::Db>(&opened.error().value());
    ASSERT_NE(db, nullptr) << opened.error().debug_text();
    // The low byte of an extended result code is the primary code, so any extended busy code still
    // counts as SQLITE_BUSY here.
    EXPECT_EQ(db->source.code & 0xFF, SQLITE_BUSY);
    // Together with the next line, the total must fall between 4900 and 5000 ms. That means one
    // budget is shared by every statement and retry of the open, and it is used almost in full
    // before the open gives up.
    EXPECT_LE(RecordedSleeps::total(), milliseconds(5000));
    EXPECT_GE(RecordedSleeps::total(), milliseconds(4900)) << "gave up before its time";
  }
}

// dir is declared before db, so the folder exists before migrated(dir) runs in db's initialiser.
// Columns left out of SetUp's inserts take their defaults.
class SchemaRules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.execute(R"SQL(
      INSERT INTO cases (id, title, created_at, updated_at) VALUES ('c1', 'T', 't', 't');
      INSERT INTO case_events (id, case_id, event_type, title, occurred_at, created_at, updated_at)
        VALUES ('e1', 'c1', 'phone', 'E', 't', 't', 't');
      INSERT INTO materials (id, case_id, event_id, original_name, stored_path, size_bytes, sha256, archived_at)
        VALUES ('m1', 'c1', 'e1', 'a.pdf', 'attachments/c1/m1-a.pdf', 1, 'h', 't');
      INSERT INTO work_records (id, case_id, event_id, title, body, created_at, updated_at)
        VALUES ('w1', 'c1', 'e1', 'W', '', 't', 't');
      INSERT INTO task_deadlines (id, case_id, kind, title, due_at, source_event_id, created_at, updated_at)
        VALUES ('t1', 'c1', 'todo', 'T', 't', 'e1', 't', 't');
      INSERT INTO case_parties (id, case_id, name, role, created_at, updated_at) VALUES ('p1', 'c1', 'P', 'client', 't', 't');
      INSERT INTO deliverables (id, case_id, kind, title, period_start, period_end, body, created_at, updated_at)
        VALUES ('d1', 'c1', 'work_log', 'D', 'a', 'b', 'x', 't', 't');
    )SQL")
                    .has_value());
  }
  TempDir dir;
  Connection db = migrated(dir);
};

// Refused in turn: an event whose case does not exist, an event type that differs only in letter
// case, the party role 'judge', a second deliverable given version 1 beside d1, a material reusing
// m1's stored_path, and deleting c1 while it still has events and materials.
TEST_F(SchemaRules, ForeignKeysAndChecksRefuseBadRows) {
  const std::string_view refused[] = {
      "INSERT INTO case_events (id, case_id, event_type, title, occurred_at, created_at, updated_at)"
      " VALUES ('e2', 'nope', 'phone', 'E', 't', 't', 't')",
      "INSERT INTO case_events (id, case_id, event_type, title, occurred_at, created_at, updated_at)"
      " VALUES ('e2', 'c1', 'Phone', 'E', 't', 't', 't')",
      "INSERT INTO case_parties (id, case_id, name, role, created_at, updated_at) VALUES ('p2', 'c1', 'P', 'judge', "
      "'t', 't')",
      "INSERT INTO deliverables (id, case_id, kind, title, period_start, period_end, body, version, created_at, "
      "updated_at)"
      " VALUES ('d2', 'c1', 'work_log', 'D', 'a', 'b', 'x', 1, 't', 't')",
      "INSERT INTO materials (id, case_id, original_name, stored_path, size_bytes, sha256, archived_at)"
      " VALUES ('m2', 'c1', 'b.pdf', 'attachments/c1/m1-a.pdf', 1, 'h', 't')",
      "DELETE FROM cases WHERE id = 'c1'",  // events and materials restrict the delete
  };
  for (const auto sql : refused) {
    auto result = db.execute(sql);
    ASSERT_FALSE(result.has_value()) << sql;
    EXPECT_EQ(result.error().kind(), AppError::Kind::Db);
  }
}

// Deleting e1 sets event_id or source_event_id to NULL in the three linking tables. The materials
// must be removed before the case, because they block its deletion. After that, parties, work
// records, tasks and deliverables are removed along with the case.
TEST_F(SchemaRules, DeletingAnEventUnlinksAndDeletingACaseCascades) {
  ASSERT_TRUE(db.execute("DELETE FROM case_events WHERE id = 'e1'").has_value());
  EXPECT_EQ(single_integer(db, "SELECT COUNT(*) FROM materials WHERE event_id IS NULL"), 1);
  EXPECT_EQ(single_integer(db, "SELECT COUNT(*) FROM work_records WHERE event_id IS NULL"), 1);
  EXPECT_EQ(single_integer(db, "SELECT COUNT(*) FROM task_deadlines WHERE source_event_id IS NULL"), 1);
  ASSERT_TRUE(db.execute("DELETE FROM materials").has_value());
  ASSERT_TRUE(db.execute("DELETE FROM cases WHERE id = 'c1'").has_value());
  for (const auto table : {"case_parties", "work_records", "task_deadlines", "deliverables"})
    EXPECT_EQ(single_integer(db, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
}

// The UPDATE succeeds with text in the version column. Reading that column as an integer through
// collect_rows then reports a Db error instead of converting the value.
TEST_F(SchemaRules, StrictColumnReadsReportAnotherStorageType) {
  ASSERT_TRUE(db.execute("UPDATE work_records SET version = 'x'").has_value());
  Statement statement = db.prepare("SELECT version FROM work_records").value();
  auto rows = collect_rows(statement, [](Statement& row) { return row.integer(0); });
  ASSERT_FALSE(rows.has_value());
  EXPECT_EQ(rows.error().kind(), AppError::Kind::Db);
}

// A named and a numbered parameter can be mixed, and bind returns the statement so calls can be
// chained. Binding an unknown name is not rejected at bind time; the later step fails.
TEST_F(SchemaRules, NamedAndNumberedParameters) {
  Statement statement = db.prepare("SELECT :a || ?2").value();
  statement.bind(":a", std::string("青")).bind(2, std::string_view("禾"));
  auto row = first_row(statement, [](Statement& s) { return s.text(0); });
  EXPECT_EQ(row.value(), std::optional<std::string>("青禾"));
  Statement unknown = db.prepare("SELECT :a").value();
  unknown.bind(":b", std::int64_t{1});
  EXPECT_FALSE(unknown.step().has_value());
}

}  // namespace
}  // namespace qinghe
