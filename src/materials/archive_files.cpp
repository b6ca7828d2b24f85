#include "materials/archive_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/workspace_setup.h"
#include "db/workspace_db.h"
#include "materials/test_seams.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/unique_fd.h"

namespace qinghe {
namespace {

constexpr std::string_view kProbeContent = "ok";
// The read-and-write road moves blocks of this size, and the digest reads the
// copy back in blocks of it: small enough to stay in the CPU cache.
constexpr std::size_t kCopyBlockSize = 128 * 1024;

AppError last_io_error() { return AppError::io_errno(errno); }

Status write_all(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(last_io_error());
    if (written == 0) return std::unexpected(AppError::io_errno(EIO));  // never loop on a write that takes nothing
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

// Starts writeback of [from, to) without waiting for it.
void start_writeback(int fd, std::int64_t from, std::int64_t to) {
#if defined(__linux__)
  sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd, (void)from, (void)to;
#endif
}

// Errors by which the kernel's copy says that it cannot copy between these
// two files at all: no such call (an old kernel, a sandbox that forbids it),
// file systems that do not support it or differ, files it does not take. The
// copy then goes on by read and write from where it stands.
bool kernel_copy_unsupported(int error) {
  return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == EPERM;
}

// One call of the kernel's copy from both files' offsets onward (the
// offsets move on by what it copied): the bytes copied, or 0 when the
// kernel copy goes no further, be it the end of the source as the kernel sees
// it or no support for these files. A test may stand in for the call.
Result<std::int64_t> copy_chunk_in_kernel(int source, int destination) {
  for (;;) {
    ssize_t copied = -1;
    if (const std::optional<int> failure = test_seam_failure("copy.kernel-copy")) {
      errno = *failure;
      copied = *failure == 0 ? 0 : -1;
    } else {
#if defined(__linux__)
      copied = copy_file_range(source, nullptr, destination, nullptr, kCopyChunkSize, 0);
#else
      errno = ENOSYS;
#endif
    }
    if (copied >= 0) return copied;
    if (errno == EINTR) continue;
    if (kernel_copy_unsupported(errno)) return 0;
    return std::unexpected(last_io_error());
  }
}

// One block by read and write: the bytes copied, 0 at the end of the source.
Result<std::int64_t> copy_block(int source, int destination, std::vector<unsigned char>& block) {
  for (;;) {
    const ssize_t got = read(source, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(last_io_error());
    TRY(write_all(destination, block.data(), static_cast<std::size_t>(got)));
    return got;
  }
}

// Feeds [from, to) of the copy, read back from the file, into the digest. The
// pages were just written through this kernel, so they come from its page
// cache, and they are what the file holds, whichever road put them there.
Status digest_copy(int destination, Sha256& sha, std::int64_t from, std::int64_t to,
                   std::vector<unsigned char>& block) {
  while (from < to) {
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(to - from, block.size()));
    const ssize_t got = pread(destination, block.data(), wanted, from);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(last_io_error());
    if (got == 0) return std::unexpected(AppError::io_errno(EIO));  // the copy shrank under our hands
    sha.update(block.data(), static_cast<std::size_t>(got));
    from += got;
  }
  return {};
}

// The copy proper; the caller removes `destination` when this fails. The
// kernel copies chunk after chunk (no trip of the bytes through this
// process); where it cannot, or once it says the source has ended, read()
// takes over, and its 0 alone ends the copy: some file systems answer the
// kernel copy with 0 for files that do hold bytes. Each piece copied is set
// to the disk at once and then digested from the copy itself, so digest and
// size describe exactly the bytes the copy holds, whatever the source does
// meanwhile.
Result<FileDigest> copy_into(int source, int destination, std::string_view seam) {
  Sha256 sha = TRY(Sha256::start());
  std::vector<unsigned char> block(kCopyBlockSize);
  std::int64_t size = 0;
  std::int64_t writeback_from = 0;
  bool kernel_copy = true;
  for (;;) {
    std::int64_t copied = 0;
    if (kernel_copy) {
      copied = TRY(copy_chunk_in_kernel(source, destination));
      kernel_copy = copied > 0;
    }
    if (!kernel_copy) {
      copied = TRY(copy_block(source, destination, block));
      if (copied == 0) break;
    }
    const std::int64_t start = size;
    size += copied;
    if (size - writeback_from >= static_cast<std::int64_t>(kCopyChunkSize)) {
      start_writeback(destination, writeback_from, size);
      writeback_from = size;
    }
    if (start == 0) test_seam(seam);
    TRY(digest_copy(destination, sha, start, size, block));
  }
  if (fsync(destination) != 0) return std::unexpected(last_io_error());
  return FileDigest{sha.hex_digest(), size};
}

}  // namespace

std::string staging_dir(std::string_view root) { return join_path(join_path(root, "recovery"), "staging"); }

Status write_probe(std::string_view folder) {
  TRY(create_folder_all(folder));
  const std::string probe = join_path(folder, kWriteProbeName);
  UniqueFd file(open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!file) return std::unexpected(last_io_error());
  const Status written = write_all(file.get(), reinterpret_cast<const unsigned char*>(kProbeContent.data()),
                                   kProbeContent.size());
  const Status closed = file.close();
  if (!written || !closed) {
    remove_quietly(probe);
    return !written ? written : closed;
  }
  if (unlink(probe.c_str()) != 0) return std::unexpected(last_io_error());
  return {};
}

bool is_regular_file(const std::string& path) {
  // A NUL byte would cut the path short and name another file.
  if (path.find('\0') != std::string::npos) return false;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string parent_folder(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

Result<FileDigest> copy_file_hashed(const std::string& source, const std::string& destination,
                                    std::string_view seam) {
  UniqueFd input = TRY(open_regular_file(source));
  struct stat info {};
  if (fstat(input.get(), &info) != 0) return std::unexpected(last_io_error());
  // The copy keeps the original's read and write bits, and its owner can always read and write it.
  const mode_t mode = (info.st_mode & 0666) | 0600;
  // Open for reading too: the digest reads the copy back.
  UniqueFd output(open(destination.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!output) return std::unexpected(last_io_error());
#if defined(__linux__)
  posix_fadvise(input.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  Result<FileDigest> copied = copy_into(input.get(), output.get(), seam);
  Status closed = output.close();
  if (copied && !closed) copied = std::unexpected(closed.error());
  if (!copied) remove_quietly(destination);
  return copied;
}

Status sync_folder(const std::string& folder) {
  UniqueFd directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return std::unexpected(last_io_error());
  if (fsync(directory.get()) != 0) return std::unexpected(last_io_error());
  return directory.close();
}

Status place_copy(const std::string& staged, const std::string& target, std::string_view expected_sha256) {
  if (std::rename(staged.c_str(), target.c_str()) == 0) return {};

  // Another volume: copy once more beside the target, then rename within that folder.
  const std::string temporary = join_path(parent_folder(target), fill(".{}.part", {new_id()}));
  const FileDigest copied = TRY(copy_file_hashed(staged, temporary, "place.copy-started"));
  if (!same_digest(copied.sha256, expected_sha256)) {
    remove_quietly(temporary);
    return std::unexpected(AppError::io(IoFailure{EIO, "复制后的文件与暂存副本的 SHA-256 不一致"}));
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const AppError error = last_io_error();
    remove_quietly(temporary);
    return std::unexpected(error);
  }
  remove_quietly(staged);
  return {};
}

void remove_quietly(const std::string& path) { unlink(path.c_str()); }

}  // namespace qinghe
