/*
 * Writes and reads the placement note. write puts one stored path per line into a new file in
 * staging, flushes the file and the folder, and returns a PlacementRecord whose destructor unlinks
 * the file, so the note lasts as long as the returned object. read_placement_record reads a note
 * through a folder descriptor and keeps only lines shaped like an attachment path, dropping the
 * rest without error.
 */
#include "materials/placement_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/fs.h"
#include "util/ids.h"
#include "util/unique_fd.h"
#include "util/workspace_layout.h"
#include "util/write_all.h"

namespace qinghe {
namespace {

// A note longer than 1 MiB is treated as unreadable rather than parsed.
constexpr std::size_t kMaxRecordBytes = 1 << 20;

bool is_plain_component(std::string_view part) {
  return !part.empty() && part != "." && part != ".." && part.find('/') == std::string_view::npos &&
         part.find('\0') == std::string_view::npos;
}

// "attachments/<folder>/<name>", nothing else.
bool is_attachment_path(std::string_view path) {
  // "attachments/a/b" passes, while "attachments/a", "attachments/a/b/c" and "attachments/../x"
  // fail: the rest must split at its first slash into two plain components.
  if (!path.starts_with(kAttachmentsFolderName)) return false;
  std::string_view rest = path.substr(kAttachmentsFolderName.size());
  if (!rest.starts_with('/')) return false;
  rest.remove_prefix(1);
  const std::size_t slash = rest.find('/');
  return slash != std::string_view::npos && is_plain_component(rest.substr(0, slash)) &&
         is_plain_component(rest.substr(slash + 1));
}

}  // namespace

Result<PlacementRecord> PlacementRecord::write(std::string_view root, const std::vector<std::string>& stored_paths) {
  std::string text;
  for (const std::string& path : stored_paths) text.append(path).push_back('\n');
  const std::string staging = WorkspaceLayout(root).staging;
  const std::string path = join_path(staging, kPlacementRecordName.with_id(new_id()));
  TRY(write_new_file(path, text, 0644, Flush::Yes));
  PlacementRecord record(path);  // deletes the note again when the folder cannot be flushed
  // The note's name must be on disk before any move it announces.
  TRY(sync_folder(staging));
  return record;
}

PlacementRecord::~PlacementRecord() {
  if (!path_.empty()) unlink(path_.c_str());
}

std::optional<std::vector<std::string>> read_placement_record(int folder_fd, const std::string& name) {
  // O_NOFOLLOW refuses a note that is a symlink, and O_NONBLOCK keeps open from waiting when a
  // FIFO stands in the note's place.
  UniqueFd file(openat(folder_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file) return std::nullopt;
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kMaxRecordBytes) return std::nullopt;
  }
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    if (is_attachment_path(line)) paths.emplace_back(line);
    start = end + 1;
  }
  return paths;
}

}  // namespace qinghe
