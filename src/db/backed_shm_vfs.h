#pragma once
// The SQLite VFS every workspace connection opens through: the platform's
// "unix" VFS, forwarded call for call, except that each region of the
// write-ahead log's index (the memory-mapped `workspace.db-shm`) is given its
// disk space before the engine sees it, and that on btrfs the index is made
// without copy-on-write.
//
// Why: SQLite grows the index file by writing one byte at the end of each
// memory page, so on a file system with blocks smaller than a page the rest of
// the page stays a hole. The engine later writes into it through the shared
// mapping, and where the disk is full the kernel can only answer that write
// with SIGBUS: the process dies. Here every mapped region is write-faulted in
// at once (madvise MADV_POPULATE_WRITE), each time a connection maps it, which
// makes the file system allocate (or reserve) its blocks; where it cannot, the
// map fails with SQLITE_FULL, an error the command answers, instead of a
// signal. A kernel without MADV_POPULATE_WRITE (before Linux 5.14) keeps
// SQLite's behaviour. On btrfs a page written back reserves space again at its
// next write fault, so an index there could still raise SIGBUS between the map
// and the write: the index of a database on btrfs is kept in /dev/shm
// (index_in_memory.h). Where that cannot be, it is made empty and marked
// no-copy-on-write before SQLite first opens it, which makes such faults rarer.
// (The index stays for the whole run, see WorkspaceState: it is made once a
// session, not once a command.)
//
// Also, any write, truncation, sync or index growth that fails with ENOSPC or
// EDQUOT, and any file that cannot be created for want of space or of an
// inode, answers SQLITE_FULL (SQLite's own write does so for ENOSPC alone,
// keeps no errno for a failed commit, and reports a file it could not create
// as "unable to open database file"), so that the error says the disk is full.
//
// Not an fallocate() on the index file: that needs a descriptor of it, and
// closing one that is not SQLite's own drops every POSIX lock the process
// holds on the file, the log's write lock among them.

namespace qinghe {

// The VFS's name for sqlite3_open_v2. Registers it on the first call (safe
// from any thread); it is never the default VFS.
const char* backed_shm_vfs_name();

}  // namespace qinghe
