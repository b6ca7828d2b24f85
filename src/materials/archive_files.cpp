#include "materials/archive_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/workspace_setup.h"
#include "db/workspace_db.h"
#include "materials/file_copy.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/unique_fd.h"

namespace qinghe {
namespace {

constexpr std::string_view kProbeContent = "ok";

AppError last_io_error() { return AppError::io_errno(errno); }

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
  Result<FileDigest> copied = copy_and_digest(input.get(), output.get(), seam);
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
