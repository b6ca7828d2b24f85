#!/usr/bin/env python3
"""A full disk and a workspace that cannot be written, on a small file system made here.

The workspace lives on a 64 MiB ext4 file system (1 KiB blocks, `-m 0`) in an
image file attached through a loop device, filled until little room is left.
Each command runs in a driver process of its own, so that every command opens
the database, and with it the log index (`workspace.db-shm`), anew:

  * a full disk: with the free space walking up and down through the last
    tens of KiB, `case_create` with a 3,000-character title must never end its
    process by a signal; each answer is the new case or an error that says the
    disk is full (never "disk I/O error"), a start that fails says the same,
    archiving a file says it too, nothing acknowledged is lost, and once space
    is freed the next write succeeds and leaves no log files behind;
  * a workspace that cannot be written (a read-only file system, a folder or a
    database file the user may not write): the start is refused with a message
    that names the place and says that the workspace cannot be written.

Needs root (a loop device, a mount, a second user for the permission cases).
Where the file system cannot be made or mounted the test fails; it never skips.

    sudo python3 tests/db/full_disk_test.py --driver build/test/tests/qinghe-driver
"""

import argparse
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile

DISK_FULL = "磁盘空间不足，请释放磁盘空间后重试"
NOT_WRITABLE = "工作区无法写入（只读，或没有写入权限），请检查该位置的权限，或换用可写入的位置"
LONG_TITLE = "长" * 3000
FREE_KIB = list(range(96, 3, -1)) + list(range(4, 97))  # KiB left before each command
NOBODY = 65534


def run(*command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


# The file systems made here: how to make each, its image's size (xfs and btrfs
# refuse smaller ones), and the mount options.
MAKE = {
    "ext4": (["mkfs.ext4", "-q", "-F", "-m", "0", "-b", "1024"], 64),  # 1 KiB blocks, smaller than a page
    "ext4-few-inodes": (["mkfs.ext4", "-q", "-F", "-m", "0", "-N", "64"], 64),
    "xfs": (["mkfs.xfs", "-q", "-f"], 300),
    "btrfs": (["mkfs.btrfs", "-q", "-f"], 128),
}


class SmallDisk:
    """A small file system of one kind in an image file on a loop device; taken apart whatever happens.

    ext4 is mounted with errors=remount-ro, so that an error makes it read-only
    even while files on it are open for writing (a remount is then refused)."""

    def __init__(self, folder, kind="ext4"):
        self.kind = kind
        self.image = os.path.join(folder, kind + ".img")
        self.mount_point = os.path.join(folder, kind)
        self.device = None
        self.mounted = False
        os.makedirs(self.mount_point)
        make, size_mb = MAKE[kind]
        with open(self.image, "wb") as image:
            image.truncate(size_mb << 20)
        run(*make, self.image)
        self.device = run("losetup", "--find", "--show", self.image).stdout.strip()
        self.mount()
        os.chmod(self.mount_point, 0o755)
        self.filler = os.path.join(self.mount_point, "filler")
        open(self.filler, "wb").close()

    def mount(self):
        options = ["-o", "errors=remount-ro"] if self.kind.startswith("ext4") else []
        run("mount", *options, self.device, self.mount_point)
        self.mounted = True

    def unmount(self):
        if self.mounted:
            if subprocess.run(["umount", self.mount_point]).returncode != 0:
                subprocess.run(["umount", "-l", self.mount_point])
            self.mounted = False

    def close(self):
        self.unmount()
        if self.device:
            subprocess.run(["losetup", "-d", self.device])
            self.device = None

    def free(self):
        info = os.statvfs(self.mount_point)
        return info.f_bavail * info.f_frsize

    def leave(self, free_bytes):
        """Grows or shrinks the filler until about `free_bytes` are free."""
        for _ in range(3):
            if self.kind == "btrfs":
                os.sync()  # btrfs counts the free space of what it has written out
            size = os.path.getsize(self.filler) + self.free() - free_bytes
            if size < os.path.getsize(self.filler):
                os.truncate(self.filler, max(size, 0))
            elif size > os.path.getsize(self.filler):
                with open(self.filler, "r+b") as filler:
                    try:
                        os.posix_fallocate(filler.fileno(), 0, size)
                    except OSError:
                        pass  # the extent tree took a block: close enough
            if abs(self.free() - free_bytes) <= 1024:
                return

    def remount(self, mode):
        run("mount", "-o", "remount," + mode, self.mount_point)

def drive(driver, root, requests, user=None):
    """One driver process: (exit status, answers, standard error). A negative status is a signal."""
    env = dict(os.environ, QINGHE_WORKSPACE=root)
    lines = "".join(json.dumps(r, ensure_ascii=False) + "\n" for r in requests)
    as_user = None
    if user is not None:
        def as_user():
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)
    done = subprocess.run([driver], input=lines, capture_output=True, text=True, env=env, timeout=120,
                          preexec_fn=as_user)
    answers = [json.loads(line) for line in done.stdout.splitlines() if line.strip()]
    return done.returncode, answers, done.stderr.strip()


def case_create(title):
    return {"command": "case_create", "args": {"input": {"title": title}}}


def check_full_disk(driver, disk, sources):
    failures = []
    root = os.path.join(disk.mount_point, "full")
    database = os.path.join(root, "workspace.db")
    acknowledged = {}

    status, answers, stderr = drive(driver, root, [case_create("满盘之前的案件")])
    if status != 0 or not answers or "ok" not in answers[0]:
        return [f"the first case could not be created: {status} {answers} {stderr}"]
    acknowledged[answers[0]["ok"]["id"]] = "满盘之前的案件"

    # The free space set anew before each command, down to 4 KiB and up again:
    # every amount at which the log index, the log and the new rows compete for
    # the last blocks, and writes that follow refused ones.
    refused = 0
    written_after_refusal = 0
    for free_kib in FREE_KIB:
        disk.leave(free_kib << 10)
        status, answers, stderr = drive(driver, root, [case_create(LONG_TITLE)])
        where = f"{free_kib} KiB free"
        if status < 0:
            failures.append(f"{where}: the driver was killed by {signal.Signals(-status).name}")
            continue
        if status != 0:  # the start itself failed
            if DISK_FULL not in stderr or database not in stderr:
                failures.append(f"{where}: the start failed without saying the disk is full: {stderr}")
            refused += 1
            continue
        answer = answers[0] if answers else {}
        if "ok" in answer:
            acknowledged[answer["ok"]["id"]] = LONG_TITLE
            written_after_refusal += refused > 0
            continue
        error = answer.get("error", {})
        if error.get("code") != "db" or DISK_FULL not in error.get("message", "") or "disk I/O error" in str(answer):
            failures.append(f"{where}: not the disk-full error: {answer} {stderr}")
        refused += 1
    if refused == 0 or written_after_refusal == 0:
        failures.append(f"the disk never filled up and emptied again: {refused} refused, "
                        f"{written_after_refusal} written after a refusal")

    # Archiving onto the full disk: the copy fails for want of space.
    disk.leave(48 << 10)
    status, answers, stderr = drive(driver, root, [
        {"command": "case_list", "args": {"filter": {}}},
        {"command": "material_archive", "args": {"input": {"caseId": next(iter(acknowledged)), "paths": sources}}},
    ])
    archive = answers[1] if len(answers) > 1 else {}
    if status != 0 or archive.get("error", {}).get("code") != "io" or DISK_FULL not in archive["error"]["message"]:
        failures.append(f"archiving onto the full disk: {status} {archive} {stderr}")

    # Space freed: the next write succeeds, and its close leaves no log files.
    os.truncate(disk.filler, 0)
    status, answers, stderr = drive(driver, root, [case_create("腾出空间之后的案件")])
    if status != 0 or not answers or "ok" not in answers[0]:
        failures.append(f"the write after space was freed failed: {status} {answers} {stderr}")
    else:
        acknowledged[answers[0]["ok"]["id"]] = "腾出空间之后的案件"
    for leftover in ("workspace.db-wal", "workspace.db-shm"):
        if os.path.exists(os.path.join(root, leftover)):
            failures.append(f"{leftover} stayed after the last connection closed")

    db = sqlite3.connect(f"file:{database}?mode=ro", uri=True)
    try:
        stored = dict(db.execute("SELECT id, title FROM cases").fetchall())
    finally:
        db.close()
    lost = [case_id for case_id, title in acknowledged.items() if stored.get(case_id) != title]
    if lost:
        failures.append(f"{len(lost)} of {len(acknowledged)} acknowledged cases were lost: {lost}")
    print(f"full disk: {len(FREE_KIB)} commands, {refused} refused for want of space, "
          f"{len(acknowledged)} cases acknowledged and kept")
    return failures


def check_unwritable_workspace(driver, disk):
    """Each start is refused with a message that names the place that cannot be written."""
    folder_root = os.path.join(disk.mount_point, "unwritable-folder")
    database_root = os.path.join(disk.mount_point, "unwritable-database")
    database = os.path.join(database_root, "workspace.db")
    locked = os.path.join(disk.mount_point, "locked")
    for root in (folder_root, database_root):
        status, _, stderr = drive(driver, root, [case_create("只读之前的案件")])
        if status != 0:
            return [f"{root}: the workspace could not be made: {stderr}"]

    def unwritable_database():
        os.chmod(database_root, 0o777)
        os.chmod(database, 0o444)

    cases = [
        # (label, root, the place the message names, the user the driver runs as, how it becomes unwritable)
        ("a folder the user may not write", folder_root, folder_root, NOBODY, lambda: os.chmod(folder_root, 0o755)),
        ("a database file the user may not write", database_root, database, NOBODY, unwritable_database),
        ("a new workspace in a folder the user may not write", os.path.join(locked, "案卷", "workspace"), locked,
         NOBODY, lambda: os.makedirs(locked, 0o755)),
        # Last: the whole file system stays read-only until the end.
        ("a read-only file system", folder_root, folder_root, None, lambda: disk.remount("ro")),
    ]
    failures = []
    for label, root, named, user, make_unwritable in cases:
        make_unwritable()
        status, _, stderr = drive(driver, root, [{"command": "workspace_info"}], user=user)
        expected = f"文件操作失败：{named}：{NOT_WRITABLE}"
        if status != 1 or expected not in stderr:
            failures.append(f"{label}: expected a refused start with «{expected}», got {status}: {stderr}")
    disk.remount("rw")
    return failures


def run_file_system_test(description, check):
    """The command line of a test on file systems it makes: needs root and --driver.

    `check(driver, folder)` answers the list of failures; `folder` is a fresh
    folder, removed afterwards. Returns the exit status."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--driver", required=True)
    arguments = parser.parse_args()
    if os.geteuid() != 0:
        print("FAIL: needs root to make and mount its file systems", file=sys.stderr)
        return 1
    folder = tempfile.mkdtemp(prefix="qinghe-disk-")
    # A stop from outside (a test timeout) still takes the mounts apart.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    try:
        failures = check(os.path.abspath(arguments.driver), folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if not failures:
        print("passed")
    return 1 if failures else 0


def check_full_and_unwritable(driver, folder):
    os.chmod(folder, 0o755)  # the permission cases run the driver as another user
    # ... who may not reach the build's own copy (under root's home, say).
    reachable = os.path.join(folder, "qinghe-driver")
    shutil.copy2(driver, reachable)
    os.chmod(reachable, 0o755)
    disk = None
    try:
        try:
            disk = SmallDisk(folder, "ext4")
        except (subprocess.CalledProcessError, OSError) as error:
            output = getattr(error, "output", "") or ""
            return [f"could not make and mount the small file system: {error} {output}"]
        source = os.path.join(folder, "证据材料.bin")
        with open(source, "wb") as file:
            file.write(os.urandom(256 << 10))
        return check_full_disk(reachable, disk, [source]) + check_unwritable_workspace(reachable, disk)
    finally:
        if disk:
            disk.close()


if __name__ == "__main__":
    sys.exit(run_file_system_test(__doc__, check_full_and_unwritable))
