/*
 * Runs posted jobs one at a time, in the order they were posted, on one background thread. post
 * appends to a queue under the mutex and wakes the thread. finish sets finishing_, lets the thread
 * run what is still queued, and joins it.
 */
#include "shell/command_worker.h"

namespace qinghe::shell {

CommandWorker::CommandWorker() : thread_([this] { run(); }) {}

CommandWorker::~CommandWorker() { finish(); }

void CommandWorker::post(Job job) {
  {
    MutexLock lock(mutex_);
    if (!finishing_) {
      jobs_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  // Once finish has begun, the job runs at once on the posting thread, so it is never lost and
  // still answers its caller.
  job();
}

void CommandWorker::finish() {
  {
    MutexLock lock(mutex_);
    finishing_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

void CommandWorker::run() {
  for (;;) {
    Job job;
    {
      MutexLock lock(mutex_);
      while (!finishing_ && jobs_.empty()) wake_.wait(mutex_);
      // Jobs queued before finish still run; the thread returns only when finishing and the queue
      // is empty.
      if (jobs_.empty()) return;  // finishing, and nothing left
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The job runs outside the lock, so other threads can post while it runs.
    job();
  }
}

}  // namespace qinghe::shell
