#pragma once
// Pairs of benchmarks: a command through the dispatcher ("command/<label>")
// beside the raw SQL it runs ("sql/<label>"), both opening their own
// connection as every command does. The reporter prints their ratio.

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
void register_command_pair(const std::string& label, std::function<CommandCall()> make_call,
                           std::function<void(Connection&)> raw);

// Prepares, binds nothing, and reads every column of every row as text or integer.
void read_all_rows(Statement& statement);
Statement prepare_or_die(Connection& db, std::string_view sql);

}  // namespace qinghe::bench
