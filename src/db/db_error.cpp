#include "db/db_error.h"

#include "util/disk_full.h"

namespace qinghe {
namespace {

// Whether the failure `code` comes from a full disk: SQLITE_FULL, or an I/O
// error (or a file that could not be created) whose system error, kept by the
// connection for its latest failure, says there was no space or no quota left.
bool is_disk_full(sqlite3* db, int code) {
  switch (code & 0xFF) {
    case SQLITE_FULL: return true;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      return db != nullptr && sqlite3_extended_errcode(db) == code && is_disk_full_errno(sqlite3_system_errno(db));
    default: return false;
  }
}

}  // namespace

AppError db_error(sqlite3* db, int code) {
  if (is_disk_full(db, code)) return AppError::db(code, std::string(kDiskFullText));
  const char* message = db && sqlite3_extended_errcode(db) == code ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return AppError::db(code, message ? message : sqlite3_errstr(code));
}

}  // namespace qinghe
