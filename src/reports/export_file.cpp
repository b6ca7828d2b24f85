#include "reports/export_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/fs.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/write_all.h"

namespace qinghe {
namespace {

constexpr std::size_t kMaxBaseCharacters = 80;
constexpr std::size_t kKeptTitleCharacters = 60;
constexpr std::size_t kMaxNameBytes = 200;
constexpr int kLastCounter = 100;
constexpr std::string_view kTooManyNames = "同名导出文件过多，请先整理导出目录";

AppError too_many_names() { return AppError::export_failure(std::string(kTooManyNames)); }

// The longest prefix of `text` in whole characters that has at most
// `characters` characters and `bytes` bytes, without white space at its end.
std::string_view cut_title(std::string_view text, std::size_t characters, std::size_t bytes) {
  std::size_t end = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size() && count < characters; ++count) {
    next_code_point(text, i);
    if (i > bytes) break;
    end = i;
  }
  const std::string_view cut = text.substr(0, end);
  return end == text.size() ? cut : trim_end_view(cut);
}

std::string candidate_name(std::string_view title, std::string_view tail, int counter, std::string_view extension) {
  std::string suffix(tail);
  if (counter > 1) {
    suffix.push_back('-');
    suffix.append(decimal_text(counter));
  }
  suffix.push_back('.');
  suffix.append(extension);
  std::string name(title.size() + suffix.size() > kMaxNameBytes
                       ? cut_title(title, title.size(), kMaxNameBytes - suffix.size())
                       : title);
  name.append(suffix);
  return name;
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

std::vector<std::string> export_file_candidates(std::string_view title, std::string_view tail,
                                                std::string_view extension) {
  const bool too_long = count_code_points(title) + count_code_points(tail) > kMaxBaseCharacters;
  const std::string_view kept = too_long ? cut_title(title, kKeptTitleCharacters, title.size()) : title;
  std::vector<std::string> names;
  names.reserve(kLastCounter);
  for (int counter = 1; counter <= kLastCounter; ++counter)
    names.push_back(candidate_name(kept, tail, counter, extension));
  return names;
}

Result<PendingExport> PendingExport::write(const std::string& folder, std::string_view content) {
  std::string path = join_path(folder, kExportTemporary.with_id(new_id()));
  TRY(write_new_file(path, content, 0666, Flush::Yes));
  return PendingExport(folder, std::move(path));
}

PendingExport::PendingExport(PendingExport&& other) noexcept
    : folder_(std::move(other.folder_)), path_(std::exchange(other.path_, {})), published_(other.published_) {}

PendingExport::~PendingExport() {
  if (path_.empty()) return;
  unlink(path_.c_str());
  // A published name that is taken back must not come back after a crash.
  if (published_) (void)sync_folder(folder_);
}

Result<std::string> PendingExport::publish(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    const std::string target = join_path(folder_, candidate);
    if (TRY(move_without_replacing(path_, target)) == Move::Taken) continue;
    path_ = target;
    published_ = true;
    TRY(sync_folder(folder_));
    return candidate;
  }
  return too_many_names();
}

}  // namespace qinghe
