#pragma once
// Named points inside the archive and the relocation where a test can step in.
// They exist only in the test build (QINGHE_AUTOMATION); the program proper
// compiles every call to nothing.
//
// At a point, the process kills itself with SIGKILL when the environment
// variable QINGHE_CRASH_AT names that point (the crash tests run the driver
// this way), otherwise it runs the hook an in-process test has set.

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
#else
inline constexpr bool kTestSeamsBuilt = false;
inline void test_seam(std::string_view) {}
#endif

}  // namespace qinghe
