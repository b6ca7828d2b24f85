#include "app/leftover_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/temporaries_lock.h"
#include "db/workspace_db.h"
#include "materials/archive_files.h"
#include "reports/export_file.h"
#include "util/ids.h"
#include "util/time.h"
#include "util/unique_fd.h"

namespace qinghe {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kRecordedCopiesSql = "SELECT stored_path FROM materials";

// One folder opened for the *at() calls, with its entries read once.
class Folder {
 public:
  struct Entry {
    std::string name;
    unsigned char type;  // DT_* from readdir, DT_UNKNOWN when the file system does not say
  };

  // `parent` is a folder descriptor or AT_FDCWD; a symbolic link is followed only when `follow`.
  static std::optional<Folder> open(int parent, const std::string& name, bool follow) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    UniqueFd fd(openat(parent, name.c_str(), flags));
    if (!fd) return std::nullopt;
    return Folder(std::move(fd));
  }

  int fd() const { return fd_.get(); }

  std::vector<Entry> entries() const {
    std::vector<Entry> out;
    const int copy = dup(fd_.get());
    if (copy < 0) return out;
    DIR* dir = fdopendir(copy);
    if (dir == nullptr) {
      close(copy);
      return out;
    }
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      out.push_back({std::string(name), entry->d_type});
    }
    closedir(dir);
    return out;
  }

  bool is_regular(const std::string& name) const {
    struct stat info {};
    return fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
  }

  bool is_folder(const Entry& entry) const {
    if (entry.type != DT_UNKNOWN) return entry.type == DT_DIR;
    struct stat info {};
    return fstatat(fd_.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
  }

  // Deletes a regular file (never a folder or a link's target).
  bool remove(const std::string& name) const {
    return is_regular(name) && unlinkat(fd_.get(), name.c_str(), 0) == 0;
  }

  void sync() const { fsync(fd_.get()); }

 private:
  explicit Folder(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

bool has_id_between(std::string_view name, std::string_view prefix, std::string_view suffix) {
  return name.size() == prefix.size() + 36 + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix) &&
         is_record_id(name.substr(prefix.size(), 36));
}

// Staging copies of the archive ("<id>.part") and of the relocation
// ("<id>.relocate"), and the probe every archive writes.
bool is_staging_temporary(std::string_view name) {
  return has_id_between(name, "", ".part") || has_id_between(name, "", ".relocate") || name == kWriteProbeName;
}

// The hidden copy that placing a file across volumes writes beside its target.
bool is_copy_temporary(std::string_view name) { return has_id_between(name, ".", ".part"); }

bool is_export_temporary(std::string_view name) { return has_id_between(name, kExportTemporaryPrefix, ".part"); }

// An archived copy's name: "<material id>-<safe name>".
bool is_copy_name(std::string_view name) { return name.size() > 37 && name[36] == '-' && is_record_id(name.substr(0, 36)); }

std::size_t remove_matching(const Folder& folder, bool (*matches)(std::string_view)) {
  std::size_t removed = 0;
  for (const Folder::Entry& entry : folder.entries())
    if (matches(entry.name) && folder.remove(entry.name)) ++removed;
  return removed;
}

std::optional<std::unordered_set<std::string>> recorded_copies(std::string_view root) {
  auto db = open_workspace_db(root);
  if (!db) return std::nullopt;
  auto statement = db->prepare(kRecordedCopiesSql);
  if (!statement) return std::nullopt;
  std::unordered_set<std::string> paths;
  for (;;) {
    auto row = statement->step();
    if (!row) return std::nullopt;
    if (!*row) break;
    paths.insert(std::string(statement->text_view(0)));
  }
  return paths;
}

// Where unreferenced copies go: recovery/unreferenced-<date>/<case>/, made when first needed.
class RecoveryFolder {
 public:
  RecoveryFolder(std::string_view root, std::string date)
      : recovery_(join_path(root, "recovery")), dated_("unreferenced-" + std::move(date)) {}

  // Moves `name` out of the case folder without replacing anything; false when it stays.
  bool take(const Folder& from, const std::string& case_name, const std::string& name) {
    if (!case_folder_ || case_name_ != case_name) {
      finish_case();
      case_folder_ = open_case(case_name);
      case_name_ = case_name;
    }
    if (!case_folder_) return false;
    if (renameat2(from.fd(), name.c_str(), case_folder_->fd(), name.c_str(), RENAME_NOREPLACE) != 0) return false;
    moved_from_ = &from;
    return true;
  }

  // Flushes both folders of the moves so far, so a copy is never only in neither.
  void finish_case() {
    if (moved_from_ == nullptr) return;
    case_folder_->sync();
    moved_from_->sync();
    moved_from_ = nullptr;
  }

 private:
  std::optional<Folder> open_case(const std::string& case_name) {
    if (!dated_folder_) {
      const std::string dated = join_path(recovery_, dated_);
      if (mkdir(dated.c_str(), 0777) != 0 && errno != EEXIST) return std::nullopt;
      dated_folder_ = Folder::open(AT_FDCWD, dated, true);
      if (!dated_folder_) return std::nullopt;
    }
    if (mkdirat(dated_folder_->fd(), case_name.c_str(), 0777) != 0 && errno != EEXIST) return std::nullopt;
    dated_folder_->sync();
    return Folder::open(dated_folder_->fd(), case_name, false);
  }

  std::string recovery_;
  std::string dated_;
  std::optional<Folder> dated_folder_;
  std::optional<Folder> case_folder_;
  std::string case_name_;
  const Folder* moved_from_ = nullptr;
};

}  // namespace

SweepResult sweep_leftovers(std::string_view root, std::chrono::milliseconds budget) {
  const Clock::time_point deadline = Clock::now() + budget;
  SweepResult result;
  const auto lock = TemporariesLock::try_exclusive(root);
  if (!lock) return result;
  result.swept = true;

  if (auto staging = Folder::open(AT_FDCWD, staging_dir(root), true))
    result.removed += remove_matching(*staging, is_staging_temporary);
  if (auto exports = Folder::open(AT_FDCWD, join_path(root, "exports"), true))
    result.removed += remove_matching(*exports, is_export_temporary);
  const auto attachments = Folder::open(AT_FDCWD, join_path(root, "attachments"), true);
  if (!attachments) return result;

  std::vector<std::string> case_folders;
  for (const Folder::Entry& entry : attachments->entries()) {
    if (entry.name == kWriteProbeName) {
      if (attachments->remove(entry.name)) ++result.removed;
    } else if (attachments->is_folder(entry)) {
      case_folders.push_back(entry.name);
    }
  }

  std::optional<std::unordered_set<std::string>> recorded;
  bool recorded_read = false;
  RecoveryFolder recovery(root, date_text_cn(now_instant()));
  // A different first folder at each start, so a walk cut short by the budget
  // reaches the others on later starts.
  const std::size_t count = case_folders.size();
  const std::size_t first = count == 0 ? 0 : static_cast<std::size_t>(Clock::now().time_since_epoch().count()) % count;
  std::size_t visited = 0;
  for (; visited < count && Clock::now() < deadline; ++visited) {
    const std::string& case_name = case_folders[(first + visited) % count];
    const auto folder = Folder::open(attachments->fd(), case_name, false);
    if (!folder) continue;
    for (const Folder::Entry& entry : folder->entries()) {
      if (is_copy_temporary(entry.name)) {
        if (folder->remove(entry.name)) ++result.removed;
        continue;
      }
      if (!is_copy_name(entry.name)) continue;
      if (!recorded_read) {
        recorded = recorded_copies(root);
        recorded_read = true;
      }
      if (!recorded) continue;  // without the rows nothing can be called unreferenced
      const std::string stored_path = "attachments/" + case_name + "/" + entry.name;
      if (recorded->contains(stored_path) || !folder->is_regular(entry.name)) continue;
      if (recovery.take(*folder, case_name, entry.name)) ++result.moved;
    }
    recovery.finish_case();
  }
  result.finished = visited == count;
  return result;
}

}  // namespace qinghe
