/*
 * Reads statement results as type-tagged text for side-by-side comparison, and reads SQLite's
 * query plans on top of that. query_plan runs the statement under EXPLAIN QUERY PLAN through
 * sql_rows and keeps each row's detail text. plan_line then picks the line that scans or searches
 * one table.
 */
#include "support/sql_rows.h"

#include <gtest/gtest.h>

namespace qinghe::testing {

std::vector<SqlRow> sql_rows(Connection& db, std::string_view sql, const std::function<void(Statement&)>& bind) {
  auto statement = db.prepare(sql);
  if (!statement) {
    ADD_FAILURE() << statement.error().display_text() << "\n" << sql;
    return {};
  }
  bind(*statement);
  std::vector<SqlRow> rows;
  for (;;) {
    const auto more = statement->step();
    // A failing step records the failure and drops the rows read so far, so a caller never gets a
    // partial result.
    if (!more) {
      ADD_FAILURE() << more.error().display_text() << "\n" << sql;
      return {};
    }
    // step answers false once the statement has no more rows.
    if (!*more) return rows;
    sqlite3_stmt* raw = statement->handle();
    SqlRow row;
    for (int column = 0; column < sqlite3_column_count(raw); ++column) {
      switch (sqlite3_column_type(raw, column)) {
        case SQLITE_INTEGER: row.push_back("i:" + std::to_string(sqlite3_column_int64(raw, column))); break;
        case SQLITE_NULL: row.push_back("null"); break;
        // REAL and BLOB values land here too and are read through sqlite3_column_text with their
        // byte count, so embedded NUL bytes stay in the string.
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
          row.push_back("t:" + std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, column))));
        }
      }
    }
    rows.push_back(std::move(row));
  }
}

// Column 3 holds the detail, and substr(2) drops the "t:" tag that sql_rows gave it.
std::vector<std::string> query_plan(Connection& db, std::string_view sql, const std::function<void(Statement&)>& bind) {
  std::vector<std::string> lines;
  // The plan's rows: id, parent, unused, detail.
  for (const SqlRow& row : sql_rows(db, "EXPLAIN QUERY PLAN " + std::string(sql), bind))
    lines.push_back(row.at(3).substr(2));
  return lines;
}

std::string plan_line(const std::vector<std::string>& plan, std::string_view table) {
  for (const std::string& line : plan) {
    for (const std::string_view verb : {"SCAN ", "SEARCH "}) {
      const std::string head = std::string(verb) + std::string(table);
      // Matching the whole name, or the name followed by a space, keeps table "t" from matching a
      // line such as "SCAN t2".
      if (line == head || line.starts_with(head + " ")) return line;
    }
  }
  return "";
}

}  // namespace qinghe::testing
