#pragma once
// An owned file descriptor, closed when it goes out of scope, and the one way
// the archive opens a file it is about to read.

#include <string>
#include <utility>

#include "util/result.h"

namespace qinghe {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now and reports the failure that close() can carry (a late write error).
  Status close();

 private:
  int fd_ = -1;
};

// Opens `path` read-only (close-on-exec) and confirms through the open
// descriptor that it is a regular file. The open never blocks, so a path that
// was swapped for a FIFO or a device after an earlier check is refused instead
// of hanging the command. A file on a pseudo file system (/proc, /sys, …) is
// refused with Validation (pseudo_file_refused); Io for every other failure,
// the system's text for open.
Result<UniqueFd> open_regular_file(const std::string& path);

}  // namespace qinghe
