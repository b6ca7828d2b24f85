// workspace_info: five single-value queries.

#include "support/command_pairs.h"

namespace qinghe::bench {
namespace {

const bool registered = [] {
  register_command_pair(
      "workspace_info", [] { return CommandCall{"workspace_info", "{}"}; },
      [](Connection& db) {
        for (const char* sql : {"PRAGMA user_version", "SELECT COUNT(*) FROM cases", "SELECT COUNT(*) FROM case_events",
                                "SELECT COUNT(*) FROM materials",
                                "SELECT COUNT(*) FROM task_deadlines WHERE status = 'open'"}) {
          Statement statement = prepare_or_die(db, sql);
          read_all_rows(statement);
        }
      });
  return true;
}();

}  // namespace
}  // namespace qinghe::bench
