/*
 * Holds a folder tree in memory and puts it back on disk, using a fixed modification stamp to spot
 * changes without reading unchanged folders. take walks the tree with read_tree and links each
 * entry to its parent and children by index. It then rewrites every file and stamps every folder,
 * so the stamp marks the snapshotted state. restore first runs check_folder from the root: it
 * lists only unstamped folders, deletes strangers there and marks intact entries. It then rewrites
 * what is not intact in sorted order and restamps the folders whose contents changed. matches
 * rereads the whole tree and compares it entry by entry.
 */
#include "folder_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace qinghe::fuzzing {
namespace {

// 2000-01-01T00:00:00Z: a time no write made while fuzzing can carry.
constexpr timespec kStamp{946684800, 0};

// Prints errno from the last failing call with the path and aborts; no caller continues after a
// failed system call.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "fuzz workspace: %s: %s (%s)\n", what.c_str(), path.c_str(), std::strerror(errno));
  std::abort();
}

// An empty folder stands for the root itself: join("", "a") is "a", join("a", "b") is "a/b".
std::string join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Both the seconds and the nanoseconds must equal the stamp, so a write landing in the same second
// with other nanoseconds still counts as a change.
bool stamped(const struct stat& info) {
  return info.st_mtim.tv_sec == kStamp.tv_sec && info.st_mtim.tv_nsec == kStamp.tv_nsec;
}

// Only folders are passed here; AT_SYMLINK_NOFOLLOW keeps the call on the path itself.
void stamp(const std::string& path) {
  const timespec times[2] = {kStamp, kStamp};
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) fail("cannot stamp", path);
}

struct Listed {
  std::string name;
  unsigned char type;  // DT_* (DT_UNKNOWN when the file system does not say)
};

// The folder's entries without "." and "..", read with getdents64 straight
// into a stack buffer (opendir's heap buffer would cost more than the walk).
std::vector<Listed> list_folder(const std::string& path) {
  std::vector<Listed> listed;
  // O_DIRECTORY makes the open fail on anything but a folder, which is then reported as a listing
  // failure.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("cannot list", path);
  // The buffer is aligned for dirent64 records; each call fills it with whole records, and a
  // return of 0 ends the listing.
  alignas(8) char buffer[8192];
  for (ssize_t n; (n = getdents64(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) fail("cannot list", path);
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      // Records vary in length with their names, so d_reclen steps to the next one.
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") listed.push_back({std::string(name), entry->d_type});
    }
  }
  close(fd);
  return listed;
}

// Maps a stat mode to the same DT_* values getdents64 reports, so types from both sources compare
// directly; sockets and devices become DT_UNKNOWN.
unsigned char type_of(mode_t mode) {
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISLNK(mode)) return DT_LNK;
  if (S_ISFIFO(mode)) return DT_FIFO;
  return DT_UNKNOWN;
}

// lstat types a link as a link, never as what it points to.
unsigned char type_at(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) fail("cannot look up", path);
  return type_of(info.st_mode);
}

std::string read_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot read", path);
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return bytes;
}

// Writes the bytes, stamps the file and answers its inode.
ino_t write_file(const std::string& path, const std::string& bytes) {
  // O_TRUNC rewrites an existing file in place and keeps its inode; a file that had been removed
  // gets a new inode, which is why the inode is answered.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail("cannot write", path);
  std::size_t done = 0;
  // write may take fewer bytes than asked, so it loops until all are written; a count of 0 or less
  // aborts.
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) fail("cannot write", path);
    done += static_cast<std::size_t>(n);
  }
  const timespec times[2] = {kStamp, kStamp};
  struct stat info {};
  // Stamping through the descriptor after the last write leaves the stamp, not the write's time;
  // the inode is read from the same descriptor.
  if (futimens(fd, times) != 0 || fstat(fd, &info) != 0) fail("cannot stamp", path);
  close(fd);
  return info.st_ino;
}

// The DT_* type of a Kind, by its position: Folder, File, Link, Fifo.
unsigned char type_of_kind(int kind) {
  // Indexed by the enum's underlying value, so any reordering of Kind must be mirrored here.
  static constexpr unsigned char kTypes[] = {DT_DIR, DT_REG, DT_LNK, DT_FIFO};
  return kTypes[kind];
}

}  // namespace

// Walks with an explicit stack of relative folder paths, starting from "" for the root. Each
// popped folder is recorded, then its entries are typed and files and link targets are read. The
// visiting order is depth-first and unsorted, hence the final sort.
std::vector<FolderSnapshot::Entry> FolderSnapshot::read_tree(const std::string& root) {
  std::vector<Entry> entries;
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    const std::string folder = pending.back();
    pending.pop_back();
    entries.push_back({.relative = folder, .path = folder.empty() ? root : join(root, folder), .kind = Kind::Folder});
    for (const Listed& listed : list_folder(join(root, folder))) {
      const std::string relative = join(folder, listed.name);
      const std::string path = join(root, relative);
      // The type comes from lstat rather than the listing's d_type, which may be DT_UNKNOWN.
      switch (type_at(path)) {
        case DT_DIR: pending.push_back(relative); break;
        case DT_REG:
          entries.push_back({.relative = relative, .path = path, .kind = Kind::File, .content = read_file(path)});
          break;
        case DT_LNK: {
          // readlink does not terminate the target, so its returned length trims the buffer.
          std::string target(4096, '\0');
          const ssize_t n = readlink(path.c_str(), target.data(), target.size());
          if (n < 0) fail("cannot read link", path);
          target.resize(static_cast<std::size_t>(n));
          entries.push_back({.relative = relative, .path = path, .kind = Kind::Link, .content = target});
          break;
        }
        case DT_FIFO: entries.push_back({.relative = relative, .path = path, .kind = Kind::Fifo}); break;
        // Sockets, devices and anything else unrecognised abort the whole snapshot.
        default: fail("unexpected kind of entry", path);
      }
    }
  }
  // Sorting by relative path puts "" first and every folder before the paths below it, since a
  // prefix sorts first; index_of's binary search and restore's single forward pass rely on this.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.relative < b.relative; });
  return entries;
}

FolderSnapshot FolderSnapshot::take(const std::string& root) {
  FolderSnapshot snapshot;
  snapshot.root_ = root;
  snapshot.entries_ = read_tree(root);
  auto& entries = snapshot.entries_;
  // Starts at 1 because entry 0 is the root, whose parent stays 0. For "a/b/c" the parent is the
  // index of "a/b"; for "a" it is the root.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::size_t slash = entries[i].relative.rfind('/');
    entries[i].parent = snapshot.index_of(slash == std::string::npos ? "" : entries[i].relative.substr(0, slash));
    // Children end up in sorted order because i only rises.
    entries[entries[i].parent].children.push_back(i);
  }
  // Every file is rewritten with its own bytes so that it carries the stamp and its inode is
  // recorded for file_intact.
  for (Entry& entry : entries) {
    if (entry.kind == Kind::File) entry.inode = write_file(entry.path, entry.content);
  }
  // Folders are stamped last, after every write beneath them.
  for (const Entry& entry : entries) {
    if (entry.kind == Kind::Folder) stamp(entry.path);
  }
  return snapshot;
}

// Binary search over the sorted entries; entries_.size() is the not-found answer that callers test
// against.
std::size_t FolderSnapshot::index_of(const std::string& relative) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), relative,
                                   [](const Entry& entry, const std::string& key) { return entry.relative < key; });
  return at != entries_.end() && at->relative == relative ? static_cast<std::size_t>(at - entries_.begin())
                                                          : entries_.size();
}

// Compares names, kinds and contents only, ignoring times and inodes; trees with different entry
// counts never match.
bool FolderSnapshot::matches() const {
  const std::vector<Entry> now = read_tree(root_);
  return std::equal(now.begin(), now.end(), entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.relative == b.relative && a.kind == b.kind && a.content == b.content;
  });
}

// intact_ and restamp_ are sized afresh on each call, so nothing carries over from the previous
// restore.
std::vector<std::string> FolderSnapshot::restore() {
  differences_.clear();
  intact_.assign(entries_.size(), 0);
  restamp_.assign(entries_.size(), 0);
  // Removes strangers and marks intact entries from the root down before anything is written, so a
  // name held by an entry of another kind is cleared first.
  check_folder(0);
  // Sorted order puts every folder before its contents.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // An entry left unmarked is missing or differs. check_folder never marks anything below a
    // missing folder, so the whole subtree is remade after that folder.
    if (intact_[i]) continue;
    write_entry(entries_[i]);
    differences_.push_back(entries_[i].relative);
    // Making or rewriting an entry can give its parent a current time, so the parent is restamped.
    // A remade folder is restamped as well, since its children are made inside it.
    restamp_[entries_[i].parent] = 1;
    if (entries_[i].kind == Kind::Folder) restamp_[i] = 1;
  }
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (restamp_[i]) stamp(entries_[i].path);
  }
  // Moves the list out; the next restore clears differences_ anyway.
  return std::move(differences_);
}

void FolderSnapshot::check_folder(std::size_t index) {
  const Entry& folder = entries_[index];
  struct stat info {};
  // A missing folder stays unmarked, so restore remakes it and everything beneath it.
  if (lstat(folder.path.c_str(), &info) != 0) return;  // gone: made again
  if (!S_ISDIR(info.st_mode)) fail("not a folder", folder.path);  // its parent changed: already removed
  // Only an unstamped folder had entries added, removed or renamed, so only then is it listed; it
  // is restamped because removing strangers changes it again.
  if (!stamped(info)) {
    remove_strangers(index);
    restamp_[index] = 1;
  }
  // The folder itself needs no writing once it exists as a folder; its children are judged one by
  // one below.
  intact_[index] = 1;
  for (const std::size_t child : folder.children) {
    const Entry& entry = entries_[child];
    switch (entry.kind) {
      case Kind::Folder: check_folder(child); break;
      case Kind::File: intact_[child] = file_intact(entry); break;
      case Kind::Link:
      case Kind::Fifo:
        // Links and FIFOs carry no stamp to test, so only their existence and kind are checked.
        intact_[child] = lstat(entry.path.c_str(), &info) == 0 &&
                         type_of(info.st_mode) == type_of_kind(static_cast<int>(entry.kind));
        break;
    }
  }
}

// Keeps a name only if the snapshot holds it with the same kind. Anything else, however deep, is
// deleted with remove_all and recorded as a difference. A kept name of the right kind may still
// differ; check_folder judges that afterwards.
void FolderSnapshot::remove_strangers(std::size_t index) {
  const Entry& folder = entries_[index];
  for (const Listed& listed : list_folder(folder.path)) {
    const std::size_t known = index_of(join(folder.relative, listed.name));
    const std::string path = folder.path + "/" + listed.name;
    // Falls back to lstat when the file system leaves d_type unset.
    const unsigned char type = listed.type == DT_UNKNOWN ? type_at(path) : listed.type;
    if (known < entries_.size() && type == type_of_kind(static_cast<int>(entries_[known].kind))) continue;
    differences_.push_back(join(folder.relative, listed.name));
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) fail("cannot remove (" + error.message() + ")", path);
  }
}

// A file is intact only with the same inode and size and the stamp still on it, so a rewrite of
// equal length still fails the stamp test.
bool FolderSnapshot::file_intact(const Entry& entry) const {
  struct stat info {};
  return lstat(entry.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_ino == entry.inode &&
         static_cast<std::size_t>(info.st_size) == entry.content.size() && stamped(info);
}

// Creates the entry afresh; for a file it also records the new inode, which the next restore's
// file_intact compares against.
void FolderSnapshot::write_entry(Entry& entry) {
  switch (entry.kind) {
    case Kind::Folder:
      // Only missing folders reach here, because a folder found on disk is marked intact.
      if (mkdir(entry.path.c_str(), 0700) != 0) fail("cannot make folder", entry.path);
      break;
    case Kind::File: entry.inode = write_file(entry.path, entry.content); break;
    case Kind::Link:
      // Recreates the link with the target text recorded by read_tree.
      if (symlink(entry.content.c_str(), entry.path.c_str()) != 0) fail("cannot make link", entry.path);
      break;
    case Kind::Fifo:
      if (mkfifo(entry.path.c_str(), 0600) != 0) fail("cannot make FIFO", entry.path);
      break;
  }
}

}  // namespace qinghe::fuzzing
