#include "app/run_app.h"

#include <cstdio>

#include "app/generated_config.h"
#include "app/setup_hook.h"
#include "commands/handle_command.h"

namespace qinghe {

// The configuration is compiled-in data, ready before the shell starts, so it
// needs no thread of its own to be built.
int run_app(const shell::LaunchOptions& launch) {
  shell::Shell app_shell;
  app_shell.with_dialogs().setup(setup_hook).command_handler(handle_command);
  auto status = app_shell.run(generated_app_config(), launch);
  if (!status) {
    std::fprintf(stderr, "启动青禾案簿应用失败: %s\n", status.error().text.c_str());
    return 1;
  }
  return *status;
}

}  // namespace qinghe
