#pragma once
// The one thread that runs the page's commands, so the window keeps painting
// and taking input while a long command (a large archive) runs. Jobs run one
// at a time in the order they were posted, which keeps the order in which the
// page's calls are answered. finish() — and the destructor — let every job
// already posted run to its end before the thread is joined: a command is
// never cut off by closing the window.

#include <deque>
#include <functional>
#include <thread>

#include "shell/mutex.h"

namespace qinghe::shell {

class CommandWorker {
 public:
  using Job = std::function<void()>;

  CommandWorker();
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Any thread (the bridge posts on the main thread). Queues `job`; after
  // finish() a job is run at once on the caller's thread.
  void post(Job job);
  // The owner's thread (the main thread), never from a job: runs what is
  // queued, then joins the thread. Idempotent.
  void finish();

 private:
  // The worker thread.
  void run();

  Mutex mutex_;
  ConditionVariable wake_;
  std::deque<Job> jobs_ QINGHE_GUARDED_BY(mutex_);
  bool finishing_ QINGHE_GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace qinghe::shell
