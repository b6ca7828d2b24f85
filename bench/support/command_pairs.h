#pragma once
// Pairs of benchmarks: a command through the dispatcher ("command/<label>")
// beside the raw SQL it runs ("sql/<label>"), both opening their own
// connection as every command does. The reporter prints their ratio. Where
// the command runs a statement in another form than the reference form it
// must match row for row, "reference/<label>" times the reference form too.

#include <functional>
#include <string>

#include "db/connection.h"

namespace qinghe::bench {

struct CommandCall {
  std::string name;
  std::string arguments_json;
};

// `make_call` builds the request (it may pick a different id each time);
// `raw` runs the same statements on the given connection and reads every row.
// `reference`, when given, runs the reference form of the statements instead.
void register_command_pair(const std::string& label, std::function<CommandCall()> make_call,
                           std::function<void(Connection&)> raw,
                           std::function<void(Connection&)> reference = {});

// Steps once and reads every column of the row as text or integer; false
// when there was no row left.
bool read_one_row(Statement& statement);
// Reads every column of every row as text or integer.
void read_all_rows(Statement& statement);
Statement prepare_or_die(Connection& db, std::string_view sql);
// Prepares `sql`, binds `id` to ?1 and reads every row: the lookups by id.
void read_rows_by_id(Connection& db, std::string_view sql, std::string_view id);
// Runs a statement that returns no rows; a failure ends the benchmark.
void run_or_die(Statement& statement);

// A connection of the harness's own, open for the whole run. Setup writes
// that belong to neither side of a pair go through it, on both sides alike;
// and since it stays open, no timed close is the workspace's last one, which
// would checkpoint the write-ahead log with an fsync: I/O that both sides
// would share and that only adds noise to their ratio.
Connection& side_connection();

}  // namespace qinghe::bench
