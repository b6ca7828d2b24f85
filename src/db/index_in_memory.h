#pragma once
// Where a database on btrfs keeps its write-ahead log's index: in /dev/shm
// (tmpfs), not beside the database.
//
// Why: the engine writes its index (`X-shm`) through a shared memory map. On
// btrfs a write fault into a page that was written back reserves disk space
// again, in a file without copy-on-write too, and where the disk is full the
// kernel can only answer that write with SIGBUS: the process dies. The pages
// of a tmpfs file need no disk space. The index holds nothing of its own (the
// engine rebuilds it from the log whenever the last process using it went
// away), so it may live anywhere every process that opens the database agrees
// on: ours all name it by the database file's device and inode,
// "/dev/shm/qinghe-<device>-<inode>.db-shm", and take it only where its owner
// is the database's or their own.
//
// A program on SQLite's own VFS looks for the index beside the database. While
// a process of ours holds the index in memory, it holds a shared lock on the
// write, checkpoint and recovery bytes of that file (made empty where it is
// missing): such a program can then neither write, checkpoint nor rebuild the
// index, and finds the database busy rather than writing past ours.
//
// Done through the "unix" VFS's system calls: open() and unlink() of a name
// ending in "-shm" whose database lies on btrfs go to the memory file, and
// the close() of that descriptor releases the lock beside the database.
// Where /dev/shm is no tmpfs, everything stays as SQLite does it.

struct sqlite3_vfs;

namespace qinghe {

// Installs the redirection over `unix_vfs`'s open, unlink and close calls.
// Call once, before any connection opens through it.
void keep_btrfs_indexes_in_memory(sqlite3_vfs* unix_vfs);

// Whether the index of a database on btrfs is kept in memory: the
// redirection is installed and /dev/shm is a tmpfs.
bool btrfs_indexes_kept_in_memory();

}  // namespace qinghe
