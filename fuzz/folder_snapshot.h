#pragma once
// A folder tree held in memory, so that a persistent fuzz loop can put it back
// before every input: whatever an earlier input added is removed, whatever it
// changed or removed is written again.
//
// Every folder and file of the tree carries a fixed, long-past modification
// time (the stamp) while it is as snapshotted. Any change gives it the current
// time instead: a folder whose entries were added, removed or renamed, a file
// that was written. So a restore looks up each entry once and reads only the
// folders that changed. (A time compared with the one seen before would not
// do: a write within the clock tick of the last restore keeps it.)

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qinghe::fuzzing {

class FolderSnapshot {
 public:
  // Reads every entry under `root` (folders, regular files with their bytes,
  // symbolic links, FIFOs) and stamps the folders and files. Aborts on an
  // entry of any other kind or on a failing system call.
  static FolderSnapshot take(const std::string& root);

  // Makes the tree under the root equal to the snapshot again. Answers what
  // had to be removed, written or made (paths relative to the root); a folder
  // whose entries came and went again is no difference.
  std::vector<std::string> restore();

  // Whether the tree holds exactly the snapshot's entries and bytes, read in
  // full: the slow check that restore() missed nothing.
  bool matches() const;

 private:
  enum class Kind { Folder, File, Link, Fifo };
  struct Entry {
    std::string relative;  // "" for the root, else "a/b" below it
    std::string path;      // the root joined with `relative`
    Kind kind;
    std::string content{};  // the bytes of a file, the target of a link
    std::size_t parent = 0;  // index of the folder holding it (the root: itself)
    std::vector<std::size_t> children{};  // of a folder, as indices into entries_
    ino_t inode = 0;       // of a file, as last written
  };

  static std::vector<Entry> read_tree(const std::string& root);  // sorted, nothing stamped
  // Checks the folder at `index` and below; marks in `intact_` what needs no
  // writing; removes what the snapshot lacks or holds as another kind.
  void check_folder(std::size_t index);
  void remove_strangers(std::size_t index);
  bool file_intact(const Entry& entry) const;
  void write_entry(Entry& entry);
  std::size_t index_of(const std::string& relative) const;  // entries_.size() when absent

  std::string root_;
  std::vector<Entry> entries_;  // sorted by `relative`: a folder comes before what it holds
  std::vector<char> intact_;    // per entry, during a restore
  std::vector<char> restamp_;   // per folder, during a restore: its entries changed
  std::vector<std::string> differences_;  // during a restore
};

}  // namespace qinghe::fuzzing
