// Until the native window exists this program prepares the workspace the way
// start-up will, then says that the window is not built yet.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/workspace_setup.h"

int main() {
  using namespace qinghe;
  auto root = workspace_root_from_environment(std::getenv("QINGHE_WORKSPACE"));
  if (!root) {
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string base = data && *data ? std::string(data) : std::string(home ? home : ".") + "/.local/share";
    root = default_workspace_root(base + "/cn.qinghe.casebook");
  }
  if (auto status = prepare_workspace(*root); !status) {
    std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                 status.error().display_text().c_str());
    return 1;
  }
  std::printf("青禾案簿 %s：工作区已就绪（%s）。窗口尚未构建。\n", QINGHE_VERSION, root->c_str());
  return 0;
}
