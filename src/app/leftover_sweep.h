#pragma once
// What a killed process or a power cut leaves in the workspace, put away at
// start-up before any command runs.
//
// Only names this program makes are looked at. Its temporaries are deleted:
// `recovery/staging/<id>.part` and `<id>.relocate`, the hidden
// `attachments/<case>/.<id>.part` of a copy across volumes,
// `exports/.qinghe-export-<id>.part` and the write probes. A whole copy
// `attachments/<case>/<id>-<name>` that no material row names (the archive
// was stopped between moving its copies and recording them) may be the
// user's only copy of a file deleted since: it is moved, never deleted, to
// `recovery/unreferenced-<YYYY-MM-DD>/<case>/`. The copies are walked from a
// different case folder at each start, and the walk stops at the time budget,
// so a huge or slow workspace delays start-up by at most that much.
//
// Nothing is swept while another process holds the temporaries lock: its
// files are work in progress.

#include <chrono>
#include <cstddef>
#include <string_view>

namespace qinghe {

inline constexpr std::chrono::milliseconds kSweepBudget{500};

struct SweepResult {
  bool swept = false;         // false: another process held the lock, nothing was looked at
  bool finished = false;      // every case folder was looked at within the budget
  std::size_t removed = 0;    // temporaries deleted
  std::size_t moved = 0;      // unreferenced copies moved into recovery
};

// Never fails: whatever cannot be read, deleted or moved stays where it is.
SweepResult sweep_leftovers(std::string_view root, std::chrono::milliseconds budget = kSweepBudget);

}  // namespace qinghe
