#pragma once
// material_preview: a look at the picked files before they are archived,
// without touching the workspace or the database.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/result.h"

namespace qinghe {

// The most paths one preview or archive call takes (duplicates count).
inline constexpr std::size_t kMaxArchiveFiles = 100;

struct MaterialPreviewItem {
  std::string path;        // as received
  std::string name;        // picked_file_name of the path
  std::int64_t size_bytes = 0;
  std::string extension;   // lower-case, "" when there is none
  std::string kind;        // media_kind_of the name
};

// Validation "请选择至少一个文件" / "一次最多归档 {} 个文件" unless 1–100 paths.
Status check_path_count(std::size_t count);

// One item per distinct file (by canonical path), in the order of first
// appearance. Validation "文件不存在：{}" when a path cannot be looked up,
// "暂只支持归档单个文件，请勿选择目录：{}" when it is not a regular file,
// pseudo_file_refused when it lies on /proc, /sys or the like; Io when
// its canonical path cannot be resolved. Any failure ends the call.
Result<std::vector<MaterialPreviewItem>> preview_materials(const std::vector<std::string>& paths);

std::string material_preview_reply(const std::vector<MaterialPreviewItem>& items);

}  // namespace qinghe
