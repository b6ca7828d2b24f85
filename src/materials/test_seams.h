#pragma once
// Named points inside the archive and the relocation where a test can step in.
// They exist only in the test build (QINGHE_AUTOMATION); the program proper
// compiles every call to nothing.
//
// At a point, the process kills itself with SIGKILL when the environment
// variable QINGHE_CRASH_AT names that point (the crash tests run the driver
// this way), otherwise it runs the hook an in-process test has set.
//
// At a system call that has another road when it fails, test_seam_failure
// asks an in-process test whether the call should fail instead of running.

#include <optional>
#include <string_view>

#if defined(QINGHE_AUTOMATION)
#include <functional>
#endif

namespace qinghe {

#if defined(QINGHE_AUTOMATION)
inline constexpr bool kTestSeamsBuilt = true;
void test_seam(std::string_view point);
// Replaces the in-process hook; an empty function removes it.
void set_test_seam_hook(std::function<void(std::string_view point)> hook);
// The failure the test's hook chooses for the call at `point`: an errno value,
// or 0 for a call that answers that it moved nothing; none runs the call.
std::optional<int> test_seam_failure(std::string_view point);
// Replaces that hook; an empty function removes it.
void set_test_seam_failure(std::function<std::optional<int>(std::string_view point)> hook);
#else
inline constexpr bool kTestSeamsBuilt = false;
inline void test_seam(std::string_view) {}
inline std::optional<int> test_seam_failure(std::string_view) { return std::nullopt; }
#endif

}  // namespace qinghe
