#pragma once
// The fuzz target's world, made once before the persistent loop: a workspace
// holding one record of each kind, made through the commands themselves, and a
// folder of sample files to archive. Inputs name those records and files by
// placeholders ("@case", "@files/合同.txt"), since their ids are random.
// reset() puts the workspace back as it was after seeding.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/workspace_state.h"
#include "folder_snapshot.h"

namespace qinghe::fuzzing {

// Every placeholder an input may use.
std::vector<std::string_view> placeholder_tokens();

class FuzzFixture {
 public:
  // Builds the fixture under `base` (an empty or absent folder): "workspace",
  // "files" and "no-programs", which becomes PATH so that no opener starts.
  // Aborts with a message when a step fails.
  explicit FuzzFixture(std::string base);

  const WorkspaceState& state() const { return state_; }
  const std::string& base() const { return base_; }

  // `text` with every placeholder replaced by what it stands for.
  std::string substitute(std::string_view text) const;

  // Puts the workspace back as it was after seeding; answers what differed
  // (paths below the workspace root).
  std::vector<std::string> reset() { return workspace_.restore(); }

  // Whether the workspace is byte for byte as it was after seeding.
  bool workspace_pristine() const { return workspace_.matches(); }

  // Puts the sample files back; answers what differed. No command may change
  // them: they stand for the lawyer's originals.
  std::vector<std::string> restore_originals() { return originals_.restore(); }

 private:
  void seed();

  std::string base_;
  WorkspaceState state_;
  std::vector<std::pair<std::string, std::string>> placeholders_;  // token, replacement
  FolderSnapshot workspace_;
  FolderSnapshot originals_;
};

}  // namespace qinghe::fuzzing
