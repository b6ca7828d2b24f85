#include "reports/export_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/fs.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/write_all.h"

namespace qinghe {
namespace {

constexpr std::size_t kMaxNameBytes = 200;
constexpr int kLastCounter = 100;
constexpr std::string_view kTooManyNames = "同名导出文件过多，请先整理导出目录";

AppError too_many_names() { return AppError::export_failure(std::string(kTooManyNames)); }

// The longest prefix of `text` in whole characters of at most `bytes` bytes,
// without trailing white space or dots, so the cut never ends the name oddly.
std::string_view cut_to_bytes(std::string_view text, std::size_t bytes) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    next_code_point(text, i);
    if (i > bytes) break;
    end = i;
  }
  std::string_view cut = text.substr(0, end);
  for (;;) {
    const std::string_view trimmed = trim_end_view(cut);
    const std::size_t dots = trimmed.find_last_not_of('.');
    const std::string_view stripped = trimmed.substr(0, dots == std::string_view::npos ? 0 : dots + 1);
    if (stripped.size() == cut.size()) return cut;
    cut = stripped;
  }
}

std::string candidate_name(std::string_view base, int counter, std::string_view extension) {
  std::string suffix;
  if (counter > 1) {
    suffix.push_back('-');
    suffix.append(decimal_text(counter));
  }
  suffix.push_back('.');
  suffix.append(extension);
  std::string name(base.size() + suffix.size() > kMaxNameBytes ? cut_to_bytes(base, kMaxNameBytes - suffix.size())
                                                               : base);
  name.append(suffix);
  return name;
}

// Whether anything exists at `path`, not following a final link.
Result<bool> entry_exists(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT) return false;
  return AppError::io_errno(errno);
}

// Creates a fresh temporary file in `folder` holding `content`, synced to disk.
Status write_temporary(const std::string& path, std::string_view content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return AppError::io_errno(errno);
  Status written = write_all(fd, content);
  if (written && fsync(fd) != 0) written = AppError::io_errno(errno);
  if (close(fd) != 0 && written) written = AppError::io_errno(errno);
  if (!written) unlink(path.c_str());
  return written;
}

enum class Move { Done, Taken };

// Moves `from` to `to` unless an entry exists at `to`. File systems without
// the no-replace rename get a hard link, which refuses an existing name as
// well, followed by removing the temporary name.
Result<Move> move_without_replacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Move::Done;
  if (errno == EEXIST) return Move::Taken;
  if (errno != EINVAL && errno != ENOSYS) return AppError::io_errno(errno);
  if (link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return Move::Taken;
    return AppError::io_errno(errno);
  }
  unlink(from.c_str());
  return Move::Done;
}

}  // namespace

std::vector<std::string> export_file_candidates(std::string_view base_name, std::string_view extension) {
  std::vector<std::string> names;
  names.reserve(kLastCounter);
  for (int counter = 1; counter <= kLastCounter; ++counter)
    names.push_back(candidate_name(base_name, counter, extension));
  return names;
}

Result<std::size_t> first_free_candidate(const std::string& folder, const std::vector<std::string>& candidates) {
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    if (!TRY(entry_exists(join_path(folder, candidates[index])))) return index;
  }
  return too_many_names();
}

Result<std::string> publish_new_file(const std::string& folder, const std::vector<std::string>& candidates,
                                     std::size_t first, std::string_view content) {
  const std::string temporary = join_path(folder, kExportTemporary.with_id(new_id()));
  TRY(write_temporary(temporary, content));
  for (std::size_t index = first; index < candidates.size(); ++index) {
    const Result<Move> moved = move_without_replacing(temporary, join_path(folder, candidates[index]));
    if (!moved) {
      unlink(temporary.c_str());
      return moved.error();
    }
    if (*moved == Move::Done) {
      TRY(sync_folder(folder));
      return candidates[index];
    }
  }
  unlink(temporary.c_str());
  return too_many_names();
}

}  // namespace qinghe
