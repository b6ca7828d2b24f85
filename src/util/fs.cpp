/*
 * Thin POSIX helpers over paths given as text. Each system failure becomes Io from errno right
 * after the failing call, before any other call can change errno.
 */
#include "util/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/unique_fd.h"

namespace qinghe {

std::string join_path(std::string_view root, std::string_view name) {
  std::string path(root);
  // "/data/" and "/data" both give "/data/name"; an empty root gives "/name".
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

std::string parent_folder(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  // "a/b.txt" gives "a", "/b.txt" gives "/", and "b.txt" gives ".".
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

Status create_folder_all(std::string_view path) {
  std::string current(path);
  struct stat existing {};
  if (stat(current.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return {};
  // Walk from the first missing ancestor down, creating each level.
  std::size_t from = 0;
  while (from <= current.size()) {
    std::size_t slash = current.find('/', from);
    if (slash == std::string::npos) slash = current.size();
    // Position 0 is the root of an absolute path, which is never created. EEXIST is accepted for
    // every prefix, whatever it is, and the final stat settles the outcome.
    if (slash > 0) {
      const std::string prefix = current.substr(0, slash);
      if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return AppError::io_errno(errno);
    }
    from = slash + 1;
  }
  struct stat info {};
  if (stat(current.c_str(), &info) != 0) return AppError::io_errno(errno);
  // Something other than a folder at the path is reported as EEXIST.
  if (!S_ISDIR(info.st_mode)) return AppError::io_errno(EEXIST);
  return {};
}

bool is_regular_file(const std::string& path) {
  // A NUL byte would cut the path short and name another file.
  if (path.find('\0') != std::string::npos) return false;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Status sync_folder(const std::string& folder) {
  UniqueFd directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return AppError::io_errno(errno);
  if (fsync(directory.get()) != 0 && errno != EINVAL) return AppError::io_errno(errno);
  // The close result is returned, so a failing close is reported too.
  return directory.close();
}

void remove_quietly(const std::string& path) { unlink(path.c_str()); }

}  // namespace qinghe
