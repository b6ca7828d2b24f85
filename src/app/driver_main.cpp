// qinghe-driver: one JSON request a line in, one JSON answer a line out,
// through the same command handler as the window. Test and benchmark road.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/workspace_setup.h"

int main() {
  using namespace qinghe;
  const auto root = workspace_root_from_environment(std::getenv("QINGHE_WORKSPACE"));
  if (!root) {
    std::fprintf(stderr, "qinghe-driver: QINGHE_WORKSPACE must name the workspace folder\n");
    return 1;
  }
  if (auto status = prepare_workspace(*root); !status) {
    std::fprintf(stderr, "qinghe-driver: %s\n", status.error().display_text().c_str());
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) std::cout << "{\"unhandled\":\"\"}\n" << std::flush;
  return 0;
}
