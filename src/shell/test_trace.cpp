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
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputc('\n', file);
  std::fflush(file);
}

}  // namespace qinghe::shell

#endif
