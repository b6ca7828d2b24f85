#pragma once
// The process entry: builds the shell with the dialog facility, the setup
// hook and the command handler, and runs it with the application's
// configuration until the event loop ends. Returns the exit status.

#include "shell/shell.h"

namespace qinghe {

int run_app(const shell::LaunchOptions& launch = {});

}  // namespace qinghe
