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

}  // namespace qinghe::testing
