#pragma once
// The note an archive or a relocation leaves in staging while it puts copies
// at their final paths under attachments.
//
// Before the first copy is moved into place, the stored paths about to be
// filled are written, one a line, into `recovery/staging/<id>.placing` and
// flushed to disk together with the folder; the note is deleted once the call
// has ended (its rows committed, or its copies deleted). A crash or power cut
// in between leaves the note behind, and the next start looks at exactly
// those paths: a copy there that no row names is moved into recovery, the
// hidden temporaries beside it are deleted. So no start ever has to walk the
// whole attachments folder.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"
#include "util/temporary_name.h"

namespace qinghe {

// The note's name in recovery/staging: "<id>.placing".
inline constexpr TemporaryName kPlacementRecordName{"", ".placing"};

class PlacementRecord {
 public:
  // Writes and flushes the note listing `stored_paths` (relative to the root); Io on failure.
  static Result<PlacementRecord> write(std::string_view root, const std::vector<std::string>& stored_paths);
  PlacementRecord(PlacementRecord&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PlacementRecord& operator=(PlacementRecord&&) = delete;
  PlacementRecord(const PlacementRecord&) = delete;
  PlacementRecord& operator=(const PlacementRecord&) = delete;
  // Deletes the note.
  ~PlacementRecord();

 private:
  explicit PlacementRecord(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// The stored paths a note lists; none when it cannot be read. Only paths of
// the form "attachments/<folder>/<name>" with two plain components are kept.
std::optional<std::vector<std::string>> read_placement_record(int folder_fd, const std::string& name);

}  // namespace qinghe
