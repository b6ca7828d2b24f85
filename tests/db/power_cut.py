#!/usr/bin/env python3
"""Power-cut check: every write the program acknowledged survives a power cut.

Run by hand, as root (it needs a loop device and mount):

    sudo python3 tests/db/power_cut.py --driver build/test/tests/qinghe-driver --rounds 20

The workspace lives on a fresh ext4 file system in an image file, attached
through a loop device. Each round starts the command driver on it, with a
second connection open beside it (as a second window or a backup tool would
hold one), and sends it a random stream of writes: cases, events, tasks,
parties, work records, saved and exported deliverables, archived files. At a
random moment the power is cut:

  * every process on the workspace is killed (SIGKILL), and
  * the "disk" is the image file as the loop device has received it so far.
    It is copied at that instant; whatever the file system still held in
    memory (page cache, journal not yet committed) is lost, exactly what a
    power cut loses. The file system is mounted with commit=600, so nothing
    reaches the device unless someone syncs it: a write that was not synced
    is always lost, not only when the timing is unlucky.

The copy is then checked with e2fsck, mounted, and the driver started on it
(its start-up steps run as after a real cut). Every write answered before the
cut must be there: rows by id, the archived copies with their fingerprints,
the exported files with their content. Every exported file must match the
saved version its name carries (a version number reused after a cut would
give two different files of one name), and the database passes
integrity_check and material_check. The next round continues on that disk.

Emulating the cut by copying the loop device's backing file needs no kernel
module (device-mapper's flakey target is not available everywhere); its
limit is that the emulated disk has no volatile cache of its own, so writes
the device completed are never reordered or torn.
"""

import argparse
import hashlib
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

KIND_LABELS = {"work_log": "办案日志", "client_report": "客户汇报", "review_summary": "复盘总结"}
EXPORT_NAME = re.compile(r"^(?P<title>.+)-(?P<label>办案日志|客户汇报|复盘总结)-v(?P<version>\d+)(?:-\d+)?\.md$")


def run(*command, check=True):
    return subprocess.run(command, check=check, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


class Disk:
    """An ext4 file system in an image file, attached through a loop device."""

    def __init__(self, folder, size_mb):
        self.folder = folder
        self.image = os.path.join(folder, "disk.img")
        self.mount_point = os.path.join(folder, "mnt")
        os.makedirs(self.mount_point)
        with open(self.image, "wb") as image:
            image.truncate(size_mb << 20)
        run("mkfs.ext4", "-q", "-F", self.image)
        self.device = None

    def attach(self):
        self.device = run("losetup", "--find", "--show", "--direct-io=off", self.image).stdout.strip()
        run("mount", "-o", "commit=600", self.device, self.mount_point)

    def detach(self):
        run("umount", self.mount_point)
        run("losetup", "-d", self.device)
        self.device = None

    def cut(self):
        """The disk as the device has received it, taken now; the file system is discarded."""
        snapshot = self.image + ".cut"
        run("cp", "--sparse=always", self.image, snapshot)
        self.detach()  # flushes the lost state into the old image, which is dropped
        os.replace(snapshot, self.image)
        # Mounting replays the journal, as the next start after a cut would;
        # then the file system must check clean without any repair.
        self.attach()
        self.detach()
        fsck = run("e2fsck", "-f", "-n", self.image, check=False)
        return fsck.returncode, fsck.stdout.strip()


class Driver:
    def __init__(self, path, root):
        env = dict(os.environ, QINGHE_WORKSPACE=root)
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env, text=True)

    def ask(self, command, args=None):
        line = {"command": command}
        if args is not None:
            line["args"] = args
        try:
            self.process.stdin.write(json.dumps(line, ensure_ascii=False) + "\n")
            self.process.stdin.flush()
            answer = self.process.stdout.readline()
        except (BrokenPipeError, OSError):
            return None
        return json.loads(answer) if answer.endswith("\n") else None

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
        self.process.wait()

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)


class SecondConnection:
    """A connection held open beside the driver, as a second window or a backup tool holds one."""

    def __init__(self, database):
        code = ("import sqlite3, sys, time\n"
                "c = sqlite3.connect(sys.argv[1])\n"
                "c.execute('SELECT COUNT(*) FROM cases').fetchall()\n"
                "print('open', flush=True)\n"
                "time.sleep(86400)\n")
        self.process = subprocess.Popen([sys.executable, "-c", code, database], stdout=subprocess.PIPE, text=True)
        self.process.stdout.readline()

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()


class Workload:
    """Random writes; remembers every one the driver acknowledged."""

    def __init__(self, rng, source_folder):
        self.rng = rng
        self.source_folder = source_folder
        self.cases = []          # (id, title)
        self.acknowledged = []   # (what, details)
        self.counter = 0

    def next_request(self):
        self.counter += 1
        n = self.counter
        if not self.cases or self.rng.random() < 0.08:
            return "case", ("case_create", {"input": {"title": f"断电测试案件 {n}"}})
        case_id, _ = self.rng.choice(self.cases)
        when = "2024-03-05T01:30:00Z"
        choice = self.rng.random()
        if choice < 0.2:
            return "event", ("event_create", {"input": {"caseId": case_id, "eventType": "phone",
                                                        "title": f"电话 {n}", "occurredAt": when}})
        if choice < 0.32:
            return "task", ("task_create", {"input": {"caseId": case_id, "kind": "deadline", "title": f"期限 {n}",
                                                      "dueAt": "2030-01-01T00:00:00Z"}})
        if choice < 0.42:
            return "party", ("party_save", {"input": {"caseId": case_id, "name": f"当事人 {n}", "role": "client"}})
        if choice < 0.52:
            return "work_record", ("work_record_save", {"input": {"caseId": case_id, "title": f"记录 {n}",
                                                                  "body": f"正文 {n}"}})
        if choice < 0.72:
            kind = self.rng.choice(list(KIND_LABELS))
            return "deliverable", ("report_save", {"input": {
                "caseId": case_id, "kind": kind, "title": f"输出物 {n}", "periodStart": "2024-01-01T00:00:00Z",
                "periodEnd": "2024-12-31T00:00:00Z", "body": f"# 输出物 {n}\n\n" + "内容。" * self.rng.randint(1, 400)}})
        if choice < 0.85:
            saved = [d for w, d in self.acknowledged if w == "deliverable"]
            if saved:
                return "export", ("report_export", {"deliverableId": self.rng.choice(saved)["id"],
                                                    "format": "markdown"})
        paths = []
        for i in range(self.rng.randint(1, 3)):
            path = os.path.join(self.source_folder, f"材料 {n}-{i}.bin")
            with open(path, "wb") as out:
                out.write(os.urandom(self.rng.randint(1, 300_000)))
            paths.append(path)
        return "material", ("material_archive", {"input": {"caseId": case_id, "paths": paths}})

    def record(self, what, reply):
        self.acknowledged.append((what, reply))
        if what == "case":
            self.cases.append((reply["id"], reply["title"]))

    def forget(self, lost):
        """Drops writes found lost, so that later rounds neither build on them nor count them again."""
        self.acknowledged = [(w, d) for w, d in self.acknowledged if id(d) not in lost]
        live_cases = {d["id"] for w, d in self.acknowledged if w == "case"}
        self.cases = [c for c in self.cases if c[0] in live_cases]


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as source:
        for block in iter(lambda: source.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def verify(root, workload, driver):
    """Problems found on the disk after a cut, as (category, text), and the
    acknowledged replies (by id()) whose writes were lost."""
    problems = []
    lost = set()
    db = sqlite3.connect(f"file:{os.path.join(root, 'workspace.db')}?mode=ro", uri=True)
    one = lambda sql, *args: db.execute(sql, args).fetchone()
    tables = {"case": "cases", "event": "case_events", "task": "task_deadlines", "party": "case_parties",
              "work_record": "work_records"}
    exported_bodies = {}
    for what, reply in workload.acknowledged:
        if what in tables:
            if one(f"SELECT 1 FROM {tables[what]} WHERE id = ?", reply["id"]) is None:
                problems.append(("lost " + what, reply["id"]))
                lost.add(id(reply))
        elif what == "deliverable":
            row = one("SELECT version, body FROM deliverables WHERE id = ?", reply["id"])
            if row is None or row[0] != reply["version"] or row[1] != reply["body"]:
                problems.append(("lost deliverable", f"{reply['caseTitle']} v{reply['version']}"))
                lost.add(id(reply))
            exported_bodies[reply["id"]] = reply["body"]
        elif what == "export":
            path = reply["path"]
            if not os.path.isfile(path):
                problems.append(("lost export", path))
                lost.add(id(reply))
            elif reply["deliverable_body"] is not None:
                with open(path, encoding="utf-8") as exported:
                    if exported.read() != reply["deliverable_body"]:
                        problems.append(("export content", path))
        elif what == "material":
            for material in reply["materials"]:
                row = one("SELECT stored_path, sha256 FROM materials WHERE id = ?", material["id"])
                if row is None:
                    problems.append(("lost material", material["id"]))
                    lost.add(id(reply))
                    continue
                copy = os.path.join(root, row[0])
                if not os.path.isfile(copy) or sha256_of(copy) != row[1]:
                    problems.append(("material copy", row[0]))

    # Every exported file is the version its name carries: a number reused
    # after a cut would name two different texts alike.
    exports = os.path.join(root, "exports")
    for name in sorted(os.listdir(exports)):
        match = EXPORT_NAME.match(name)
        if not match:
            if name.endswith(".part"):
                problems.append(("export temporary left", name))
            continue
        kind = next(k for k, label in KIND_LABELS.items() if label == match["label"])
        row = one("SELECT d.body FROM deliverables d JOIN cases c ON c.id = d.case_id "
                  "WHERE c.title = ? AND d.kind = ? AND d.version = ?", match["title"], kind, int(match["version"]))
        with open(os.path.join(exports, name), encoding="utf-8") as exported:
            content = exported.read()
        if row is None:
            problems.append(("export of a version the database lost", name))
        elif row[0] != content:
            problems.append(("version number reused", name))

    if one("PRAGMA integrity_check")[0] != "ok":
        problems.append(("integrity_check", "failed"))
    db.close()
    check = driver.ask("material_check")
    if check != {"ok": []}:
        problems.append(("material_check", json.dumps(check, ensure_ascii=False)[:200]))
    staging = os.path.join(root, "recovery", "staging")
    left = [n for n in os.listdir(staging) if n.endswith((".part", ".relocate"))]
    if left:
        problems.append(("staging leftovers after start", f"{len(left)} files"))
    return problems, lost


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--driver", default="build/test/tests/qinghe-driver")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--min-seconds", type=float, default=0.5, help="shortest time before a cut")
    parser.add_argument("--max-seconds", type=float, default=3.0, help="longest time before a cut")
    parser.add_argument("--size-mb", type=int, default=512)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--work-dir", default=None, help="where the image lives (default: a new folder in /var/tmp)")
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("power_cut.py needs root (loop device and mount)")
    driver_path = os.path.abspath(args.driver)
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    with open("/proc/sys/vm/dirty_expire_centisecs") as expire:
        expire_seconds = int(expire.read()) / 100
    print(f"seed {seed}; driver {driver_path}; unsynced data reaches the device after {expire_seconds:.0f} s at the "
          f"earliest (vm.dirty_expire_centisecs), rounds last at most {args.max_seconds} s")

    folder = tempfile.mkdtemp(prefix="qinghe-power-cut-", dir=args.work_dir or "/var/tmp")
    source_folder = os.path.join(folder, "picked")
    os.makedirs(source_folder)
    disk = Disk(folder, args.size_mb)
    root = os.path.join(disk.mount_point, "workspace")
    workload = Workload(rng, source_folder)
    totals = {"rounds with lost writes": 0, "acknowledged": 0}
    all_problems = {}  # category: texts, each once
    try:
        disk.attach()
        for round_number in range(1, args.rounds + 2):
            driver = Driver(driver_path, root)
            started = driver.ask("workspace_info")
            if not started or "ok" not in started:
                sys.exit(f"round {round_number}: the driver did not start: {driver.process.stderr.read()}")
            if workload.acknowledged:
                problems, lost = verify(root, workload, driver)
                workload.forget(lost)
                totals["rounds with lost writes"] += 1 if lost else 0
                for category, text in problems:
                    all_problems.setdefault(category, {})[text] = None
                summary = ", ".join(f"{c}: {sum(1 for p in problems if p[0] == c)}"
                                    for c in sorted({p[0] for p in problems})) or "every acknowledged write is there"
                print(f"  after the cut: {summary}")
            if round_number > args.rounds:
                driver.close()
                break

            second = SecondConnection(os.path.join(root, "workspace.db"))
            deadline = time.monotonic() + rng.uniform(args.min_seconds, args.max_seconds)
            cut_done = threading.Event()

            def cut_power():
                driver.kill()
                second.kill()
                cut_done.set()

            timer = threading.Timer(deadline - time.monotonic(), cut_power)
            timer.start()
            answered = 0
            while not cut_done.is_set():
                what, (command, request_args) = workload.next_request()
                reply = driver.ask(command, request_args)
                if reply is None:
                    break
                if "ok" not in reply:
                    sys.exit(f"round {round_number}: {command} failed: {reply}")
                ok = reply["ok"]
                if what == "export":
                    body = next((d["body"] for w, d in workload.acknowledged
                                 if w == "deliverable" and d["id"] == request_args["deliverableId"]), None)
                    ok = dict(ok, deliverable_body=body)
                elif what == "material":
                    ok = {"materials": ok}
                workload.record(what, ok)
                answered += 1
            timer.join()
            cut_done.wait()
            fsck_status, fsck_text = disk.cut()
            if fsck_status != 0:
                all_problems.setdefault("e2fsck", {})[fsck_text] = None
            totals["acknowledged"] += answered
            print(f"round {round_number}: {answered} writes acknowledged, then the power was cut "
                  f"(e2fsck after the journal replay: {'clean' if fsck_status == 0 else fsck_text})")
            disk.attach()
            for name in os.listdir(source_folder):
                os.remove(os.path.join(source_folder, name))
    finally:
        if disk.device:
            disk.detach()
        shutil.rmtree(folder, ignore_errors=True)

    print(f"\n{args.rounds} power cuts, {totals['acknowledged']} acknowledged writes; "
          f"{totals['rounds with lost writes']} cuts lost acknowledged writes")
    for category, texts in sorted(all_problems.items()):
        print(f"  {category}: {len(texts)} (e.g. {next(iter(texts))})")
    sys.exit(1 if all_problems else 0)


if __name__ == "__main__":
    main()
