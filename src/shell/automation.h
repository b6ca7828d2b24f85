#pragma once
// Test builds only: lets WebKitWebDriver drive the main window. The driver
// starts the program with --automation; the session then reuses the main
// window's view instead of opening a new one.

#include <webkit2/webkit2.h>

#include "shell/app_config.h"

namespace qinghe::shell {

#if QINGHE_AUTOMATION
// Main thread; the driver's requests arrive there too.
void enable_automation(WebKitWebContext* context, WebKitWebView* view, const AppConfig& config);
#endif

}  // namespace qinghe::shell
