#pragma once
// Test builds only: a trace of the bridge's traffic, appended line by line to
// the file named by QINGHE_TEST_TRACE, so window tests can wait for the page
// to reach the backend, and of the start-up steps, which the start-up
// benchmark times. The normal program has no trace at all. Any thread: the
// main thread and the command worker both trace.

#include <initializer_list>
#include <string_view>

namespace qinghe::shell {

#if QINGHE_AUTOMATION
bool test_trace_enabled();
// Appends `pattern` with each "{}" filled by the next of `args`
// (format_text); the line is built only when tracing is on.
void test_trace(std::string_view pattern, std::initializer_list<std::string_view> args = {});
// Appends "HEAD NS": now is NS nanoseconds into CLOCK_MONOTONIC, the clock on
// which the benchmarks spawn the program.
void test_trace_now(std::string_view head);
// Appends "mark STEP NS": the start-up step STEP was reached at NS.
void test_trace_mark(std::string_view step);
#else
inline bool test_trace_enabled() { return false; }
inline void test_trace(std::string_view, std::initializer_list<std::string_view> = {}) {}
inline void test_trace_now(std::string_view) {}
inline void test_trace_mark(std::string_view) {}
#endif

}  // namespace qinghe::shell
