#include "util/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace qinghe {

Status write_all(int fd, const void* data, std::size_t size) {
  const auto* next = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return AppError::io_errno(errno);
    if (written == 0) return AppError::io_errno(EIO);
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

}  // namespace qinghe
