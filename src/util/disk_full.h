#pragma once
// A full disk in the words the user reads. An Io or Db error whose cause is a
// full disk (or an exhausted disk quota) carries this text in place of the
// system's ("No space left on device", "disk I/O error"), so every write that
// fails for want of space says what the user can do about it.

#include <cerrno>
#include <string_view>

namespace qinghe {

inline constexpr std::string_view kDiskFullText = "磁盘空间不足，请释放磁盘空间后重试";

inline bool is_disk_full_errno(int error_number) { return error_number == ENOSPC || error_number == EDQUOT; }

}  // namespace qinghe
