/*
 * Wraps one prepared statement and keeps only its first failure. A bind, a missing parameter name
 * or a column read of the wrong type sets error_; step() and column_status() then return it, and
 * reset() clears it.
 */
#include "db/statement.h"

#include "db/db_error.h"
#include "util/text.h"

namespace qinghe {

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

void Statement::remember(int code) {
  // Only the first failure is kept, so a later bind error cannot hide the cause.
  if (code != SQLITE_OK && !error_) error_ = db_error(db_, code);
}

int Statement::parameter_index(std::string_view name) {
  const std::string key(name);
  const int index = sqlite3_bind_parameter_index(stmt_, key.c_str());
  // Index 0 means there is no such name. The bind that follows then fails too, but the name error
  // was recorded first.
  if (index == 0 && !error_) error_ = AppError::db(SQLITE_RANGE, "no parameter named " + key);
  return index;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before the statement runs.
  remember(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  remember(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Statement& Statement::bind(int index, const std::optional<std::int64_t>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

Statement& Statement::bind_null(int index) {
  remember(sqlite3_bind_null(stmt_, index));
  return *this;
}

Result<bool> Statement::step() {
  // A remembered bind or column failure stops the step before SQLite runs anything.
  if (error_) return *error_;
  const int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  error_ = db_error(db_, code);
  return *error_;
}

Status Statement::run() {
  // On a failure, TRY returns before the reset, so the error stays until reset() is called.
  while (TRY(step())) {
  }
  reset();
  return {};
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  error_.reset();
}

void Statement::wrong_type(int column, const char* wanted) {
  if (error_) return;
  // Indexed by SQLite's type codes, 1 (integer) to 5 (null).
  static constexpr const char* kTypeNames[] = {"", "integer", "real", "text", "blob", "null"};
  const int type = sqlite3_column_type(stmt_, column);
  const char* name = sqlite3_column_name(stmt_, column);
  error_ =
      AppError::db(SQLITE_MISMATCH, format_text("第 {} 列（{}）的类型为 {}，应为 {}",
                                                {decimal_text(column), name ? name : "?", kTypeNames[type], wanted}));
}

std::string Statement::text(int column) { return std::string(text_view(column)); }

std::optional<std::string> Statement::optional_text(int column) {
  // NULL is checked first, because text() would record it as the wrong type.
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return text(column);
}

std::string_view Statement::text_view(int column) {
  // No conversion is made: a stored integer read here is an error, not its digits.
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) {
    wrong_type(column, "text");
    return {};
  }
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t Statement::integer(int column) {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
    wrong_type(column, "integer");
    return 0;
  }
  return sqlite3_column_int64(stmt_, column);
}

std::optional<std::int64_t> Statement::optional_integer(int column) {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return integer(column);
}

Status Statement::column_status() const {
  if (error_) return *error_;
  return {};
}

}  // namespace qinghe
