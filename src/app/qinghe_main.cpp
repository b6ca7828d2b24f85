// 青禾案簿: the windowed program. The normal program reads no command-line
// argument; a test build also accepts --automation, which lets WebDriver
// drive the main window.
#include "app/run_app.h"

#if QINGHE_AUTOMATION
#include <string_view>

#include "shell/test_trace.h"

int main(int argc, char** argv) {
  qinghe::shell::test_trace_mark("main");
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation = automation || std::string_view(argv[i]) == "--automation";
  return qinghe::run_app({.automation = automation});
}
#else
int main() { return qinghe::run_app(); }
#endif
