"""Shared pieces of the window tests: a private Xvfb, the program's
environment, waiting with a deadline, and ending every process a test
started by its id (with the descendants it left, read from /proc)."""

import os
import select
import signal
import subprocess
import tempfile
import time


def wait_for(predicate, timeout, interval=0.05, what="condition"):
    """Polls `predicate` until it returns a true value; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def descendants(pid):
    """Every live descendant of `pid`, children before grandchildren."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                # The parent id follows the command name, which ends with the last ')'.
                fields = stat.read().rsplit(b")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(0), []):
            found.append(child)
            queue.append(child)
    return found


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            return stat.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except OSError:
        return False


def end_tree(process, grace=5.0):
    """Ends `process` (a Popen) and all its descendants, by id: TERM, then KILL."""
    if process is None:
        return
    pids = descendants(process.pid) + [process.pid]
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline:
        if process.poll() is not None and not any(_alive(pid) for pid in pids if pid != process.pid):
            break
        time.sleep(0.05)
    for pid in pids:
        if _alive(pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass


class Xvfb:
    """A private X server on a free display, 1600 × 1000, no TCP."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.process.poll() is not None:
                os.close(read_end)
                end_tree(self.process)
                raise AssertionError("Xvfb did not start")
            ready, _, _ = select.select([read_end], [], [], 0.2)
            if not ready:
                continue
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        end_tree(self.process)


def program_environment(display, scratch, **extra):
    """The environment for the program under test: our display, quiet GTK,
    and every per-user folder inside `scratch`, so nothing touches the
    real home. `extra` adds or (with None) removes variables."""
    env = {key: value for key, value in os.environ.items() if not key.startswith(("QINGHE_", "XDG_"))}
    env.update({
        "GSETTINGS_BACKEND": "memory",
        "NO_AT_BRIDGE": "1",
        "XDG_DATA_HOME": os.path.join(scratch, "xdg-data"),
        "XDG_CACHE_HOME": os.path.join(scratch, "xdg-cache"),
        "XDG_CONFIG_HOME": os.path.join(scratch, "xdg-config"),
        "XDG_RUNTIME_DIR": os.path.join(scratch, "xdg-runtime"),
    })
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    if display is None:
        env.pop("DISPLAY", None)
    else:
        env["DISPLAY"] = display
    env.pop("WAYLAND_DISPLAY", None)
    for key, value in extra.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


def read_text(path):
    try:
        with open(path, encoding="utf-8") as handle:
            return handle.read()
    except FileNotFoundError:
        return ""


def scratch_dir():
    return tempfile.TemporaryDirectory(prefix="qinghe-window-")
