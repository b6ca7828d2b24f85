#pragma once
// Naming an export and writing it into its folder without ever replacing an
// entry and without ever leaving a truncated file under a final name.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"
#include "util/temporary_name.h"

namespace qinghe {

// An export is written under ".qinghe-export-<id>.part" in the exports folder
// before it is moved to its name.
inline constexpr TemporaryName kExportTemporary{".qinghe-export-", ".part"};

// The candidate file names of one export, first choice first:
// "{title}{tail}.{ext}", then "{title}{tail}-{n}.{ext}" for n = 2 … 100, where
// the tail ("-{kind label}-v{version}") says what the file holds. Only the
// title is ever shortened, so the tail and the counter always stay: when
// title and tail together have more than 80 characters the title keeps its
// first 60, and a name longer than 200 bytes of UTF-8 cuts its title further
// by whole characters (white space at a cut is dropped). A name within both
// limits is the title and tail as given.
std::vector<std::string> export_file_candidates(std::string_view title, std::string_view tail,
                                                std::string_view extension);

// A file on its way into the exports folder. Until keep() it is removed again
// when this goes out of scope, from wherever it stands (its temporary name or
// the name it was published at), so that a failure in any later step, such as
// recording the export, leaves nothing new in the folder.
class PendingExport {
 public:
  // Writes `content` to a fresh temporary file in `folder` and flushes it to
  // disk. Io with the system's text; nothing is left on failure.
  static Result<PendingExport> write(const std::string& folder, std::string_view content);
  PendingExport(PendingExport&& other) noexcept;
  PendingExport& operator=(PendingExport&&) = delete;
  PendingExport(const PendingExport&) = delete;
  PendingExport& operator=(const PendingExport&) = delete;
  ~PendingExport();

  // Moves the file to the first candidate at which nothing exists (a file, a
  // folder and a dangling link all count) without ever replacing an entry,
  // and flushes the folder. Answers the name taken; Export
  // "同名导出文件过多，请先整理导出目录" when every candidate is taken, Io for
  // any other failure. REQUIRES: called once.
  Result<std::string> publish(const std::vector<std::string>& candidates);
  // The file stays where it is.
  void keep() { path_.clear(); }

 private:
  PendingExport(std::string folder, std::string path) : folder_(std::move(folder)), path_(std::move(path)) {}
  std::string folder_;
  std::string path_;  // where the file stands now; empty once kept
  bool published_ = false;
};

}  // namespace qinghe
