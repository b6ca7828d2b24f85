#pragma once
// The SQLite VFS every workspace connection opens through: the platform's
// "unix" VFS, forwarded call for call, except that each region of the
// write-ahead log's index (the memory-mapped `workspace.db-shm`) is given its
// disk space before the engine sees it.
//
// Why: SQLite grows the index file by writing one byte at the end of each
// memory page, so on a file system with blocks smaller than a page the rest of
// the page stays a hole. The engine later writes into it through the shared
// mapping, and where the disk is full the kernel can only answer that write
// with SIGBUS: the process dies. The index file is deleted when the last
// connection closes and grown anew by the next, so this happens at nearly every
// command on a full disk. Here every mapped region is write-faulted in at once
// (madvise MADV_POPULATE_WRITE), which makes the file system allocate (or
// reserve) its blocks; where it cannot, the map fails with SQLITE_FULL, an
// error the command answers, instead of a signal. A kernel without
// MADV_POPULATE_WRITE (before Linux 5.14) keeps SQLite's behaviour.
//
// Also, any write, truncation, sync or index growth that fails with ENOSPC or
// EDQUOT answers SQLITE_FULL (SQLite's own write does so for ENOSPC alone, and
// keeps no errno for a failed commit), so that the error says the disk is full.
//
// Not an fallocate() on the index file: that needs a descriptor of it, and
// closing one that is not SQLite's own drops every POSIX lock the process
// holds on the file, the log's write lock among them.

namespace qinghe {

// The VFS's name for sqlite3_open_v2. Registers it on the first call (safe
// from any thread); it is never the default VFS.
const char* backed_shm_vfs_name();

}  // namespace qinghe
