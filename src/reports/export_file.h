#pragma once
// Writing an export into its folder without ever replacing an entry and
// without ever leaving a truncated file under a final name.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"
#include "util/temporary_name.h"

namespace qinghe {

// An export is written under ".qinghe-export-<id>.part" in the exports folder
// before it is moved to its name.
inline constexpr TemporaryName kExportTemporary{".qinghe-export-", ".part"};

// The candidate file names of one export, first choice first: "{base}.{ext}",
// then "{base}-{n}.{ext}" for n = 2 … 100. Each is kept within 200 bytes of
// UTF-8 by cutting the base by whole characters.
std::vector<std::string> export_file_candidates(std::string_view base_name, std::string_view extension);

// The index of the first candidate at which nothing exists in `folder` (a
// file, a folder and a dangling link all count), or Export
// "同名导出文件过多，请先整理导出目录" when all are taken.
Result<std::size_t> first_free_candidate(const std::string& folder, const std::vector<std::string>& candidates);

// Writes `content` to a temporary file in `folder`, flushes it to disk, then
// moves it to `candidates[first]` without replacing anything; when another
// entry appeared there meanwhile, the next candidate is tried. Answers the
// name taken. On failure nothing is left behind (Io with the system's text,
// or the Export error above when every later name is taken too).
Result<std::string> publish_new_file(const std::string& folder, const std::vector<std::string>& candidates,
                                     std::size_t first, std::string_view content);

}  // namespace qinghe
