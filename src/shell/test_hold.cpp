#include "shell/test_hold.h"

#if QINGHE_AUTOMATION

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace qinghe::shell {
namespace {

// True while the hold file exists and names `command` on a line of its own.
bool held(const char* path, std::string_view command) {
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (line == command) return true;
  }
  return false;
}

}  // namespace

void test_hold(std::string_view command) {
  const char* path = std::getenv("QINGHE_TEST_HOLD");
  if (path == nullptr || *path == '\0') return;
  // A guard against a test that never lets go: the command then runs.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (held(path, command) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace qinghe::shell

#endif
