/*
 * Opens the lock file, creating recovery and the file on first use, and takes flock on it either
 * shared and waiting, or exclusive and not waiting.
 */
#include "app/temporaries_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "app/workspace_setup.h"
#include "db/workspace_db.h"

namespace qinghe {
namespace {

Result<UniqueFd> open_lock_file(std::string_view root) {
  const std::string folder = join_path(root, "recovery");
  TRY(create_folder_all(folder));
  const std::string path = join_path(folder, kTemporariesLockName);
  // O_NOFOLLOW refuses a symbolic link at the lock's name. O_CLOEXEC keeps the descriptor, and
  // with it the lock, out of programs this process runs.
  UniqueFd file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!file) return std::unexpected(AppError::io_errno(errno));
  return file;
}

}  // namespace

Result<TemporariesLock> TemporariesLock::share(std::string_view root) {
  UniqueFd file = TRY(open_lock_file(root));
  // Only EINTR, a signal cutting the wait short, is retried.
  while (flock(file.get(), LOCK_SH) != 0) {
    if (errno != EINTR) return std::unexpected(AppError::io_errno(errno));
  }
  return TemporariesLock(std::move(file));
}

std::optional<TemporariesLock> TemporariesLock::try_exclusive(std::string_view root) {
  auto file = open_lock_file(root);
  if (!file) return std::nullopt;
  while (flock(file->get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return TemporariesLock(std::move(*file));
}

}  // namespace qinghe
