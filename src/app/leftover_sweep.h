#pragma once
// What a killed process or a power cut leaves in the workspace, put away at
// start-up before any command runs.
//
// Only names this program makes are looked at, each recognised by the
// declaration beside its writer. Its temporaries are deleted: the staging
// copies of the archive and of the relocation, the write probes in staging
// and attachments, and the export's temporary in exports. A placement note
// left in staging (placement_record.h) names the paths an archive or a
// relocation was filling when it stopped: a copy at one of them that no
// material row names may be the user's only copy of a file deleted since, so
// it is moved, never deleted, to `recovery/unreferenced-<YYYY-MM-DD>/<case>/`;
// the hidden copies that placing across volumes leaves beside those paths
// are deleted. The work is in proportion to what was left behind and
// to the attachments folder's own entries (one a case, looked at for probes),
// never to the number of archived files.
//
// Nothing is swept while another process holds the temporaries lock: its
// files are work in progress.

#include <cstddef>
#include <string_view>

namespace qinghe {

struct SweepResult {
  bool swept = false;       // false: another process held the lock, nothing was looked at
  std::size_t removed = 0;  // temporaries deleted
  std::size_t moved = 0;    // unreferenced copies moved into recovery
};

// Never fails: whatever cannot be read, deleted or moved stays where it is
// (a placement note with it, so a later start tries again).
SweepResult sweep_leftovers(std::string_view root);

}  // namespace qinghe
