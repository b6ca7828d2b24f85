#pragma once
// The main window comes back when its page's web process ends unasked (the
// engine crashed, the system ended it): the page is loaded again, marked so
// that it tells the user the view was reloaded after an internal error and an
// open dialog's input is lost (everything saved is read afresh). When the
// process ends for the third time within a minute the window gives up and
// shows the start-up failure form in the page's place. That form is drawn by
// GTK, not by the page: the page's own process is what keeps failing, and
// one more load to show the page's form would most likely leave the window
// blank again. (The engine reports the end of a process that had started; one
// that dies while it is still being launched goes unreported.)

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace qinghe::shell {

// Puts `view` into `window` inside a stack that can show the failure form in
// its place, and watches its web process. `page_uri` is the page loaded at
// the start; it is loaded again, marked, after each end. Main thread.
void recover_when_web_process_ends(GtkWindow* window, WebKitWebView* view, std::string page_uri);

}  // namespace qinghe::shell
