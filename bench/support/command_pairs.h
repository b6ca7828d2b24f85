#pragma once
// Pairs of benchmarks: a command through the dispatcher ("command/<label>")
// beside the raw SQL it runs ("sql/<label>"), both opening their own
// connection as every command does. The reporter prints their ratio. Where
// the command runs a statement in another form than the reference form it
// must match row for row, "reference/<label>" times the reference form too.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "util/json_writer.h"

namespace qinghe::bench {

struct CommandCall {
  std::string name;
  std::string arguments_json;
};

// `make_call` builds the request (it may pick a different id each time);
// `raw` runs the same statements on the given connection and reads every row.
// `reference`, when given, runs the reference form of the statements instead.
void register_command_pair(const std::string& label, std::function<CommandCall()> make_call,
                           std::function<void(Connection&)> raw, std::function<void(Connection&)> reference = {});

// Steps once: false when there was no row left; a failure ends the benchmark.
bool step_or_die(Statement& statement);
// Steps once and reads every column of the row as text or integer; false
// when there was no row left.
bool read_one_row(Statement& statement);

// What any command must do with the rows it answers, beyond running their SQL:
// put their texts into one reply. Texts are copied as they stand, one after
// another, into the buffer of a JsonWriter, so that the reply grows as every
// reply grows; without the escaping, keys and layout that a command adds. A
// raw side that writes what it read into a floor stays below every way of
// answering it, and still counts the reply's bytes.
class ReplyFloor {
 public:
  void text(std::string_view text) { reply_.raw(text); }
  void integer(std::int64_t value) { reply_.integer(value); }
  // Every column of the statement's current row, as read_one_row reads them.
  void row(Statement& statement);
  // Keeps the reply from being optimised away.
  void finish();

 private:
  JsonWriter reply_;
};
// Steps through every row of `statement`, writing each into `reply`.
void write_all_rows(Statement& statement, ReplyFloor& reply);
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
