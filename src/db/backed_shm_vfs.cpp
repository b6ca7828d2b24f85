#include "db/backed_shm_vfs.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "db/index_in_memory.h"
#include "util/disk_full.h"
#include "util/unique_fd.h"

namespace qinghe {
namespace {

constexpr const char* kVfsName = "qinghe-backed-shm";

// Our file object: the method table the engine calls, then the "unix" VFS's
// own file object, which every call is forwarded to.
struct WrappedFile {
  sqlite3_file base;
  sqlite3_file* inner;
  const char* path;  // the engine keeps the name valid until xClose; null for temporary files
};

constexpr std::size_t kInnerOffset =
    (sizeof(WrappedFile) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

sqlite3_file* inner(sqlite3_file* file) { return reinterpret_cast<WrappedFile*>(file)->inner; }
sqlite3_vfs* inner_vfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

// The system error of this thread's latest open() by the "unix" VFS that was
// to create a file and failed. Where SQLite cannot create a file it tries to
// open it read-only, which fails with ENOENT: the reason it was not made (no
// space, no inode left) is kept here, read by full_when_out_of_space.
thread_local int failed_create_errno = 0;
sqlite3_syscall_ptr real_open = nullptr;

int recording_open(const char* path, int flags, int mode) {
  const int fd = reinterpret_cast<int (*)(const char*, int, int)>(real_open)(path, flags, mode);
  if (fd < 0 && (flags & O_CREAT) != 0) failed_create_errno = errno;
  return fd;
}

// Forgets the system errors of earlier calls, before a call whose result
// full_when_out_of_space reads.
void clear_system_errors() {
  errno = 0;
  failed_create_errno = 0;
}

// SQLITE_FULL for an I/O error of the call just made whose system error says
// there was no space (or no quota) left, and for a file it could not create
// for want of space or of an inode, so that the connection's error says so:
// SQLite keeps no errno for a failed commit (sqlite3_system_errno), reads the
// one of a failed open after its read-only try, and its own write answers
// SQLITE_FULL only for ENOSPC. REQUIRES: clear_system_errors() before the call.
int full_when_out_of_space(int code) {
  const int primary = code & 0xFF;
  const bool out_of_space = (primary == SQLITE_IOERR && is_disk_full_errno(errno)) ||
                            (primary == SQLITE_CANTOPEN && is_disk_full_errno(failed_create_errno));
  return out_of_space ? SQLITE_FULL : code;
}

// ---- the region's disk space

// Whether the file system holding `path` has less room than `needed` bytes:
// then a page that could not be faulted in for writing lacked space.
bool too_little_space(const char* path, int needed) {
  struct statvfs info {};
  if (path == nullptr || statvfs(path, &info) != 0) return false;
  return static_cast<unsigned long long>(info.f_bavail) * info.f_frsize < static_cast<unsigned long long>(needed);
}

// Write-faults every page of the mapped region in, so that the file system
// backs each with disk space now. SQLITE_FULL where it has none left.
int back_region(const WrappedFile& file, void volatile** pointer, int region_size) {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(*pointer);
  const std::uintptr_t first = begin & ~(page - 1);
  const std::uintptr_t end = (begin + static_cast<std::uintptr_t>(region_size) + page - 1) & ~(page - 1);
  int result = 0;
  do {
    result = madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return SQLITE_OK;
  if (errno == EINVAL) return SQLITE_OK;  // a kernel without MADV_POPULATE_WRITE: SQLite's own behaviour
  const int error_number = errno;
  *pointer = nullptr;  // the engine must not keep a region it may not write to
  // EFAULT: a write there would have raised SIGBUS.
  if (error_number == EFAULT && too_little_space(file.path, region_size)) return SQLITE_FULL;
  return SQLITE_IOERR_SHMMAP;
}

// ---- the index file on a copy-on-write file system

// Makes the index file of the database at `database_path`, empty and marked
// no-copy-on-write, where it does not exist yet, the database lies on btrfs
// and its index cannot be kept in memory (index_in_memory.h: where /dev/shm is
// no tmpfs); SQLite then opens it as its own. Everywhere else nothing happens.
//
// On btrfs every write into a page of the shared mapping that was written
// back needs a new extent at the moment of the write fault, where a full disk
// can only answer SIGBUS; a file without copy-on-write is written in place.
// btrfs takes the mark only while the file is empty, so it is made here,
// before SQLite first writes it. Our descriptor is closed at once, under the
// mutex the "unix" VFS holds while it opens an index (SQLITE_MUTEX_STATIC_VFS1):
// closing a descriptor drops every POSIX lock this process holds on the file,
// and so no connection of this process can have taken one on the new file yet.
// Any failure leaves the file to SQLite as it would be without us.
void make_index_without_copy_on_write(const char* database_path) {
  struct statfs file_system {};
  if (database_path == nullptr || statfs(database_path, &file_system) != 0 ||
      file_system.f_type != static_cast<decltype(file_system.f_type)>(BTRFS_SUPER_MAGIC) ||
      btrfs_indexes_kept_in_memory())
    return;
  struct stat database {};
  if (stat(database_path, &database) != 0) return;
  const std::string index = std::string(database_path) + "-shm";
  sqlite3_mutex* mutex = sqlite3_mutex_alloc(SQLITE_MUTEX_STATIC_VFS1);
  sqlite3_mutex_enter(mutex);
  {
    const UniqueFd fd(open(index.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) {
      // The permissions SQLite gives the index, and as root its owner too:
      // those of the database (where the owner cannot be given, it stays root).
      fchmod(fd.get(), database.st_mode & 0777);
      if (geteuid() == 0) std::ignore = fchown(fd.get(), database.st_uid, database.st_gid);
      int flags = 0;
      if (ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_NOCOW_FL;
        ioctl(fd.get(), FS_IOC_SETFLAGS, &flags);
      }
    }
  }
  sqlite3_mutex_leave(mutex);
}

int shm_map(sqlite3_file* file, int region, int region_size, int extend, void volatile** pointer) {
  sqlite3_file* in = inner(file);
  // The index is opened (or found open in this process) with region 0, the first asked for.
  if (region == 0) make_index_without_copy_on_write(reinterpret_cast<WrappedFile*>(file)->path);
  clear_system_errors();
  const int code = full_when_out_of_space(in->pMethods->xShmMap(in, region, region_size, extend, pointer));
  // SQLITE_FULL: SQLite's own growth of the file found no space. SQLITE_READONLY
  // (a read-only mapping) passes as it is: nothing writes to that mapping.
  if (code != SQLITE_OK) {
    if (code == SQLITE_FULL) *pointer = nullptr;
    return code;
  }
  if (*pointer == nullptr) return SQLITE_OK;  // a reader asked for a region that does not exist yet
  return back_region(*reinterpret_cast<WrappedFile*>(file), pointer, region_size);
}

// ---- every other file method, forwarded

int close_file(sqlite3_file* file) {
  sqlite3_file* in = inner(file);
  return in->pMethods ? in->pMethods->xClose(in) : SQLITE_OK;
}
int read_file(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xRead(in, buffer, amount, offset);
}
int write_file(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  sqlite3_file* in = inner(file);
  clear_system_errors();
  return full_when_out_of_space(in->pMethods->xWrite(in, buffer, amount, offset));
}
int truncate_file(sqlite3_file* file, sqlite3_int64 size) {
  sqlite3_file* in = inner(file);
  clear_system_errors();
  return full_when_out_of_space(in->pMethods->xTruncate(in, size));
}
int sync_file(sqlite3_file* file, int flags) {
  sqlite3_file* in = inner(file);
  clear_system_errors();
  return full_when_out_of_space(in->pMethods->xSync(in, flags));
}
int file_size(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xFileSize(in, size);
}
int lock_file(sqlite3_file* file, int level) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xLock(in, level);
}
int unlock_file(sqlite3_file* file, int level) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xUnlock(in, level);
}
int check_reserved_lock(sqlite3_file* file, int* reserved) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xCheckReservedLock(in, reserved);
}
int file_control(sqlite3_file* file, int operation, void* argument) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xFileControl(in, operation, argument);
}
int sector_size(sqlite3_file* file) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xSectorSize(in);
}
int device_characteristics(sqlite3_file* file) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xDeviceCharacteristics(in);
}
int shm_lock(sqlite3_file* file, int offset, int count, int flags) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xShmLock(in, offset, count, flags);
}
void shm_barrier(sqlite3_file* file) {
  sqlite3_file* in = inner(file);
  in->pMethods->xShmBarrier(in);
}
int shm_unmap(sqlite3_file* file, int delete_flag) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xShmUnmap(in, delete_flag);
}
int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xFetch(in, offset, amount, pointer);
}
int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
  sqlite3_file* in = inner(file);
  return in->pMethods->xUnfetch(in, offset, pointer);
}

// A table of the inner table's version, with the shared-memory methods only
// where the inner file has them (the engine allows WAL mode by their presence).
constexpr sqlite3_io_methods methods_for(int version, bool shared_memory) {
  sqlite3_io_methods methods{};
  methods.iVersion = version;
  methods.xClose = close_file;
  methods.xRead = read_file;
  methods.xWrite = write_file;
  methods.xTruncate = truncate_file;
  methods.xSync = sync_file;
  methods.xFileSize = file_size;
  methods.xLock = lock_file;
  methods.xUnlock = unlock_file;
  methods.xCheckReservedLock = check_reserved_lock;
  methods.xFileControl = file_control;
  methods.xSectorSize = sector_size;
  methods.xDeviceCharacteristics = device_characteristics;
  if (version >= 2 && shared_memory) {
    methods.xShmMap = shm_map;
    methods.xShmLock = shm_lock;
    methods.xShmBarrier = shm_barrier;
    methods.xShmUnmap = shm_unmap;
  }
  if (version >= 3) {
    methods.xFetch = fetch;
    methods.xUnfetch = unfetch;
  }
  return methods;
}

constexpr std::array<sqlite3_io_methods, 6> kMethodTables = {
    methods_for(1, false), methods_for(1, false), methods_for(2, false),
    methods_for(2, true),  methods_for(3, false), methods_for(3, true),
};

const sqlite3_io_methods* methods_like(const sqlite3_io_methods* inner_methods) {
  const int version = inner_methods->iVersion < 1 ? 1 : inner_methods->iVersion > 3 ? 3 : inner_methods->iVersion;
  const bool shared_memory = version >= 2 && inner_methods->xShmMap != nullptr;
  return &kMethodTables[static_cast<std::size_t>((version - 1) * 2 + (shared_memory ? 1 : 0))];
}

// ---- the VFS's own methods, forwarded to "unix"

int open_file(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  auto* wrapped = reinterpret_cast<WrappedFile*>(file);
  sqlite3_file* in = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kInnerOffset);
  wrapped->base.pMethods = nullptr;
  wrapped->inner = in;
  wrapped->path = name;
  in->pMethods = nullptr;
  sqlite3_vfs* base = inner_vfs(vfs);
  clear_system_errors();
  const int code = full_when_out_of_space(base->xOpen(base, name, in, flags, out_flags));
  // An inner file with methods is closed through ours, even after a failed open.
  if (in->pMethods != nullptr) wrapped->base.pMethods = methods_like(in->pMethods);
  return code;
}
int delete_file(sqlite3_vfs* vfs, const char* name, int sync_folder) {
  return inner_vfs(vfs)->xDelete(inner_vfs(vfs), name, sync_folder);
}
int access_file(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  return inner_vfs(vfs)->xAccess(inner_vfs(vfs), name, flags, result);
}
int full_pathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return inner_vfs(vfs)->xFullPathname(inner_vfs(vfs), name, size, out);
}
void* dl_open(sqlite3_vfs* vfs, const char* name) { return inner_vfs(vfs)->xDlOpen(inner_vfs(vfs), name); }
void dl_error(sqlite3_vfs* vfs, int size, char* out) { inner_vfs(vfs)->xDlError(inner_vfs(vfs), size, out); }
void (*dl_sym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
  return inner_vfs(vfs)->xDlSym(inner_vfs(vfs), library, symbol);
}
void dl_close(sqlite3_vfs* vfs, void* library) { inner_vfs(vfs)->xDlClose(inner_vfs(vfs), library); }
int randomness(sqlite3_vfs* vfs, int size, char* out) { return inner_vfs(vfs)->xRandomness(inner_vfs(vfs), size, out); }
int sleep_for(sqlite3_vfs* vfs, int microseconds) { return inner_vfs(vfs)->xSleep(inner_vfs(vfs), microseconds); }
int current_time(sqlite3_vfs* vfs, double* now) { return inner_vfs(vfs)->xCurrentTime(inner_vfs(vfs), now); }
int get_last_error(sqlite3_vfs* vfs, int size, char* out) {
  return inner_vfs(vfs)->xGetLastError(inner_vfs(vfs), size, out);
}
int current_time_int64(sqlite3_vfs* vfs, sqlite3_int64* now) {
  return inner_vfs(vfs)->xCurrentTimeInt64(inner_vfs(vfs), now);
}
int set_system_call(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
  return inner_vfs(vfs)->xSetSystemCall(inner_vfs(vfs), name, call);
}
sqlite3_syscall_ptr get_system_call(sqlite3_vfs* vfs, const char* name) {
  return inner_vfs(vfs)->xGetSystemCall(inner_vfs(vfs), name);
}
const char* next_system_call(sqlite3_vfs* vfs, const char* name) {
  return inner_vfs(vfs)->xNextSystemCall(inner_vfs(vfs), name);
}

// Registers the VFS over "unix"; null when there is no "unix" VFS.
const char* register_vfs() {
  sqlite3_vfs* base = sqlite3_vfs_find("unix");
  if (base == nullptr) return nullptr;
  static sqlite3_vfs vfs{};  // registered for the life of the process, as SQLite requires
  vfs.iVersion = base->iVersion < 3 ? base->iVersion : 3;
  vfs.szOsFile = static_cast<int>(kInnerOffset) + base->szOsFile;
  vfs.mxPathname = base->mxPathname;
  vfs.zName = kVfsName;
  vfs.pAppData = base;
  vfs.xOpen = open_file;
  vfs.xDelete = delete_file;
  vfs.xAccess = access_file;
  vfs.xFullPathname = full_pathname;
  vfs.xDlOpen = dl_open;
  vfs.xDlError = dl_error;
  vfs.xDlSym = dl_sym;
  vfs.xDlClose = dl_close;
  vfs.xRandomness = randomness;
  vfs.xSleep = sleep_for;
  vfs.xCurrentTime = current_time;
  vfs.xGetLastError = get_last_error;
  if (vfs.iVersion >= 2) vfs.xCurrentTimeInt64 = current_time_int64;
  if (vfs.iVersion >= 3) {
    vfs.xSetSystemCall = set_system_call;
    vfs.xGetSystemCall = get_system_call;
    vfs.xNextSystemCall = next_system_call;
  }
  keep_btrfs_indexes_in_memory(base);
  // The "unix" VFS's open() records why a file could not be created.
  if (base->iVersion >= 3 && base->xGetSystemCall != nullptr) {
    real_open = base->xGetSystemCall(base, "open");
    if (real_open != nullptr)
      base->xSetSystemCall(base, "open", reinterpret_cast<sqlite3_syscall_ptr>(recording_open));
  }
  return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? kVfsName : nullptr;
}

}  // namespace

const char* backed_shm_vfs_name() {
  // A function-local static: registered once, whichever thread asks first.
  // Without it (no "unix" VFS), the default VFS serves: SQLite's own behaviour.
  static const char* const name = register_vfs();
  return name;
}

}  // namespace qinghe
