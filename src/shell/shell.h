#pragma once
// Our web-view application shell on GTK 3 + WebKitGTK 4.1. The run sequence
// registers the dialog facility, the setup hook and the command handler,
// then runs it: the shell initialises GTK, calls the setup hook once (which
// builds the main window through the AppHandle), and runs the event loop on
// the main thread until the main window closes.
//
// One instance per desktop session: the shell is a GtkApplication owning the
// application identifier on the session bus. A second start hands its
// activation to the first, which presents its window, and ends with status 0.
// Where no session bus is reachable every start is an instance of its own.
//
// Commands run on one worker thread in the order the page sent them; when the
// event loop ends, run() returns only after the commands already sent have
// finished, and drops their answers on the main thread, since no page is left
// to take them. No GTK type appears here.

#include <functional>
#include <memory>

#include "shell/app_config.h"
#include "shell/app_handle.h"
#include "shell/command_handler.h"

namespace qinghe::shell {

using SetupHook = std::function<SetupResult(AppHandle& app)>;

struct LaunchOptions {
  // Test builds only: let WebDriver drive the main window.
  bool automation = false;
};

// Built, set up and run on one thread, which run() makes the main thread
// (shell/main_thread.h): the event loop, the setup hook, GTK and WebKit all
// stay on it.
class Shell {
 public:
  Shell();
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The native open-file dialog, reachable from the page as `open(options)`.
  Shell& with_dialogs();
  Shell& setup(SetupHook hook);
  Shell& command_handler(CommandHandler handler);

  // Runs until the event loop ends. The value is the exit status: 0, or 1
  // when the setup hook failed (its message is already on standard error and
  // in an error dialog, and no window is left open). An error when the shell
  // could not start at all.
  ShellResult<int> run(const AppConfig& config, const LaunchOptions& launch);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace qinghe::shell
