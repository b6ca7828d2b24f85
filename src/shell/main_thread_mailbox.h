#pragma once
// Hands work from other threads to the main thread, the only one that may
// touch GTK or WebKit: the command worker answers the page through it.
//
// A letter posted on the main thread is opened there at once. One posted
// from another thread waits for the event loop, which opens the waiting
// letters in the order they were posted; GLib never runs them on the
// posting thread. When the loop has ended there is no page left to answer:
// close() discards the letters still waiting, on the main thread, and every
// letter posted on the main thread after it is discarded as it comes. A
// letter is destroyed on the main thread, whether opened or discarded.

#include <glib.h>

#include <deque>
#include <memory>

#include "shell/mutex.h"

namespace qinghe::shell {

class MainThreadMailbox {
 public:
  class Letter {
   public:
    // Main thread, so a letter may hold references to GTK and WebKit objects.
    virtual ~Letter() = default;
    // Main thread, while the event loop runs: the work.
    virtual void open() = 0;
    // Main thread, once the event loop has ended: instead of the work.
    virtual void discard() {}
  };

  MainThreadMailbox() = default;
  // Main thread.
  ~MainThreadMailbox();
  MainThreadMailbox(const MainThreadMailbox&) = delete;
  MainThreadMailbox& operator=(const MainThreadMailbox&) = delete;

  // Any thread.
  void post(std::unique_ptr<Letter> letter);

  // Main thread, after the event loop has ended and every other thread that
  // posts letters has finished (a letter posted off the main thread after it
  // is never opened or destroyed).
  void close();

 private:
  // Main thread, from the event loop.
  static gboolean open_waiting(gpointer mailbox);

  Mutex mutex_;
  std::deque<std::unique_ptr<Letter>> waiting_ QINGHE_GUARDED_BY(mutex_);
  // The idle source that will open `waiting_`, while one is attached.
  GSource* opener_ QINGHE_GUARDED_BY(mutex_) = nullptr;
  bool closed_ QINGHE_GUARDED_BY(mutex_) = false;
};

}  // namespace qinghe::shell
