#pragma once
// The shell's managed-state store. It holds one value, the WorkspaceState,
// registered once by the setup hook (main thread) and read by every command
// afterwards (command worker). Any thread.

#include <optional>

#include "commands/workspace_state.h"
#include "shell/mutex.h"

namespace qinghe::shell {

class ManagedState {
 public:
  // The first registration wins; a second one is refused (false), so the
  // root never changes while the program runs.
  bool manage(WorkspaceState state) {
    MutexLock lock(mutex_);
    if (workspace_) return false;
    workspace_ = std::move(state);
    return true;
  }

  // Null until the setup hook registered the state. The value never moves
  // once set, so the pointer stays valid for the whole run.
  const WorkspaceState* workspace() const {
    MutexLock lock(mutex_);
    return workspace_ ? &*workspace_ : nullptr;
  }

 private:
  mutable Mutex mutex_;
  std::optional<WorkspaceState> workspace_ QINGHE_GUARDED_BY(mutex_);
};

}  // namespace qinghe::shell
