// A write that fails for want of disk space, or because the database may not
// be written, says so in words the user reads, whichever way SQLite reports
// it; every other failure keeps SQLite's text.

#include "db/db_error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/types.h>

#include <cerrno>

#include "db/backed_shm_vfs.h"
#include "support/temp_dir.h"

namespace qinghe {
namespace {

using testing::TempDir;

constexpr const char* kDiskFull = "数据库操作失败：磁盘空间不足，请释放磁盘空间后重试";
constexpr const char* kNotWritable =
    "数据库操作失败：工作区无法写入（只读，或没有写入权限），请检查该位置的权限，或换用可写入的位置";

// While armed, every write of the "unix" VFS fails with this errno (through
// its replaceable system calls), as on a disk without space or quota.
int write_error = 0;

ssize_t failing_write(int, const void*, size_t) {
  errno = write_error;
  return -1;
}
ssize_t failing_pwrite(int, const void*, size_t, off_t) {
  errno = write_error;
  return -1;
}
ssize_t failing_pwrite64(int, const void*, size_t, off64_t) {
  errno = write_error;
  return -1;
}

class FailingWrites {
 public:
  // No failure for an `error_number` of 0.
  explicit FailingWrites(int error_number) : unix_(sqlite3_vfs_find("unix")) {
    write_error = error_number;
    if (error_number == 0) return;
    unix_->xSetSystemCall(unix_, "write", reinterpret_cast<sqlite3_syscall_ptr>(failing_write));
    unix_->xSetSystemCall(unix_, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(failing_pwrite));
    unix_->xSetSystemCall(unix_, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(failing_pwrite64));
  }
  ~FailingWrites() {
    for (const char* call : {"write", "pwrite", "pwrite64"}) unix_->xSetSystemCall(unix_, call, nullptr);
  }

 private:
  sqlite3_vfs* unix_;
};

TEST(DbError, NoSpaceAndNoWriteAreSaidInTheUsersWords) {
  struct Case {
    const char* label;
    const char* vfs;
    const char* setup;  // run before the writes fail
    int write_error;    // 0: writes succeed
    const char* display;
  };
  const Case cases[] = {
      {"SQLITE_FULL", nullptr, "PRAGMA max_page_count = 3", 0, kDiskFull},
      // SQLite keeps the errno of a failure while a statement runs (here the
      // rollback journal's first write)...
      {"a write without quota while the statement runs", "unix", "CREATE TABLE t (x)", EDQUOT, kDiskFull},
      // ...but not of a failed commit (the log's frames are written at commit):
      // there the workspace's VFS answers SQLITE_FULL.
      {"a commit's write without quota", backed_shm_vfs_name(), "PRAGMA journal_mode = WAL; CREATE TABLE t (x)", EDQUOT,
       kDiskFull},
      {"any other I/O error at commit", backed_shm_vfs_name(), "PRAGMA journal_mode = WAL; CREATE TABLE t (x)", EIO,
       "数据库操作失败：disk I/O error"},
      // A database that could only be opened read-only refuses every write
      // with SQLITE_READONLY, as query_only does.
      {"a write to a database that is read-only", backed_shm_vfs_name(), "PRAGMA query_only = 1", 0, kNotWritable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.join("t.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, c.vfs),
              SQLITE_OK);
    sqlite3_extended_result_codes(db, 1);
    ASSERT_EQ(sqlite3_exec(db, c.setup, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    int code = SQLITE_OK;
    {
      FailingWrites failing(c.write_error);
      code = sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS t (x); INSERT INTO t VALUES (zeroblob(100000))", nullptr,
                          nullptr, nullptr);
    }
    ASSERT_NE(code, SQLITE_OK);
    const AppError error = db_error(db, sqlite3_extended_errcode(db));
    sqlite3_close(db);
    EXPECT_EQ(error.kind(), AppError::Kind::Db);
    EXPECT_EQ(error.display_text(), c.display);
  }
}

}  // namespace
}  // namespace qinghe
