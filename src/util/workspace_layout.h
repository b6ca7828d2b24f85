#pragma once
// Where each part of a workspace lives: the one place that spells the folder
// and file names below the root.
//
//   <root>/workspace.db          the database
//   <root>/attachments/          archived copies, one folder per case
//   <root>/exports/              exported deliverables
//   <root>/recovery/             the temporaries lock, unreferenced-<date>/
//   <root>/recovery/staging/     copies and placement notes in progress

#include <string>
#include <string_view>

namespace qinghe {

// The attachments folder's name: stored paths are `attachments/<case id>/<file>`.
inline constexpr std::string_view kAttachmentsFolderName = "attachments";

struct WorkspaceLayout {
  explicit WorkspaceLayout(std::string_view root);

  std::string root;
  std::string database;
  std::string attachments;
  std::string exports;
  std::string recovery;
  std::string staging;

  // recovery/unreferenced-<date>: where the start-up sweep moves the archived
  // copies that no material names, one folder for each day (`date` is
  // "YYYY-MM-DD").
  std::string unreferenced(std::string_view date) const;
};

}  // namespace qinghe
