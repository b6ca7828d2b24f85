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

#include "db/workspace_db.h"
#include "materials/archive_files.h"
#include "materials/material_archive.h"
#include "materials/material_relocate.h"
#include "materials/placement_record.h"
#include "reports/export_file.h"
#include "util/fs.h"
#include "util/temporaries_lock.h"
#include "util/time.h"
#include "util/unique_fd.h"
#include "util/workspace_layout.h"

namespace qinghe {
namespace {

constexpr std::string_view kRecordedCopySql = "SELECT 1 FROM materials WHERE stored_path = ?1";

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
    rewinddir(dir);  // the copy shares the position of every earlier read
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
  bool remove(const std::string& name) const { return is_regular(name) && unlinkat(fd_.get(), name.c_str(), 0) == 0; }

  void sync() const { fsync(fd_.get()); }

 private:
  explicit Folder(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

// Staging copies of the archive and of the relocation, and the probe every archive writes.
bool is_staging_temporary(std::string_view name) {
  return kArchiveStagingCopy.matches(name) || kRelocationStagingCopy.matches(name) || is_write_probe_name(name);
}

// The hidden copy that placing a file across volumes writes beside its target.
bool is_copy_temporary(std::string_view name) { return kPlacementCopy.matches(name); }

bool is_export_temporary(std::string_view name) { return kExportTemporary.matches(name); }

std::size_t remove_matching(const Folder& folder, bool (*matches)(std::string_view)) {
  std::size_t removed = 0;
  for (const Folder::Entry& entry : folder.entries())
    if (matches(entry.name) && folder.remove(entry.name)) ++removed;
  return removed;
}

// Whether a material row names the stored path; none when the database cannot say.
class RecordedCopies {
 public:
  explicit RecordedCopies(std::string_view root) : root_(root) {}

  std::optional<bool> contains(const std::string& stored_path) {
    if (!statement_) {
      auto db = open_workspace_db(root_);
      if (!db) return std::nullopt;
      db_.emplace(std::move(*db));
      auto statement = db_->prepare(kRecordedCopySql);
      if (!statement) return std::nullopt;
      statement_.emplace(std::move(*statement));
    }
    statement_->reset();
    statement_->bind(1, stored_path);
    auto row = statement_->step();
    if (!row) return std::nullopt;
    return *row;
  }

 private:
  std::string root_;
  std::optional<Connection> db_;
  std::optional<Statement> statement_;  // declared after db_: finalized before the close
};

// Where unreferenced copies go: <dated>/<case>/ (WorkspaceLayout::unreferenced),
// made when first needed.
class RecoveryFolder {
 public:
  explicit RecoveryFolder(std::string dated) : dated_(std::move(dated)) {}

  // Moves `name` out of the case folder without replacing anything, and
  // flushes both folders; false when it stays.
  bool take(const Folder& from, const std::string& case_name, const std::string& name) {
    const auto to = case_folder(case_name);
    if (!to) return false;
    if (renameat2(from.fd(), name.c_str(), to->fd(), name.c_str(), RENAME_NOREPLACE) != 0) return false;
    to->sync();
    from.sync();
    return true;
  }

 private:
  std::optional<Folder> case_folder(const std::string& case_name) {
    if (!dated_folder_) {
      if (mkdir(dated_.c_str(), 0777) != 0 && errno != EEXIST) return std::nullopt;
      dated_folder_ = Folder::open(AT_FDCWD, dated_, true);
      if (!dated_folder_) return std::nullopt;
    }
    if (mkdirat(dated_folder_->fd(), case_name.c_str(), 0777) != 0 && errno != EEXIST) return std::nullopt;
    dated_folder_->sync();
    return Folder::open(dated_folder_->fd(), case_name, false);
  }

  std::string dated_;
  std::optional<Folder> dated_folder_;
};

struct Placement {
  std::string case_name;  // the folder under attachments
  std::string name;       // the copy's name in it
};

Placement split_placement(const std::string& stored_path) {
  // A placement note holds attachment paths only (placement_record.h).
  const std::string_view rest = std::string_view(stored_path).substr(kAttachmentsFolderName.size() + 1);
  const std::size_t slash = rest.find('/');
  return {std::string(rest.substr(0, slash)), std::string(rest.substr(slash + 1))};
}

// Puts away what the paths of one placement note hold; true when nothing is
// left to do for it.
bool put_away(const Folder& attachments, const std::vector<std::string>& stored_paths, RecordedCopies& recorded,
              RecoveryFolder& recovery, SweepResult& result) {
  bool done = true;
  std::unordered_set<std::string> cleared_folders;
  for (const std::string& stored_path : stored_paths) {
    const Placement placement = split_placement(stored_path);
    const auto folder = Folder::open(attachments.fd(), placement.case_name, false);
    if (!folder) continue;  // never made: nothing was moved there
    if (cleared_folders.insert(placement.case_name).second)
      result.removed += remove_matching(*folder, is_copy_temporary);
    if (!folder->is_regular(placement.name)) continue;  // never moved, or already gone
    const std::optional<bool> named = recorded.contains(stored_path);
    if (!named) {
      done = false;
    } else if (!*named) {
      if (recovery.take(*folder, placement.case_name, placement.name))
        ++result.moved;
      else
        done = false;
    }
  }
  return done;
}

}  // namespace

SweepResult sweep_leftovers(std::string_view root) {
  SweepResult result;
  const auto lock = TemporariesLock::try_exclusive(root);
  if (!lock) return result;
  result.swept = true;

  const WorkspaceLayout layout(root);
  const auto attachments = Folder::open(AT_FDCWD, layout.attachments, true);
  if (const auto staging = Folder::open(AT_FDCWD, layout.staging, true)) {
    RecordedCopies recorded(root);
    RecoveryFolder recovery(layout.unreferenced(date_text_cn(now_instant())));
    for (const Folder::Entry& entry : staging->entries()) {
      if (!kPlacementRecordName.matches(entry.name) || !attachments) continue;
      const auto stored_paths = read_placement_record(staging->fd(), entry.name);
      if (stored_paths && put_away(*attachments, *stored_paths, recorded, recovery, result))
        unlinkat(staging->fd(), entry.name.c_str(), 0);
    }
    result.removed += remove_matching(*staging, is_staging_temporary);
  }
  if (const auto exports = Folder::open(AT_FDCWD, layout.exports, true))
    result.removed += remove_matching(*exports, is_export_temporary);
  if (attachments) result.removed += remove_matching(*attachments, is_write_probe_name);
  return result;
}

}  // namespace qinghe
