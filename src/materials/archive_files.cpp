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

// Whether the open file differs from what `first` saw of it, or `copied`
// bytes are not all it held then: it was written to, truncated or touched
// while it was being copied.
Result<bool> changed_since(int file, const struct stat& first, std::int64_t copied) {
  struct stat now {};
  if (fstat(file, &now) != 0) return last_io_error();
  return now.st_size != first.st_size || now.st_mtim.tv_sec != first.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != first.st_mtim.tv_nsec || copied != static_cast<std::int64_t>(first.st_size);
}

}  // namespace

Status write_probe(std::string_view folder) {
  TRY(create_folder_all(folder));
  const std::string probe = join_path(folder, format_text("{}-{}", {kWriteProbeName, new_id()}));
  UniqueFd file(open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!file) return last_io_error();
  const Status written = write_all(file.get(), kProbeContent);
  const Status closed = file.close();
  if (!written || !closed) {
    remove_quietly(probe);
    return !written ? written : closed;
  }
  if (unlink(probe.c_str()) != 0) return last_io_error();
  return {};
}

bool is_write_probe_name(std::string_view name) {
  if (!name.starts_with(kWriteProbeName)) return false;
  const std::string_view rest = name.substr(kWriteProbeName.size());
  return rest.empty() || (rest.starts_with('-') && is_record_id(rest.substr(1)));
}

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
    if (const Result<bool> changed = changed_since(input.get(), info, copied->size); !changed) {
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
