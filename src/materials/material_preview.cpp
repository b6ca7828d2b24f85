/*
 * Checks the paths picked for archiving and describes each distinct regular file among them, then
 * renders those descriptions as a JSON array. preview_materials first bounds the count with
 * check_path_count. For each path it then looks the file up, refuses directories and pseudo file
 * systems, and skips a path whose canonical form was already seen, so two spellings of one file
 * give one item. The reply keeps the items' order.
 */
#include "materials/material_preview.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "materials/media_types.h"
#include "util/json_writer.h"
#include "util/pseudo_files.h"
#include "util/text.h"

namespace qinghe {
namespace {

// Resolves symlinks, "." and ".." through realpath, which allocates its result; the unique_ptr
// hands that memory back to free on every return. A failure becomes Io carrying realpath's errno.
Result<std::string> canonical_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::unexpected(AppError::io_errno(errno));
  return std::string(resolved.get());
}

}  // namespace

Status check_path_count(std::size_t count) {
  if (count == 0) return std::unexpected(AppError::validation("请选择至少一个文件"));
  if (count > kMaxArchiveFiles)
    return std::unexpected(
        AppError::validation(fill("一次最多归档 {} 个文件", {to_string_int(static_cast<std::int64_t>(kMaxArchiveFiles))})));
  return {};
}

Result<std::vector<MaterialPreviewItem>> preview_materials(const std::vector<std::string>& paths) {
  TRY(check_path_count(paths.size()));
  std::vector<MaterialPreviewItem> items;
  std::unordered_set<std::string> seen;
  for (const std::string& path : paths) {
    struct stat info {};
    // A NUL byte would cut the path short and name another file: no file has such a name.
    if (path.find('\0') != std::string::npos || stat(path.c_str(), &info) != 0)
      return std::unexpected(AppError::validation(fill("文件不存在：{}", {path})));
    if (!S_ISREG(info.st_mode))
      return std::unexpected(AppError::validation(fill("暂只支持归档单个文件，请勿选择目录：{}", {path})));
    if (path_on_pseudo_file_system(path)) return std::unexpected(pseudo_file_refused(path));
    // Deduplicates on the resolved path, so "a/../b.pdf" and "b.pdf" count once, and the first
    // spelling is the one kept as the item's path.
    if (!seen.insert(TRY(canonical_path(path))).second) continue;
    if (stat(path.c_str(), &info) != 0) return std::unexpected(AppError::io_errno(errno));
    MaterialPreviewItem item;
    item.path = path;
    item.name = picked_file_name(path);
    item.size_bytes = info.st_size;
    item.extension = file_extension(path).value_or("");
    item.kind = std::string(media_kind_of(item.name));
    items.push_back(std::move(item));
  }
  return items;
}

std::string material_preview_reply(const std::vector<MaterialPreviewItem>& items) {
  JsonWriter out;
  out.begin_array();
  for (const MaterialPreviewItem& item : items) {
    out.begin_object()
        .field("path", item.path)
        .field("name", item.name)
        .field("sizeBytes", item.size_bytes)
        .field("extension", item.extension)
        .field("kind", item.kind)
        .end_object();
  }
  out.end_array();
  return out.take();
}

}  // namespace qinghe
