#pragma once
// workspace_info and workspace_open, the frame's own two commands, and the
// queries workspace_info runs (named for the benchmarks that run the same).

#include <cstdint>
#include <string>
#include <string_view>

#include "command_body/arguments.h"
#include "command_body/context.h"
#include "db/connection.h"
#include "db/schema.h"

namespace qinghe {

// workspace_open
struct FolderKindArguments {
  std::string kind;
};

// The five single-value queries of workspace_info, in the order it runs them
// (the first, kSchemaVersionQuery, beside the schema's version).
extern const std::string_view kCaseCountQuery;
extern const std::string_view kEventCountQuery;
extern const std::string_view kMaterialCountQuery;
extern const std::string_view kOpenTaskCountQuery;

// Number of tasks whose status is 'open' (candidates, done and cancelled excluded).
Result<std::int64_t> count_open_tasks(Connection& connection);

namespace bodies {

// Where the workspace lives, its schema version and four counts.
Result<std::string> workspace_info(const DatabaseContext&, const NoArguments&);
// Shows the folder `kind` names ("workspace", "attachments", "exports") in the
// file manager, creating it first; Validation for any other kind, checked in
// the body. No connection.
Result<std::string> workspace_open(const WorkspaceContext&, const FolderKindArguments&);

}  // namespace bodies
}  // namespace qinghe
