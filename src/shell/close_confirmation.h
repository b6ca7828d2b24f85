#pragma once
// Closing the main window asks the page first, so typed text that is not yet
// saved is not thrown away without a word: on the window's delete-event the
// page's `window.qingheConfirmClose()` (when the page defines it) decides.
// The window closes when it answers true; it stays open on any other answer.
// The answer may take as long as the page's writes on their way: the page
// answers once they are done (the backend finishes them either way), and a
// close request that arrives while the page is being asked is dropped.
// A page that is not loaded or not responding, or whose answer fails, does
// not hold the window: it closes at once, as it would without the page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qinghe::shell {

// Connects the question to `window`'s delete-event; `view` shows the page.
// Main thread, as are the window's events and the page's answer.
void confirm_close_with_page(GtkWidget* window, WebKitWebView* view);

}  // namespace qinghe::shell
