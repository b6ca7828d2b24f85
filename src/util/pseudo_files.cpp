/*
 * Decides whether a descriptor or path lies on a kernel pseudo file system by asking fstatfs or
 * statfs for its type number and looking that number up in a fixed table, and builds the
 * validation error that refuses such a source.
 */
#include "util/pseudo_files.h"

#include <linux/magic.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cstdint>

#include "util/text.h"

namespace qinghe {
namespace {

// Not in <linux/magic.h>.
constexpr std::uint64_t kConfigFsMagic = 0x62656570;
constexpr std::uint64_t kMqueueMagic = 0x19800202;
constexpr std::uint64_t kFuseControlMagic = 0x65735543;
constexpr std::uint64_t kRpcPipeFsMagic = 0x67596969;

constexpr std::uint64_t kPseudoFileSystems[] = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,     DEBUGFS_MAGIC,      TRACEFS_MAGIC,        CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC, SECURITYFS_MAGIC, kConfigFsMagic, BPF_FS_MAGIC,         PSTOREFS_MAGIC,
    EFIVARFS_MAGIC,   SELINUX_MAGIC,   SMACK_MAGIC,        BINFMTFS_MAGIC,       NSFS_MAGIC,
    DEVPTS_SUPER_MAGIC, USBDEVICE_SUPER_MAGIC, XENFS_SUPER_MAGIC, kMqueueMagic, kFuseControlMagic,
    kRpcPipeFsMagic,
};

bool is_pseudo(const struct statfs& info) {
  // f_type may be a signed type, so going through uint32_t first keeps a type number with its top
  // bit set from being sign-extended, which lets it equal its table entry.
  const auto type = static_cast<std::uint64_t>(static_cast<std::uint32_t>(info.f_type));
  return std::ranges::find(kPseudoFileSystems, type) != std::end(kPseudoFileSystems);
}

}  // namespace

bool on_pseudo_file_system(int fd) {
  struct statfs info {};
  // A failed fstatfs yields false, the same answer as for an ordinary file system.
  return fstatfs(fd, &info) == 0 && is_pseudo(info);
}

bool path_on_pseudo_file_system(const std::string& path) {
  struct statfs info {};
  return statfs(path.c_str(), &info) == 0 && is_pseudo(info);
}

AppError pseudo_file_refused(std::string_view path) {
  return AppError::validation(fill("不支持系统虚拟文件（/proc、/sys 等）：{}", {path}));
}

}  // namespace qinghe
