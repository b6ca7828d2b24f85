#include "db/index_in_memory.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace qinghe {
namespace {

constexpr std::string_view kIndexSuffix = "-shm";
constexpr const char* kMemoryFolder = "/dev/shm";

// The bytes of the index file SQLite locks to write (120), checkpoint (121)
// and rebuild the index (122): a shared lock on them keeps every other
// program's connection from doing any of the three.
constexpr off_t kFirstGuardedByte = 120;
constexpr off_t kGuardedBytes = 3;

using OpenCall = int (*)(const char*, int, int);
using UnlinkCall = int (*)(const char*);
using CloseCall = int (*)(int);

OpenCall next_open = nullptr;
UnlinkCall next_unlink = nullptr;
CloseCall next_close = nullptr;

bool on_file_system(const char* path, std::int64_t magic) {
  struct statfs file_system {};
  return statfs(path, &file_system) == 0 && static_cast<std::int64_t>(file_system.f_type) == magic;
}

struct MemoryPlace {
  std::string path;          // the index in /dev/shm
  struct stat database {};   // the database file
};

// The memory place of the database at `database_path`: where the database is
// a regular file on btrfs and indexes can be kept in memory.
std::optional<MemoryPlace> memory_place_of(const std::string& database_path) {
  MemoryPlace place;
  if (stat(database_path.c_str(), &place.database) != 0 || !S_ISREG(place.database.st_mode)) return std::nullopt;
  if (!on_file_system(database_path.c_str(), BTRFS_SUPER_MAGIC) || !btrfs_indexes_kept_in_memory())
    return std::nullopt;
  char name[96];
  std::snprintf(name, sizeof name, "%s/qinghe-%" PRIxMAX "-%" PRIxMAX ".db-shm", kMemoryFolder,
                static_cast<std::uintmax_t>(place.database.st_dev), static_cast<std::uintmax_t>(place.database.st_ino));
  place.path = name;
  return place;
}

// The memory place for an index file name, where the name is one.
std::optional<MemoryPlace> memory_place_of_index(const char* index_path) {
  const std::string_view index(index_path == nullptr ? "" : index_path);
  if (!index.ends_with(kIndexSuffix)) return std::nullopt;
  return memory_place_of(std::string(index.substr(0, index.size() - kIndexSuffix.size())));
}

// Each memory index this process opened, with the descriptor of the file
// beside the database that holds the guard lock for it.
std::mutex guards_mutex;
std::vector<std::pair<int, int>> guards;  // (memory index, guard)

// Opens the index file beside the database (made empty where missing, with
// the database's permissions and owner) and takes the shared guard lock.
// -1 with errno set where either fails; EBUSY where another program holds a
// conflicting lock (it is writing, checkpointing or rebuilding its index).
int open_guard(const char* index_path, int flags, const struct stat& database) {
  const bool read_only = (flags & O_ACCMODE) == O_RDONLY;
  const int fd = next_open(index_path, (read_only ? O_RDONLY : O_RDWR | O_CREAT) | O_NOFOLLOW | O_CLOEXEC,
                           static_cast<int>(database.st_mode & 0777));
  if (fd < 0) return -1;
  struct stat guard {};
  if (!read_only && fstat(fd, &guard) == 0 && guard.st_size == 0) {
    if ((guard.st_mode & 0777) != (database.st_mode & 0777)) fchmod(fd, database.st_mode & 0777);
    if (geteuid() == 0 && guard.st_uid != database.st_uid)
      std::ignore = fchown(fd, database.st_uid, database.st_gid);
  }
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kFirstGuardedByte;
  lock.l_len = kGuardedBytes;
  int locked = 0;
  do {
    locked = fcntl(fd, F_SETLK, &lock);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error_number = (errno == EAGAIN || errno == EACCES) ? EBUSY : errno;
    next_close(fd);
    errno = error_number;
    return -1;
  }
  return fd;
}

int redirecting_open(const char* path, int flags, int mode) {
  const std::optional<MemoryPlace> place = memory_place_of_index(path);
  if (!place) return next_open(path, flags, mode);
  const int guard = open_guard(path, flags, place->database);
  if (guard < 0) return -1;
  const int fd = next_open(place->path.c_str(), flags | O_NOFOLLOW, mode);
  struct stat index {};
  int error_number = errno;
  if (fd >= 0 && (fstat(fd, &index) != 0 || !S_ISREG(index.st_mode) ||
                  (index.st_uid != geteuid() && index.st_uid != place->database.st_uid))) {
    // Not ours to trust: another user made it.
    next_close(fd);
    error_number = EACCES;
  } else if (fd >= 0) {
    const std::lock_guard lock(guards_mutex);
    guards.emplace_back(fd, guard);
    return fd;
  }
  next_close(guard);
  errno = error_number;
  return -1;
}

int redirecting_unlink(const char* path) {
  const std::optional<MemoryPlace> place = memory_place_of_index(path);
  if (!place) return next_unlink(path);
  // The engine removes the index only as the last process using it: the
  // empty file beside the database goes too.
  const int result = next_unlink(place->path.c_str());
  const int error_number = errno;
  next_unlink(path);
  errno = error_number;
  return result;
}

int releasing_close(int fd) {
  int guard = -1;
  {
    const std::lock_guard lock(guards_mutex);
    for (auto entry = guards.begin(); entry != guards.end(); ++entry) {
      if (entry->first != fd) continue;
      guard = entry->second;
      guards.erase(entry);
      break;
    }
  }
  const int result = next_close(fd);
  if (guard >= 0) {
    const int error_number = errno;
    next_close(guard);
    errno = error_number;
  }
  return result;
}

}  // namespace

void keep_btrfs_indexes_in_memory(sqlite3_vfs* unix_vfs) {
  if (unix_vfs == nullptr || unix_vfs->iVersion < 3 || unix_vfs->xGetSystemCall == nullptr) return;
  const auto open_call = reinterpret_cast<OpenCall>(unix_vfs->xGetSystemCall(unix_vfs, "open"));
  const auto unlink_call = reinterpret_cast<UnlinkCall>(unix_vfs->xGetSystemCall(unix_vfs, "unlink"));
  const auto close_call = reinterpret_cast<CloseCall>(unix_vfs->xGetSystemCall(unix_vfs, "close"));
  if (open_call == nullptr || unlink_call == nullptr || close_call == nullptr) return;
  next_open = open_call;
  next_unlink = unlink_call;
  next_close = close_call;
  unix_vfs->xSetSystemCall(unix_vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(redirecting_open));
  unix_vfs->xSetSystemCall(unix_vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(redirecting_unlink));
  unix_vfs->xSetSystemCall(unix_vfs, "close", reinterpret_cast<sqlite3_syscall_ptr>(releasing_close));
}

bool btrfs_indexes_kept_in_memory() { return next_open != nullptr && on_file_system(kMemoryFolder, TMPFS_MAGIC); }

}  // namespace qinghe
