#pragma once
// A small RAII wrapper over the SQLite C API. Every failure is an AppError::Db
// that carries SQLite's extended code and message.

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "db/statement.h"
#include "util/result.h"

namespace qinghe {

class Connection {
 public:
  // Opens read-write, creating the file when absent, with URI names allowed,
  // no per-connection mutex and extended result codes, through the VFS named
  // (null: the default VFS).
  static Result<Connection> open(const std::string& path, const char* vfs_name = nullptr);

  Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs one or more statements that return no rows of interest.
  Status execute(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  Status set_busy_timeout(int milliseconds);
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

}  // namespace qinghe
