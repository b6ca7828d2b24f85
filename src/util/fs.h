#pragma once
// File-system helpers shared by every subsystem: paths as text, folders made
// and flushed, regular files told apart. Failures are Io with the system's
// text (AppError::io_errno); the caller names the path.

#include <string>
#include <string_view>

#include "util/result.h"

namespace qinghe {

// `root` joined with `name` by exactly one "/" (none added when `root` ends in one).
std::string join_path(std::string_view root, std::string_view name);

// Everything before the last "/" ("." when there is none, "/" for a file at the root).
std::string parent_folder(std::string_view path);

// Creates `path` with all missing parents (mode 0777 under the umask); an
// existing folder is fine, anything else in the way is Io.
Status create_folder_all(std::string_view path);

// Whether `path` names a regular file, following symbolic links; any failure counts as no.
bool is_regular_file(const std::string& path);

// Flushes a folder's entries (new names, renames) to disk. A file system that
// cannot flush a folder (EINVAL) counts as done: the files themselves are.
Status sync_folder(const std::string& folder);

// Deletes a file when it exists; failures are ignored (used for clean-up only).
void remove_quietly(const std::string& path);

}  // namespace qinghe
