#pragma once
// A full disk, and a workspace that cannot be written, in the words the user
// reads. An Io or Db error whose cause is a full disk (or an exhausted disk
// quota) carries kDiskFullText in place of the system's ("No space left on
// device", "disk I/O error"), so every write that fails for want of space says
// what the user can do about it; one refused because the workspace is
// read-only or not the user's to write carries kNotWritableText.

#include <cerrno>
#include <string_view>

namespace qinghe {

inline constexpr std::string_view kDiskFullText = "磁盘空间不足，请释放磁盘空间后重试";
inline constexpr std::string_view kNotWritableText =
    "工作区无法写入（只读，或没有写入权限），请检查该位置的权限，或换用可写入的位置";

inline bool is_disk_full_errno(int error_number) { return error_number == ENOSPC || error_number == EDQUOT; }
inline bool is_not_writable_errno(int error_number) {
  return error_number == EROFS || error_number == EACCES || error_number == EPERM;
}

}  // namespace qinghe
