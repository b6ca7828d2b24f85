/*
 * Writes whole buffers and creates small files whole, turning each failure into an Io error.
 */
#include "util/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/fs.h"
#include "util/unique_fd.h"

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

Status write_new_file(const std::string& path, std::string_view bytes, mode_t mode, Flush flush) {
  UniqueFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!file) return AppError::io_errno(errno);
  Status written = write_all(file.get(), bytes);
  // fsync runs only after a full write, so the first failure stays the one reported.
  if (written && flush == Flush::Yes && fsync(file.get()) != 0) written = AppError::io_errno(errno);
  const Status closed = file.close();
  // A close failure replaces success but never an earlier error.
  if (written && !closed) written = closed;
  // O_EXCL means the file was created here, so removing it touches nothing that existed before.
  if (!written) remove_quietly(path);
  return written;
}

}  // namespace qinghe
