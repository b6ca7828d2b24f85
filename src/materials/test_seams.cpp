/*
 * Implements the test build's seams. Each call checks QINGHE_CRASH_AT first and then the
 * in-process hook, and both hooks live in function-local statics that the setters replace.
 */
#include "materials/test_seams.h"

#if defined(QINGHE_AUTOMATION)

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace qinghe {
namespace {

std::function<void(std::string_view)>& seam_hook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

std::function<std::optional<int>(std::string_view)>& failure_hook() {
  static std::function<std::optional<int>(std::string_view)> hook;
  return hook;
}

}  // namespace

void test_seam(std::string_view point) {
  const char* crash_at = std::getenv("QINGHE_CRASH_AT");
  // SIGKILL cannot be caught, so the process ends at exactly this point without running
  // destructors or flushing anything.
  if (crash_at != nullptr && point == crash_at) kill(getpid(), SIGKILL);
  if (seam_hook()) seam_hook()(point);
}

void set_test_seam_hook(std::function<void(std::string_view point)> hook) { seam_hook() = std::move(hook); }

std::optional<int> test_seam_failure(std::string_view point) {
  return failure_hook() ? failure_hook()(point) : std::nullopt;
}

void set_test_seam_failure(std::function<std::optional<int>(std::string_view point)> hook) {
  failure_hook() = std::move(hook);
}

}  // namespace qinghe

#endif
