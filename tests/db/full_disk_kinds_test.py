#!/usr/bin/env python3
"""A full or read-only disk of every kind, met by a session that started before.

Each small file system is made here (ext4 with 1 KiB blocks, ext4 with very
few inodes, xfs, btrfs) and a driver session starts on it before it is filled
(its blocks; on the ext4 with few inodes, its inodes). Then:

  * the running session still reads: `workspace_info`, `case_list` and
    `case_get` answer;
  * its write answers the disk-full text (where only the inodes ran out, a
    write that makes no file may also succeed);
  * a start on the full disk, beside the running session and in a workspace
    whose log files were removed when it last closed, reads or is refused with
    the disk-full text;
  * once space is freed the session's next write succeeds, and its end leaves
    no log files behind.

On btrfs, single writes as the free space walks through the last half MiB,
then 5 processes of 60 writes at once, must never end a process by a signal.
Whether a write into the log's index through its memory map finds no space
(SIGBUS) depends on the kernel and on when the index's pages are written back;
what keeps every kernel from it is that the index is mapped from /dev/shm, not
from btrfs: a running session maps no index file of the btrfs disk. And
another program (Python's sqlite3, on SQLite's own VFS) meanwhile finds the
database busy for writing instead of writing past that index (SQLite says
"database is locked" or, after its retries, "locking protocol"). An index file
in /dev/shm that another user made for the workspace is never used.

Then the ext4 turns read-only under a running session (an error, with
errors=remount-ro: the kernel refuses to remount a file system read-only while
a file on it is open for writing): the session reads, its writes answer the
cannot-be-written text (a database write and archiving a file alike), a start
reads or is refused with that text, and once the file system is checked and
mounted again the next write succeeds.

No driver may end by a signal anywhere. Needs root (loop devices, mounts);
where a file system cannot be made, mounted or made read-only the test fails,
it never skips.

    sudo python3 tests/db/full_disk_kinds_test.py --driver build/test/tests/qinghe-driver
"""

import json
import os
import select
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading

from full_disk_test import DISK_FULL, LONG_TITLE, NOT_WRITABLE, SmallDisk, case_create, drive, run_file_system_test

HANG_GUARD = 120  # seconds for one answer: a guard, never a measure


class Session:
    """A driver process that keeps running between requests, as the window does."""

    def __init__(self, driver, root):
        self.process = subprocess.Popen([driver], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True,
                                        env=dict(os.environ, QINGHE_WORKSPACE=root))

    @staticmethod
    def with_case(driver, root, title):
        """(the session, the id of the case it created first); (its answer, None) where it could not."""
        session = Session(driver, root)
        created = session.ask(**case_create(title))
        if "ok" not in created:
            session.end()
            return created, None
        return session, created["ok"]["id"]

    def ask(self, command, args=None):
        """The answer object, or {"ended": status} once the process has ended."""
        request = {"command": command, "args": args or {}}
        try:
            self.process.stdin.write(json.dumps(request, ensure_ascii=False) + "\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            return {"ended": self.process.wait(HANG_GUARD)}
        ready, _, _ = select.select([self.process.stdout], [], [], HANG_GUARD)
        line = self.process.stdout.readline() if ready else ""
        if not line:
            if not ready:
                self.process.kill()
            return {"ended": self.process.wait(HANG_GUARD)}
        return json.loads(line)

    def end(self):
        """(exit status, standard error)."""
        self.process.stdin.close()
        status = self.process.wait(HANG_GUARD)
        return status, self.process.stderr.read().strip()


def check_reads(session, case_id):
    """The session's reads answer, and answer the case: a list of failures."""
    failures = []
    for command, args, answered in (
            ("workspace_info", {}, lambda reply: reply["caseCount"] >= 1),
            ("case_list", {"filter": {}}, lambda reply: case_id in [case["id"] for case in reply]),
            ("case_get", {"caseId": case_id}, lambda reply: reply["id"] == case_id)):
        answer = session.ask(command, args)
        if "ok" not in answer or not answered(answer["ok"]):
            failures.append(f"{command}: {str(answer)[:300]}")
    return failures


def signal_name(status):
    return signal.Signals(-status).name


def answers_with(answer, text):
    error = answer.get("error", {})
    return error.get("code") == "db" and text in error.get("message", "")


def start_reads_or_says(driver, root, text):
    """A failure, or None: a start reads, or is refused with `text`."""
    status, answers, stderr = drive(driver, root, [{"command": "workspace_info"}])
    if status < 0:
        return f"the start was killed by {signal_name(status)}"
    if status == 0 and answers and "ok" in answers[0]:
        return None
    if status == 1 and text in stderr:
        return None
    return f"the start neither read nor said «{text}»: {status} {answers} {stderr}"


def fill(disk):
    """Takes the blocks, or on the disk with few inodes every inode, until nothing is left."""
    if disk.kind == "ext4-few-inodes":
        folder = os.path.join(disk.mount_point, "inodes")
        os.makedirs(folder)
        while True:
            try:
                open(os.path.join(folder, str(len(os.listdir(folder)))), "wb").close()
            except OSError:
                return
    with open(disk.filler, "r+b") as filler:
        size, step = 0, 16 << 20
        while step >= 1024:
            try:
                os.posix_fallocate(filler.fileno(), size, step)
                size += step
            except OSError:
                step //= 2


def free(disk):
    shutil.rmtree(os.path.join(disk.mount_point, "inodes"), ignore_errors=True)
    os.truncate(disk.filler, 0)


def check_full_disk(driver, disk):
    failures = []
    where = disk.kind
    root = os.path.join(disk.mount_point, "session")
    closed = os.path.join(disk.mount_point, "closed")
    status, _, stderr = drive(driver, closed, [case_create("关闭的工作区")])
    if status != 0:
        return [f"{where}: a workspace could not be made: {status} {stderr}"]
    session, case_id = Session.with_case(driver, root, "满盘之前的案件")
    if not case_id:
        return [f"{where}: the first case could not be created: {session}"]

    fill(disk)
    failures += [f"{where}, on the full disk: {failure}" for failure in check_reads(session, case_id)]
    write = session.ask(**case_create(LONG_TITLE))
    only_inodes = disk.kind == "ext4-few-inodes"
    if not answers_with(write, DISK_FULL) and not (only_inodes and "ok" in write):
        failures.append(f"{where}: the write on the full disk: {str(write)[:300]}")
    for label, start_root in (("beside the running session", root), ("without log files", closed)):
        failure = start_reads_or_says(driver, start_root, DISK_FULL)
        if failure:
            failures.append(f"{where}, a start {label}: {failure}")

    free(disk)
    if "ok" not in session.ask(**case_create("腾出空间之后的案件")):
        failures.append(f"{where}: the write after space was freed failed")
    status, stderr = session.end()
    if status != 0:
        failures.append(f"{where}: the session ended with {status}: {stderr}")
    for leftover in ("workspace.db-wal", "workspace.db-shm"):
        if os.path.exists(os.path.join(root, leftover)):
            failures.append(f"{where}: {leftover} stayed after the session ended")
    print(f"{where}: full disk checked")
    return failures


def check_signals(driver, disk):
    """Single writes through the last half MiB, down and up; then 5 processes of 60 writes at once."""
    root = os.path.join(disk.mount_point, "signals")
    failures = []
    killed = []

    def note(status, answers, stderr, label):
        if status < 0:
            killed.append(f"{label}: {signal_name(status)}")
        elif status != 0 and DISK_FULL not in stderr:
            failures.append(f"{disk.kind} {label}: the start failed without saying the disk is full: {stderr}")
        for answer in answers:
            if "ok" not in answer and not answers_with(answer, DISK_FULL):
                failures.append(f"{disk.kind} {label}: not the disk-full error: {str(answer)[:300]}")
                break

    status, _, stderr = drive(driver, root, [case_create("第一件")])
    if status != 0:
        return [f"{disk.kind}: the signals' workspace could not be made: {stderr}"]
    amounts = list(range(512, 0, -8)) + list(range(0, 513, 8))
    for kib in amounts:
        disk.leave(kib << 10)
        note(*drive(driver, root, [case_create(LONG_TITLE)]), f"one write at {kib} KiB free")
    for kib in (256, 64, 16):
        disk.leave(kib << 10)
        results = []
        writers = [threading.Thread(target=lambda: results.append(
            drive(driver, root, [case_create("并发" * 1000)] * 60))) for _ in range(5)]
        for writer in writers:
            writer.start()
        for writer in writers:
            writer.join()
        for result in results:
            note(*result, f"60 writes of 5 at {kib} KiB free")
    os.truncate(disk.filler, 0)
    if killed:
        failures.append(f"{disk.kind}: {len(killed)} processes killed: {killed}")
    print(f"{disk.kind}: {len(amounts)} single writes and 5 × 60 writes three times, {len(killed)} killed")
    return failures


def check_planted_index(driver, disk, root):
    """An index file in /dev/shm that another user made for the workspace is never used."""
    status, _, stderr = drive(driver, root, [{"command": "workspace_info"}])
    if status != 0:
        return [f"{disk.kind}: the index's workspace could not be made: {stderr}"]
    database = os.stat(os.path.join(root, "workspace.db"))
    planted = f"/dev/shm/qinghe-{database.st_dev:x}-{database.st_ino:x}.db-shm"
    with open(planted, "wb") as file:
        file.write(b"\xff" * 32768)
    os.chown(planted, 65534, 65534)  # nobody's
    try:
        status, answers, stderr = drive(driver, root, [{"command": "case_list", "args": {"filter": {}}}])
        unchanged = os.path.exists(planted) and open(planted, "rb").read() == b"\xff" * 32768
    finally:
        if os.path.exists(planted):
            os.remove(planted)
    failures = []
    if status == 0 and answers and "ok" in answers[0]:
        failures.append(f"{disk.kind}: a start used an index file another user made")
    if not unchanged:
        failures.append(f"{disk.kind}: an index file another user made was written to or removed")
    return failures


def check_index_in_memory(driver, disk):
    """On btrfs the session maps its log's index from /dev/shm, and another program cannot write meanwhile."""
    root = os.path.join(disk.mount_point, "index")
    failures = check_planted_index(driver, disk, root)
    session, case_id = Session.with_case(driver, root, "索引所在的案件")
    if not case_id:
        return failures + [f"{disk.kind}: the index's case could not be created: {session}"]
    with open(f"/proc/{session.process.pid}/maps") as maps:
        mapped = {line.split(maxsplit=5)[5].strip() for line in maps if len(line.split(maxsplit=5)) == 6}
    indexes = sorted(path for path in mapped if path.endswith("-shm"))
    if not indexes or any(path.startswith(disk.mount_point + "/") for path in indexes):
        failures.append(f"{disk.kind}: the session maps its index from {indexes}, not from /dev/shm")
    foreign = sqlite3.connect(os.path.join(root, "workspace.db"), timeout=0.2, isolation_level=None)
    try:
        foreign.execute("BEGIN IMMEDIATE")
        foreign.execute("ROLLBACK")
        failures.append(f"{disk.kind}: another program could write while the session ran")
    except sqlite3.OperationalError as error:
        # Busy, or after SQLite's retries "locking protocol": either way refused.
        if "locked" not in str(error) and "locking protocol" not in str(error):
            failures.append(f"{disk.kind}: another program's write: {error}")
    finally:
        foreign.close()
    if "ok" not in session.ask(**case_create("另一程序之后的案件")) or \
            "ok" not in session.ask("case_get", {"caseId": case_id}):
        failures.append(f"{disk.kind}: the session could not go on after another program tried to write")
    status, stderr = session.end()
    if status != 0:
        failures.append(f"{disk.kind}: the index's session ended with {status}: {stderr}")
    left = [path for path in indexes + [os.path.join(root, "workspace.db-shm")] if os.path.exists(path)]
    if left:
        failures.append(f"{disk.kind}: the index stayed after the session ended: {left}")
    print(f"{disk.kind}: index in memory checked")
    return failures


def make_read_only(disk):
    """Turns the mounted ext4 read-only by an error, as a failing disk would."""
    trigger = f"/sys/fs/ext4/{os.path.basename(disk.device)}/trigger_fs_error"
    with open(trigger, "w") as control:
        control.write("1\n")
    probe = os.path.join(disk.mount_point, "probe")
    try:
        open(probe, "wb").close()
    except OSError:
        return
    raise OSError(f"the file system stayed writable after {trigger}")


def check_read_only(driver, disk, source):
    """`source`: a file elsewhere, to archive."""
    failures = []
    root = os.path.join(disk.mount_point, "read-only")
    session, case_id = Session.with_case(driver, root, "只读之前的案件")
    if not case_id:
        return [f"read-only: the first case could not be created: {session}"]
    make_read_only(disk)
    failures += [f"read-only: {failure}" for failure in check_reads(session, case_id)]
    write = session.ask(**case_create("只读之后的案件"))
    if not answers_with(write, NOT_WRITABLE):
        failures.append(f"read-only: the write: {write}")
    archive = session.ask("material_archive", {"input": {"caseId": case_id, "paths": [source]}})
    if archive.get("error", {}).get("code") != "io" or NOT_WRITABLE not in archive["error"]["message"]:
        failures.append(f"read-only: archiving a file: {archive}")
    failure = start_reads_or_says(driver, root, NOT_WRITABLE)
    if failure:
        failures.append(f"read-only, a start: {failure}")
    status, stderr = session.end()
    if status < 0:
        failures.append(f"read-only: the session was killed by {signal_name(status)}")

    # Writable again: checked and mounted anew (ext4 keeps a file system that
    # met an error read-only until then).
    disk.unmount()
    subprocess.run(["e2fsck", "-fy", disk.image], capture_output=True)
    disk.mount()
    status, answers, stderr = drive(driver, root, [case_create("可写之后的案件"), {"command": "case_get",
                                                                             "args": {"caseId": case_id}}])
    if status != 0 or len(answers) != 2 or not all("ok" in answer for answer in answers):
        failures.append(f"read-only: the write once writable again: {status} {answers} {stderr}")
    print("read-only: checked")
    return failures


def check_every_kind(driver, folder):
    disks = []
    try:
        for kind in ("ext4", "ext4-few-inodes", "xfs", "btrfs"):
            disks.append(SmallDisk(folder, kind))
        failures = []
        for disk in disks:
            failures += check_full_disk(driver, disk)
        failures += check_index_in_memory(driver, disks[-1])
        failures += check_signals(driver, disks[-1])
        source = os.path.join(folder, "证据材料.txt")
        with open(source, "w") as file:
            file.write("只读时归档的材料")
        return failures + check_read_only(driver, disks[0], source)
    except (subprocess.CalledProcessError, OSError) as error:
        output = getattr(error, "output", "") or ""
        return [f"could not make, mount or change a file system: {error} {output}"]
    finally:
        for disk in disks:
            disk.close()


if __name__ == "__main__":
    sys.exit(run_file_system_test(__doc__, check_every_kind))
