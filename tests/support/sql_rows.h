#pragma once
// Every row of a statement, each value as text tagged with its storage type,
// for tests that hold two statements' results side by side.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace qinghe::testing {

using SqlRow = std::vector<std::string>;

// Prepares `sql` on `db`, lets `bind` set its parameters and reads every row:
// an integer as "i:<digits>", a text as "t:<text>", NULL as "null". A failure
// fails the test and answers no rows.
std::vector<SqlRow> sql_rows(Connection& db, std::string_view sql, const std::function<void(Statement&)>& bind);

// The lines of SQLite's query plan for `sql` with the parameters `bind` sets,
// each as EXPLAIN QUERY PLAN words it ("SEARCH t USING INDEX i (a=?)"), in
// order; a failure fails the test and answers no lines.
std::vector<std::string> query_plan(Connection& db, std::string_view sql, const std::function<void(Statement&)>& bind);
// The line of `plan` that reads the table named `table` in the statement
// ("SCAN t", "SEARCH t USING INDEX …"), or "" when no line does.
std::string plan_line(const std::vector<std::string>& plan, std::string_view table);

}  // namespace qinghe::testing
