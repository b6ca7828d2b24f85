#pragma once
// A prepared statement. Binds take positional (1-based) or named (":name")
// parameters; a failed bind is remembered and reported by the next step().
// Column reads are strict about storage type: reading a column of another
// type records a Db error that column_status() (and the row helpers) report.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/result.h"

namespace qinghe {

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& other) noexcept
      : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), error_(std::move(other.error_)) {}
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, const std::optional<std::string>& text);
  Statement& bind(int index, const std::optional<std::int64_t>& value);
  Statement& bind_null(int index);
  template <class T>
  Statement& bind(std::string_view name, const T& value) {
    return bind(parameter_index(name), value);
  }

  // Advances to the next row: true when a row is ready, false when done.
  Result<bool> step();
  // Steps to the end, for statements that return no rows, then resets the
  // statement so that it can be bound and run again.
  Status run();
  // Rewinds the statement (bindings stay) and forgets a remembered failure.
  void reset();

  // Column reads. REQUIRES: the latest step() answered true (a row is ready)
  // and `column` is below the statement's column count.
  std::string text(int column);
  std::optional<std::string> optional_text(int column);
  // The same reads without a copy: the text stays valid until the next step() or reset().
  std::string_view text_view(int column);
  // text() or text_view() as `Text` asks, so that one row reader serves both
  // owned records and records borrowed from the row.
  template <class Text>
  Text text_as(int column) {
    if constexpr (std::is_same_v<Text, std::string_view>) {
      return text_view(column);
    } else {
      return text(column);
    }
  }
  template <class Text>
  std::optional<Text> optional_text_as(int column) {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
    return text_as<Text>(column);
  }
  std::int64_t integer(int column);
  std::optional<std::int64_t> optional_integer(int column);
  // The first column read of the wrong storage type, if any.
  Status column_status() const;
  sqlite3_stmt* handle() const { return stmt_; }

 private:
  int parameter_index(std::string_view name);
  void remember(int code);
  void wrong_type(int column, const char* wanted);

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  std::optional<AppError> error_;
};

// Reads every row with `read_row(statement)`; the first failure ends it.
template <class ReadRow>
auto collect_rows(Statement& statement, ReadRow read_row) -> Result<std::vector<decltype(read_row(statement))>> {
  std::vector<decltype(read_row(statement))> rows;
  while (TRY(statement.step())) {
    rows.push_back(read_row(statement));
    TRY(statement.column_status());
  }
  return rows;
}

// Reads the first row, or none when the statement returns no row.
template <class ReadRow>
auto first_row(Statement& statement, ReadRow read_row) -> Result<std::optional<decltype(read_row(statement))>> {
  if (!TRY(statement.step())) return std::optional<decltype(read_row(statement))>{};
  auto row = read_row(statement);
  TRY(statement.column_status());
  return std::optional<decltype(read_row(statement))>(std::move(row));
}

}  // namespace qinghe
