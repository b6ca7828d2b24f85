/*
 * Delivers letters to the main thread through at most one attached GLib idle source at a time.
 * post opens a letter at once on the main thread. From another thread it queues the letter and
 * attaches a source if none is pending, and open_waiting later opens the whole batch. close and
 * the destructor detach a pending source so it never runs on a closed or destroyed mailbox.
 */
#include "shell/main_thread_mailbox.h"

#include "shell/main_thread.h"

namespace qinghe::shell {

MainThreadMailbox::~MainThreadMailbox() {
  MutexLock lock(mutex_);
  if (opener_) {
    g_source_destroy(opener_);
    g_source_unref(opener_);
  }
}

void MainThreadMailbox::post(std::unique_ptr<Letter> letter) {
  if (on_main_thread()) {
    bool closed = false;
    {
      MutexLock lock(mutex_);
      closed = closed_;
    }
    // The lock is released before the letter runs, so a letter that posts again does not deadlock
    // on mutex_.
    if (closed)
      letter->discard();
    else
      letter->open();
    return;
  }
  MutexLock lock(mutex_);
  waiting_.push_back(std::move(letter));
  if (opener_ || closed_) return;
  opener_ = g_idle_source_new();
  g_source_set_priority(opener_, G_PRIORITY_DEFAULT);
  g_source_set_callback(opener_, open_waiting, this, nullptr);
  g_source_attach(opener_, g_main_context_default());
}

gboolean MainThreadMailbox::open_waiting(gpointer data) {
  QINGHE_ASSERT_MAIN_THREAD();
  auto* mailbox = static_cast<MainThreadMailbox*>(data);
  std::deque<std::unique_ptr<Letter>> letters;
  {
    MutexLock lock(mailbox->mutex_);
    // Swapping out the queue and clearing opener_ under the lock means a letter posted while this
    // batch opens gets a new source and a later batch.
    letters.swap(mailbox->waiting_);
    g_source_unref(mailbox->opener_);  // the loop keeps it until this call returns
    mailbox->opener_ = nullptr;
  }
  for (auto& letter : letters) {
    letter->open();
    letter.reset();
  }
  return G_SOURCE_REMOVE;
}

void MainThreadMailbox::close() {
  QINGHE_ASSERT_MAIN_THREAD();
  std::deque<std::unique_ptr<Letter>> letters;
  {
    MutexLock lock(mutex_);
    closed_ = true;
    letters.swap(waiting_);
    if (opener_) {
      g_source_destroy(opener_);
      g_source_unref(opener_);
      opener_ = nullptr;
    }
  }
  for (auto& letter : letters) {
    letter->discard();
    letter.reset();
  }
}

}  // namespace qinghe::shell
