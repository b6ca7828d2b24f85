#pragma once
// Keeps the start-up sweep away from another process's work in progress.
//
// Every command that leaves temporaries or not yet recorded copies in the
// workspace while it runs (archive, relocation, export) holds this lock
// shared from before its first temporary until it ends; the sweep takes it
// exclusively and, when another process holds it, skips that start's sweep
// instead of waiting. The lock is flock() on `recovery/.qinghe-temporaries.lock`:
// the system drops it when its process ends, however it ends, so the
// leftovers of a killed process are free to be swept while a live process's
// files never are, whatever their age.

#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"
#include "util/unique_fd.h"

namespace qinghe {

inline constexpr std::string_view kTemporariesLockName = ".qinghe-temporaries.lock";

class TemporariesLock {
 public:
  // Shared; waits while a sweep runs (it is bounded in time). Io when the
  // lock file cannot be opened or locked.
  static Result<TemporariesLock> share(std::string_view root);
  // Exclusive, without waiting; none when another process holds the lock or
  // the lock file cannot be opened.
  static std::optional<TemporariesLock> try_exclusive(std::string_view root);

 private:
  explicit TemporariesLock(UniqueFd file) : file_(std::move(file)) {}
  UniqueFd file_;  // closing it releases the lock
};

}  // namespace qinghe
