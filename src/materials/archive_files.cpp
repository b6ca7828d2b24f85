#include "materials/archive_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "materials/file_copy.h"
#include "util/fs.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/unique_fd.h"
#include "util/write_all.h"

namespace qinghe {
namespace {

constexpr std::string_view kProbeContent = "ok";

AppError last_io_error() { return AppError::io_errno(errno); }

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether the source changed since `opened` was taken of it at its open, or
// `copied` bytes are not all it held then. Size and modification time tell
// writes apart; the change time tells apart a rewrite whose modification
// time was put back (setting a time moves the change time); the device and
// inode at the path tell apart another file put in its place. Deleting the
// source moves its change time too, and leaves the open file whole: a source
// whose path names nothing any more and which lost a link meanwhile is taken
// as it was.
Result<bool> changed_since(int file, const std::string& path, const struct stat& opened, std::int64_t copied) {
  struct stat now {};
  if (fstat(file, &now) != 0) return last_io_error();
  if (now.st_size != opened.st_size || !same_time(now.st_mtim, opened.st_mtim) ||
      copied != static_cast<std::int64_t>(opened.st_size))
    return true;
  struct stat named {};
  bool path_names_nothing = false;
  if (stat(path.c_str(), &named) == 0) {
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return true;
  } else if (errno == ENOENT || errno == ENOTDIR) {
    path_names_nothing = true;
  } else {
    return last_io_error();
  }
  if (same_time(now.st_ctim, opened.st_ctim)) return false;
  return !(path_names_nothing && now.st_nlink < opened.st_nlink);
}

}  // namespace

Status write_probe(std::string_view folder) {
  TRY(create_folder_all(folder));
  const std::string probe = join_path(folder, kWriteProbe.with_id(new_id()));
  TRY(write_new_file(probe, kProbeContent, 0644, Flush::No));
  if (unlink(probe.c_str()) != 0) return last_io_error();
  return {};
}

bool is_write_probe_name(std::string_view name) { return name == kWriteProbeName || kWriteProbe.matches(name); }

Result<FileDigest> copy_file_hashed(const std::string& source, const std::string& destination, std::string_view seam,
                                    std::string_view changed_message) {
  UniqueFd input = TRY(open_regular_file(source));
  struct stat info {};
  if (fstat(input.get(), &info) != 0) return last_io_error();
  // The copy keeps the original's read and write bits, and its owner can always read and write it.
  const mode_t mode = (info.st_mode & 0666) | 0600;
  // Open for reading too: the digest reads the copy back.
  UniqueFd output(open(destination.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!output) return last_io_error();
#if defined(__linux__)
  posix_fadvise(input.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  Result<FileDigest> copied = copy_and_digest(input.get(), output.get(), seam);
  Status closed = output.close();
  if (copied && !closed) copied = closed.error();
  if (copied) {
    if (const Result<bool> changed = changed_since(input.get(), source, info, copied->size); !changed) {
      copied = changed.error();
    } else if (*changed) {
      copied = AppError::conflict(format_text(changed_message, {source}));
    }
  }
  if (!copied) remove_quietly(destination);
  return copied;
}

Status place_copy(const std::string& staged, const std::string& target, std::string_view expected_sha256) {
  if (std::rename(staged.c_str(), target.c_str()) == 0) return {};

  // Another volume: copy once more beside the target, then rename within that folder.
  const std::string temporary = join_path(parent_folder(target), kPlacementCopy.with_id(new_id()));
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
