#include "db/workspace_db.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "db/backed_shm_vfs.h"
#include "db/schema.h"
#include "db/transaction.h"
#include "util/text.h"
#include "util/workspace_layout.h"

namespace qinghe {
namespace {

constexpr int kBusyTimeoutMs = 5000;
// Between two tries of a statement that found the database locked.
constexpr int kRetryPauseMs = 5;

bool is_busy(const AppError& error) {
  const auto* db = std::get_if<AppError::Db>(&error.value());
  return db != nullptr && (db->source.code & 0xFF) == SQLITE_BUSY;
}

// What an open (or a migration) may still wait, in all, for locks that other
// connections hold. While it lives, the connection's busy handler waits in
// short steps taken from it and gives up once it is spent, so every try of a
// statement waits only for what is left; when it ends, the connection's busy
// timeout of 5000 ms is back. The waits are the VFS's sleeps (sqlite3_sleep),
// as SQLite's own busy timeout sleeps.
class LockWaitBudget {
 public:
  explicit LockWaitBudget(Connection& connection) : db_(connection.handle()) {
    sqlite3_busy_handler(db_, on_busy, this);
  }
  // The handle outlives this object: a Connection moved elsewhere keeps it.
  ~LockWaitBudget() { sqlite3_busy_timeout(db_, kBusyTimeoutMs); }
  LockWaitBudget(const LockWaitBudget&) = delete;
  LockWaitBudget& operator=(const LockWaitBudget&) = delete;

  // Sleeps up to `milliseconds`, within what is left; false once nothing is.
  bool wait(int milliseconds) {
    if (left_ms_ <= 0) return false;
    const int step = std::min(milliseconds, left_ms_);
    sqlite3_sleep(step);
    left_ms_ -= step;
    return true;
  }

 private:
  // Longer steps the longer a lock stays held, as SQLite's own handler takes.
  static int on_busy(void* budget, int tries) {
    constexpr int kStepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int step = kStepsMs[std::min<std::size_t>(static_cast<std::size_t>(tries), std::size(kStepsMs) - 1)];
    return static_cast<LockWaitBudget*>(budget)->wait(step) ? 1 : 0;
  }

  sqlite3* db_;
  int left_ms_ = kBusyTimeoutMs;
};

// Runs `attempt` (an expected-like result) again while it fails because
// another connection holds a lock, while `budget` lasts. The busy handler
// already waits for most locks; this covers the moments when SQLite answers
// "database is locked" without asking it (while another connection recovers
// or resets the write-ahead log, or closes as the last one and checkpoints it).
template <class Attempt>
auto retry_while_busy(LockWaitBudget& budget, Attempt attempt) -> decltype(attempt()) {
  for (;;) {
    auto result = attempt();
    if (result || !is_busy(result.error()) || !budget.wait(kRetryPauseMs)) return result;
  }
}

Status execute_within(Connection& connection, std::string_view sql, LockWaitBudget& budget) {
  return retry_while_busy(budget, [&] { return connection.execute(sql); });
}

Result<Transaction> begin_immediate_within(Connection& connection, LockWaitBudget& budget) {
  return retry_while_busy(budget, [&] { return Transaction::begin_immediate(connection); });
}

Result<std::int64_t> read_user_version(Connection& connection, LockWaitBudget& budget) {
  return retry_while_busy(budget, [&]() -> Result<std::int64_t> {
    Statement statement = TRY(connection.prepare(kSchemaVersionQuery));
    if (!TRY(statement.step())) return std::int64_t{0};
    const std::int64_t value = statement.integer(0);
    TRY(statement.column_status());
    return value;
  });
}

// Whether the write-ahead log of the connection's database holds any frame
// (SQLite writes its header with the first). Where it cannot be told, true.
bool log_holds_frames(Connection& connection) {
  const char* log = sqlite3_filename_wal(sqlite3_db_filename(connection.handle(), "main"));
  struct stat info {};
  if (log == nullptr) return true;
  if (stat(log, &info) != 0) return errno != ENOENT;
  return info.st_size > 0;
}

// Conflict for a database of a newer schema, left as it is. Where its
// write-ahead log holds commits, closing the connection must not checkpoint
// them into the file: the log stays as it is. A log without any (made empty
// by this open's read) is removed at close with its index, as usual.
AppError refuse_newer_version(Connection& connection, std::int64_t version) {
  if (log_holds_frames(connection))
    sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  return AppError::conflict(format_text("工作区数据库版本 {} 高于当前程序支持的 {}，请升级青禾案簿后再打开",
                                        {decimal_text(version), decimal_text(kSchemaVersion)}));
}

Result<Connection> open_file(std::string_view root) {
  return Connection::open(WorkspaceLayout(root).database, backed_shm_vfs_name());
}

// The fixed pragmas, in order. synchronous FULL: in WAL mode every commit
// syncs the log before it returns, so a write is on disk before its command
// answers, also while another connection keeps the log from being
// checkpointed at close. cache_size: up to 32 MiB of pages, taken only as
// pages are read; with the default 2 MiB, the lists of a large workspace read
// the same pages of the cases and events again and again through pread(),
// about a third of their time. (A memory map of the file, tried instead, made
// every command slower: each connection faults its pages in anew.)
// journal_size_limit: the log stays between commands for as long as the
// program runs (see WorkspaceState); once checkpointed, a log that a large
// transaction grew is cut back to 4 MiB, about what the automatic checkpoint
// lets it reach (1000 pages) anyway.
Status configure(Connection& connection, LockWaitBudget& budget) {
  TRY(execute_within(connection, "PRAGMA foreign_keys = ON", budget));
  TRY(execute_within(connection, "PRAGMA journal_mode = WAL", budget));
  TRY(execute_within(connection, "PRAGMA synchronous = FULL", budget));
  TRY(connection.execute("PRAGMA cache_size = -32768"));
  TRY(connection.execute("PRAGMA journal_size_limit = 4194304"));
  return {};
}

}  // namespace

Result<Connection> open_workspace_db(std::string_view root) {
  Connection connection = TRY(open_file(root));
  LockWaitBudget budget(connection);
  TRY(configure(connection, budget));
  return connection;
}

Result<Connection> open_workspace_db_for_migration(std::string_view root) {
  Connection connection = TRY(open_file(root));
  LockWaitBudget budget(connection);
  const std::int64_t version = TRY(read_user_version(connection, budget));
  if (version > kSchemaVersion) return refuse_newer_version(connection, version);
  TRY(configure(connection, budget));
  return connection;
}

Status migrate_workspace_db(Connection& connection) {
  LockWaitBudget budget(connection);
  const std::int64_t version = TRY(read_user_version(connection, budget));
  if (version > kSchemaVersion) return refuse_newer_version(connection, version);
  if (version == kSchemaVersion) return {};
  // Several first starts may meet here on a new database: the schema is made
  // under the write lock, by the one that finds the version still old once it
  // holds the lock; the others find it made.
  Transaction transaction = TRY(begin_immediate_within(connection, budget));
  const std::int64_t locked_version = TRY(read_user_version(connection, budget));
  if (locked_version > kSchemaVersion) return refuse_newer_version(connection, locked_version);
  if (locked_version == kSchemaVersion) return transaction.commit();
  TRY(connection.execute(kSchemaScript));
  TRY(connection.execute(std::string(kSchemaVersionQuery) + " = " + decimal_text(kSchemaVersion)));
  TRY(transaction.commit());
  return {};
}

}  // namespace qinghe
