#include "util/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/pseudo_files.h"

namespace qinghe {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

Status UniqueFd::close() {
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close() fails, so it is never retried.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return std::unexpected(AppError::io_errno(errno));
  return {};
}

Result<UniqueFd> open_regular_file(const std::string& path) {
  // A NUL byte would cut the path short and open another file.
  if (path.find('\0') != std::string::npos) return std::unexpected(AppError::io_errno(ENOENT));
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file) return std::unexpected(AppError::io_errno(errno));
  struct stat info {};
  if (fstat(file.get(), &info) != 0) return std::unexpected(AppError::io_errno(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected(AppError::io(IoFailure{EINVAL, "不是普通文件：" + path}));
  if (on_pseudo_file_system(file.get())) return std::unexpected(pseudo_file_refused(path));
  // Back to blocking reads: O_NONBLOCK only guarded the open itself.
  const int flags = fcntl(file.get(), F_GETFL);
  if (flags < 0 || fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return std::unexpected(AppError::io_errno(errno));
  return file;
}

}  // namespace qinghe
