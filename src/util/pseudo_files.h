#pragma once
// Files that the kernel makes up as they are read (/proc, /sys and their
// kind). They report themselves as regular files of size 0, yet a read may
// block for ever (/proc/kmsg) or never reach an end (/proc/self/pagemap), so
// no such file is ever taken as a source to copy or digest.

#include <string>
#include <string_view>

#include "util/app_error.h"

namespace qinghe {

// Whether the open descriptor lies on such a file system (fstatfs).
bool on_pseudo_file_system(int fd);
// The same for a path, following symbolic links (statfs); false when it cannot be looked up.
bool path_on_pseudo_file_system(const std::string& path);

// Validation "不支持系统虚拟文件（/proc、/sys 等）：{}" with the path.
AppError pseudo_file_refused(std::string_view path);

}  // namespace qinghe
