#include "db/db_error.h"

namespace qinghe {

AppError db_error(sqlite3* db, int code) {
  const char* message = db && sqlite3_extended_errcode(db) == code ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return AppError::db(code, message ? message : sqlite3_errstr(code));
}

}  // namespace qinghe
