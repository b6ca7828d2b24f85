#pragma once
// The shell's mutex, the scoped lock that holds it and a condition variable
// that waits on it, marked for clang's thread-safety analysis (see
// thread_annotations.h): with them a QINGHE_GUARDED_BY mark is checked.
// libstdc++'s std::mutex and its locks carry no marks, so the analysis cannot
// see them take a mutex.

#include <condition_variable>
#include <mutex>

#include "shell/thread_annotations.h"

namespace qinghe::shell {

class QINGHE_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() QINGHE_ACQUIRE() { mutex_.lock(); }
  void unlock() QINGHE_RELEASE() { mutex_.unlock(); }

 private:
  friend class ConditionVariable;
  std::mutex mutex_;
};

// Holds `mutex` from its construction to the end of its scope.
class QINGHE_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) QINGHE_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() QINGHE_RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

class ConditionVariable {
 public:
  // Releases `mutex` while it sleeps and holds it again before it returns.
  // It may also return without a notify: the caller waits in a loop on its
  // condition.
  void wait(Mutex& mutex) QINGHE_REQUIRES(mutex) {
    std::unique_lock held(mutex.mutex_, std::adopt_lock);
    changed_.wait(held);
    held.release();  // the caller's lock still holds the mutex
  }
  void notify_one() { changed_.notify_one(); }

 private:
  std::condition_variable changed_;
};

}  // namespace qinghe::shell
