/*
 * Owns one SQLite handle: open() makes it, prepare() hands out Statements that keep the raw
 * handle, and every failure is turned into an error by db_error, so its text says when the disk is
 * full or the workspace cannot be written.
 */
#include "db/connection.h"

#include "db/db_error.h"

namespace qinghe {

Result<Connection> Connection::open(const std::string& path, const char* vfs_name) {
  sqlite3* db = nullptr;
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  const int code = sqlite3_open_v2(path.c_str(), &db, flags, vfs_name);
  if (code != SQLITE_OK) {
    // sqlite3_open_v2 can leave a handle even when it fails, so its message is read before the
    // handle is closed; closing a null handle does nothing.
    AppError error = db_error(db, code);
    sqlite3_close(db);
    return error;
  }
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The _v2 close lets a handle whose Statements are not yet finalized wait for them to be
    // finalized instead of failing.
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  if (db_) sqlite3_close_v2(db_);
}

Status Connection::execute(std::string_view sql) {
  const std::string text(sql);
  // sqlite3_exec needs a NUL-terminated string, hence the copy.
  const int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return db_error(db_, code);
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // Passing the size means the view needs no trailing NUL. Only the first statement in the text is
  // compiled, and the rest is ignored.
  const int code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return db_error(db_, code);
  }
  return Statement(db_, stmt);
}

Status Connection::set_busy_timeout(int milliseconds) {
  const int code = sqlite3_busy_timeout(db_, milliseconds);
  if (code != SQLITE_OK) return db_error(db_, code);
  return {};
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

}  // namespace qinghe
