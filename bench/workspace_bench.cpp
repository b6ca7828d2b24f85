// workspace_info: five single-value queries.

#include "commands/workspace_commands.h"
#include "support/command_pairs.h"

namespace qinghe::bench {
namespace {

// Runs during dynamic initialisation of this translation unit; the bool only holds the lambda's
// result so the registration has somewhere to happen.
const bool registered = [] {
  register_command_pair(
      "workspace_info",
      [] {
        // The command side sends an empty argument object.
        return CommandCall{"workspace_info", "{}"};
      },
      [](Connection& db) {
        // The database side prepares a fresh statement for each of the five queries in turn and
        // reads every row it yields.
        for (const std::string_view sql :
             {kSchemaVersionQuery, kCaseCountQuery, kEventCountQuery, kMaterialCountQuery, kOpenTaskCountQuery}) {
          Statement statement = prepare_or_die(db, sql);
          read_all_rows(statement);
        }
      });
  return true;
}();

}  // namespace
}  // namespace qinghe::bench
