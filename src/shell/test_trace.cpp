#include "shell/test_trace.h"

#if QINGHE_AUTOMATION

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qinghe::shell {
namespace {

std::FILE* trace_file() {
  static std::FILE* file = [] {
    const char* path = std::getenv("QINGHE_TEST_TRACE");
    return path && *path ? std::fopen(path, "ae") : nullptr;
  }();
  return file;
}

}  // namespace

bool test_trace_enabled() { return trace_file() != nullptr; }

void test_trace(std::string_view line) {
  std::FILE* file = trace_file();
  if (!file) return;
  // One write a line: the main thread and the command worker both trace.
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

}  // namespace qinghe::shell

#endif
