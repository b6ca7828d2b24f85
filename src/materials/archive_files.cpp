#include "materials/archive_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "materials/test_seams.h"
#include "util/fs.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/unique_fd.h"

namespace qinghe {
namespace {

constexpr std::string_view kProbeContent = "ok";
// Blocks small enough to stay in the CPU cache between write() and the digest.
constexpr std::size_t kCopyBlockSize = 128 * 1024;
// How much written data may wait before the disk is asked to start on it, so
// the final fsync() finds little left to do.
constexpr std::int64_t kWritebackStep = 8 * 1024 * 1024;

AppError last_io_error() { return AppError::io_errno(errno); }

Status write_all(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return last_io_error();
    if (written == 0) return AppError::io_errno(EIO);  // never loop on a write that takes nothing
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

// The copy proper; the caller removes `destination` when this fails.
Result<FileDigest> copy_into(int source, int destination, std::string_view seam) {
  Sha256 sha = TRY(Sha256::start());
  std::vector<unsigned char> block(kCopyBlockSize);
  std::int64_t size = 0;
  std::int64_t writeback_from = 0;
  for (;;) {
    const ssize_t got = read(source, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return last_io_error();
    if (got == 0) break;
    TRY(write_all(destination, block.data(), static_cast<std::size_t>(got)));
    sha.update(block.data(), static_cast<std::size_t>(got));
    const bool first_block = size == 0;
    size += got;
    if (size - writeback_from >= kWritebackStep) {
      start_writeback(destination, writeback_from, size);
      writeback_from = size;
    }
    if (first_block) test_seam(seam);
  }
  if (fsync(destination) != 0) return last_io_error();
  return FileDigest{sha.hex_digest(), size};
}

}  // namespace

Status write_probe(std::string_view folder) {
  TRY(create_folder_all(folder));
  const std::string probe = join_path(folder, kWriteProbeName);
  UniqueFd file(open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!file) return last_io_error();
  const Status written = write_all(file.get(), reinterpret_cast<const unsigned char*>(kProbeContent.data()),
                                   kProbeContent.size());
  const Status closed = file.close();
  if (!written || !closed) {
    remove_quietly(probe);
    return !written ? written : closed;
  }
  if (unlink(probe.c_str()) != 0) return last_io_error();
  return {};
}

Result<FileDigest> copy_file_hashed(const std::string& source, const std::string& destination,
                                    std::string_view seam) {
  UniqueFd input = TRY(open_regular_file(source));
  struct stat info {};
  if (fstat(input.get(), &info) != 0) return last_io_error();
  // The copy keeps the original's read and write bits, and its owner can always read and write it.
  const mode_t mode = (info.st_mode & 0666) | 0600;
  UniqueFd output(open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!output) return last_io_error();
#if defined(__linux__)
  posix_fadvise(input.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  Result<FileDigest> copied = copy_into(input.get(), output.get(), seam);
  Status closed = output.close();
  if (copied && !closed) copied = closed.error();
  if (!copied) remove_quietly(destination);
  return copied;
}

Status place_copy(const std::string& staged, const std::string& target, std::string_view expected_sha256) {
  if (std::rename(staged.c_str(), target.c_str()) == 0) return {};

  // Another volume: copy once more beside the target, then rename within that folder.
  const std::string temporary = join_path(parent_folder(target), format_text(".{}.part", {new_id()}));
  const FileDigest copied = TRY(copy_file_hashed(staged, temporary, "place.copy-started"));
  if (!same_digest(copied.sha256, expected_sha256)) {
    remove_quietly(temporary);
    return AppError::io(IoFailure{EIO, "复制后的文件与暂存副本的 SHA-256 不一致"});
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const AppError error = last_io_error();
    remove_quietly(temporary);
    return error;
  }
  remove_quietly(staged);
  return {};
}

}  // namespace qinghe
