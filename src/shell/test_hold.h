#pragma once
// Test builds only: holds back commands as a slow backend would, so a window
// test can act while a read is still on its way, whatever the machine's
// speed. QINGHE_TEST_HOLD names a file; while it exists, a command named on
// one of its lines waits before it runs, and the commands posted after it
// wait behind it (the worker runs one at a time). Deleting the file lets
// them run. The normal program holds nothing.

#include <string_view>

namespace qinghe::shell {

#if QINGHE_AUTOMATION
// The command worker's thread, before it runs `command`.
void test_hold(std::string_view command);
#else
inline void test_hold(std::string_view) {}
#endif

}  // namespace qinghe::shell
