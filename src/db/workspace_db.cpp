#include "db/workspace_db.h"

#include "db/schema.h"
#include "db/transaction.h"
#include "util/text.h"

namespace qinghe {
namespace {

constexpr int kBusyTimeoutMs = 5000;

Result<std::int64_t> read_user_version(Connection& connection) {
  Statement statement = TRY(connection.prepare("PRAGMA user_version"));
  if (!TRY(statement.step())) return std::int64_t{0};
  const std::int64_t version = statement.integer(0);
  TRY(statement.column_status());
  return version;
}

}  // namespace

std::string join_path(std::string_view root, std::string_view name) {
  std::string path(root);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

Result<Connection> open_workspace_db(std::string_view root) {
  Connection connection = TRY(Connection::open(join_path(root, "workspace.db")));
  TRY(connection.execute("PRAGMA foreign_keys = ON"));
  TRY(connection.execute("PRAGMA journal_mode = WAL"));
  TRY(connection.execute("PRAGMA synchronous = NORMAL"));
  TRY(connection.set_busy_timeout(kBusyTimeoutMs));
  return connection;
}

Status migrate_workspace_db(Connection& connection) {
  const std::int64_t version = TRY(read_user_version(connection));
  if (version > kSchemaVersion) {
    return std::unexpected(AppError::conflict(
        fill("工作区数据库版本 {} 高于当前程序支持的 {}，请升级青禾案簿后再打开",
             {to_string_int(version), to_string_int(kSchemaVersion)})));
  }
  if (version == kSchemaVersion) return {};
  Transaction transaction = TRY(Transaction::begin(connection));
  TRY(connection.execute(kSchemaScript));
  TRY(connection.execute("PRAGMA user_version = 1"));
  TRY(transaction.commit());
  return {};
}

}  // namespace qinghe
