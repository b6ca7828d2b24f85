#include "db/workspace_db.h"

#include <chrono>
#include <thread>

#include "db/backed_shm_vfs.h"
#include "db/schema.h"
#include "db/transaction.h"
#include "util/text.h"
#include "util/workspace_layout.h"

namespace qinghe {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBusyTimeoutMs = 5000;
// Between two tries of a statement that found the database locked.
constexpr auto kRetryPause = std::chrono::milliseconds(5);

bool is_busy(const AppError& error) {
  const auto* db = std::get_if<AppError::Db>(&error.value());
  return db != nullptr && (db->source.code & 0xFF) == SQLITE_BUSY;
}

// Runs `attempt` (an expected-like result) again while it fails because
// another connection holds a lock, until `deadline`. The busy timeout already
// waits for most locks; this covers the moments when SQLite answers "database
// is locked" without waiting (while another connection recovers or resets the
// write-ahead log, or closes as the last one and checkpoints it).
template <class Attempt>
auto retry_while_busy(Clock::time_point deadline, Attempt attempt) -> decltype(attempt()) {
  for (;;) {
    auto result = attempt();
    if (result || !is_busy(result.error()) || Clock::now() >= deadline) return result;
    std::this_thread::sleep_for(kRetryPause);
  }
}

Status execute_until(Connection& connection, std::string_view sql, Clock::time_point deadline) {
  return retry_while_busy(deadline, [&] { return connection.execute(sql); });
}

Result<Transaction> begin_immediate_until(Connection& connection, Clock::time_point deadline) {
  return retry_while_busy(deadline, [&] { return Transaction::begin_immediate(connection); });
}

Result<std::int64_t> read_user_version(Connection& connection, Clock::time_point deadline) {
  return retry_while_busy(deadline, [&]() -> Result<std::int64_t> {
    Statement statement = TRY(connection.prepare("PRAGMA user_version"));
    if (!TRY(statement.step())) return std::int64_t{0};
    const std::int64_t value = statement.integer(0);
    TRY(statement.column_status());
    return value;
  });
}

// Conflict for a database of a newer schema. Closing the connection then must
// not checkpoint a write-ahead log into the file either: it stays as it is.
AppError refuse_newer_version(Connection& connection, std::int64_t version) {
  sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  return AppError::conflict(format_text("工作区数据库版本 {} 高于当前程序支持的 {}，请升级青禾案簿后再打开",
                                        {decimal_text(version), decimal_text(kSchemaVersion)}));
}

// The file opened with the busy timeout set before anything else: every later
// statement of the open may need a lock that another process holds.
Result<Connection> open_file(std::string_view root) {
  Connection connection = TRY(Connection::open(WorkspaceLayout(root).database, backed_shm_vfs_name()));
  TRY(connection.set_busy_timeout(kBusyTimeoutMs));
  return connection;
}

// The fixed pragmas, in order. synchronous FULL: in WAL mode every commit
// syncs the log before it returns, so a write is on disk before its command
// answers, also while another connection keeps the log from being
// checkpointed at close. cache_size: up to 32 MiB of pages, taken only as
// pages are read; with the default 2 MiB, the lists of a large workspace read
// the same pages of the cases and events again and again through pread(),
// about a third of their time. (A memory map of the file, tried instead, made
// every command slower: each connection faults its pages in anew.)
Status configure(Connection& connection, Clock::time_point deadline) {
  TRY(execute_until(connection, "PRAGMA foreign_keys = ON", deadline));
  TRY(execute_until(connection, "PRAGMA journal_mode = WAL", deadline));
  TRY(execute_until(connection, "PRAGMA synchronous = FULL", deadline));
  TRY(connection.execute("PRAGMA cache_size = -32768"));
  return {};
}

Clock::time_point open_deadline() { return Clock::now() + std::chrono::milliseconds(kBusyTimeoutMs); }

}  // namespace

Result<Connection> open_workspace_db(std::string_view root) {
  const Clock::time_point deadline = open_deadline();
  Connection connection = TRY(open_file(root));
  TRY(configure(connection, deadline));
  return connection;
}

Result<Connection> open_workspace_db_for_migration(std::string_view root) {
  const Clock::time_point deadline = open_deadline();
  Connection connection = TRY(open_file(root));
  const std::int64_t version = TRY(read_user_version(connection, deadline));
  if (version > kSchemaVersion) return refuse_newer_version(connection, version);
  TRY(configure(connection, deadline));
  return connection;
}

Status migrate_workspace_db(Connection& connection) {
  const Clock::time_point deadline = open_deadline();
  const std::int64_t version = TRY(read_user_version(connection, deadline));
  if (version > kSchemaVersion) return refuse_newer_version(connection, version);
  if (version == kSchemaVersion) return {};
  // Several first starts may meet here on a new database: the schema is made
  // under the write lock, by the one that finds the version still old once it
  // holds the lock; the others find it made.
  Transaction transaction = TRY(begin_immediate_until(connection, deadline));
  const std::int64_t locked_version = TRY(read_user_version(connection, deadline));
  if (locked_version > kSchemaVersion) return refuse_newer_version(connection, locked_version);
  if (locked_version == kSchemaVersion) return transaction.commit();
  TRY(connection.execute(kSchemaScript));
  TRY(connection.execute("PRAGMA user_version = " + decimal_text(kSchemaVersion)));
  TRY(transaction.commit());
  return {};
}

}  // namespace qinghe
