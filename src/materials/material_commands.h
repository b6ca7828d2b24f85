#pragma once
// The bodies of the seven material commands (material_commands.cpp), called
// by the command table. A body runs inside the frame and returns its reply as
// JSON text, or the AppError the frame turns into the error reply.

#include <string>

#include "command_body/context.h"
#include "materials/material_arguments.h"
#include "util/result.h"

namespace qinghe::bodies {

// Looks at the picked files only: no workspace, no database.
Result<std::string> material_preview(const NoContext&, const PathsArguments&);
Result<std::string> material_archive(const DatabaseContext&, const InputArguments<MaterialArchiveInput>&);
Result<std::string> material_list(const DatabaseContext&, const FilterArguments<MaterialFilter>&);
Result<std::string> material_check(const DatabaseContext&, const NoArguments&);
Result<std::string> material_relocate(const DatabaseContext&, const MaterialRelocateArguments&);
// Hand the copy to the system opener before the connection closes; the reply
// is the copy's absolute path.
Result<std::string> material_open(const DatabaseContext&, const MaterialIdArguments&);
Result<std::string> material_reveal(const DatabaseContext&, const MaterialIdArguments&);

}  // namespace qinghe::bodies
