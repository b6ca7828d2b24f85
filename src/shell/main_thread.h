#pragma once
// The main thread is the one that holds GLib's default main context. The
// event loop holds it while it runs, and Shell::run holds it from its start
// until the commands still running when the loop ended have finished, so
// the context stays with the main thread for the whole run. GTK and WebKit
// are touched on that thread only. A unit test that calls code meant for the
// main thread holds the context in its fixture (MainContextHold).

#include <glib.h>

namespace qinghe::shell {

// Any thread.
inline bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()) != FALSE; }

// Holds the default main context on the constructing thread until destroyed
// there. Holding nests: the event loop's own hold comes on top of it.
class MainContextHold {
 public:
  MainContextHold() : held_(g_main_context_acquire(g_main_context_default()) != FALSE) {}
  ~MainContextHold() {
    if (held_) g_main_context_release(g_main_context_default());
  }
  MainContextHold(const MainContextHold&) = delete;
  MainContextHold& operator=(const MainContextHold&) = delete;

  // False when another thread holds the context.
  bool held() const { return held_; }

 private:
  bool held_;
};

}  // namespace qinghe::shell

// Ends the program with GLib's assertion message when the caller is not on
// the main thread. The check costs one uncontended lock; it guards code that
// touches GTK or WebKit, or state that only the main thread may change.
#define QINGHE_ASSERT_MAIN_THREAD() g_assert(::qinghe::shell::on_main_thread())
