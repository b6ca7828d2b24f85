/*
 * Derives every workspace path from the root once, at construction.
 */
#include "util/workspace_layout.h"

#include "util/fs.h"

namespace qinghe {

// staging joins onto recovery, which is built first only because it is declared earlier in the
// struct.
WorkspaceLayout::WorkspaceLayout(std::string_view root_path)
    : root(root_path),
      database(join_path(root_path, "workspace.db")),
      attachments(join_path(root_path, kAttachmentsFolderName)),
      exports(join_path(root_path, "exports")),
      recovery(join_path(root_path, "recovery")),
      staging(join_path(recovery, "staging")) {}

std::string WorkspaceLayout::unreferenced(std::string_view date) const {
  return join_path(recovery, "unreferenced-" + std::string(date));
}

}  // namespace qinghe
