#include "db/db_error.h"

#include "util/disk_full.h"

namespace qinghe {
namespace {

// The system error the connection keeps for its latest failure, when that
// failure is `code`; 0 otherwise.
int system_error_of(sqlite3* db, int code) {
  return db != nullptr && sqlite3_extended_errcode(db) == code ? sqlite3_system_errno(db) : 0;
}

// Whether the failure `code` comes from a full disk: SQLITE_FULL, or an I/O
// error (or a file that could not be created) whose system error says there
// was no space or no quota left.
bool is_disk_full(sqlite3* db, int code) {
  switch (code & 0xFF) {
    case SQLITE_FULL: return true;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return is_disk_full_errno(system_error_of(db, code));
    default: return false;
  }
}

// Whether the failure `code` comes from a workspace that cannot be written: a
// write refused because the database could only be opened read-only (a
// read-only file system, no write permission), or an I/O error (or a file
// that could not be created) whose system error says so. Not a database file
// moved or deleted while open, which SQLite says in its own words.
bool is_not_writable(sqlite3* db, int code) {
  switch (code & 0xFF) {
    case SQLITE_READONLY: return code != SQLITE_READONLY_DBMOVED;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return is_not_writable_errno(system_error_of(db, code));
    default: return false;
  }
}

}  // namespace

AppError db_error(sqlite3* db, int code) {
  if (is_disk_full(db, code)) return AppError::db(code, std::string(kDiskFullText));
  if (is_not_writable(db, code)) return AppError::db(code, std::string(kNotWritableText));
  const char* message = db && sqlite3_extended_errcode(db) == code ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return AppError::db(code, message ? message : sqlite3_errstr(code));
}

}  // namespace qinghe
