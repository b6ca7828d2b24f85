/*
 * Appends trace lines to one file, opened on first use from QINGHE_TEST_TRACE. Each entry point
 * returns early when that variable is unset or the file fails to open, so no line is formatted
 * then. Timed entries add nanoseconds on CLOCK_MONOTONIC.
 */
#include "shell/test_trace.h"

#if QINGHE_AUTOMATION

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/text.h"

namespace qinghe::shell {
namespace {

std::FILE* trace_file() {
  // The function-local static opens the file once, even under concurrent first calls. In glibc,
  // "a" appends and "e" sets close-on-exec.
  static std::FILE* file = [] {
    const char* path = std::getenv("QINGHE_TEST_TRACE");
    return path && *path ? std::fopen(path, "ae") : nullptr;
  }();
  return file;
}

}  // namespace

bool test_trace_enabled() { return trace_file() != nullptr; }

void test_trace(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::FILE* file = trace_file();
  if (!file) return;
  // One write a line: the main thread and the command worker both trace.
  std::string text = format_text(pattern, args);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

void test_trace_now(std::string_view head) {
  if (!trace_file()) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds are combined into one count: 2 s and 5 ns give 2000000005.
  test_trace("{} {}", {head, decimal_text(static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec)});
}

void test_trace_mark(std::string_view step) {
  // The file is checked first so that format_text is skipped when tracing is off.
  if (trace_file()) test_trace_now(format_text("mark {}", {step}));
}

}  // namespace qinghe::shell

#endif
