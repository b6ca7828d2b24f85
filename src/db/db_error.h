#pragma once
// The one conversion of an SQLite result code into AppError::Db, shared by the
// connection and its statements.

#include <sqlite3.h>

#include "util/app_error.h"

namespace qinghe {

// Db error for a failed result `code`, with the connection's message when its
// latest failure is that code, else SQLite's text for the code. `db` may be
// null (an open that failed before a handle existed). A failure for want of
// disk space carries kDiskFullText instead of SQLite's text, and one because
// the workspace cannot be written kNotWritableText (SQLite's extended code
// stays in the error for developers).
AppError db_error(sqlite3* db, int code);

}  // namespace qinghe
