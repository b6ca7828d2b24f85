"""Shared pieces of the window tests: a private Xvfb, the program's
environment, waiting on events with a hang guard, ending every process a
test started by its id (with the descendants it left, read from /proc), a
small WebDriver client for WebKitWebDriver (the driver process, a session
that starts the program with --automation, scripts, elements, input,
pictures), and the artefacts a failed test leaves for the next person to
read: build/test-artifacts/<test file>/<test>/ holds the driver's log, the
program's standard error and a picture of the screen at the failure."""

import base64
import json
import os
import re
import select
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request
import zlib

# How long a wait on the program may take before the test calls it hung. Only
# a guard: no test measures how long anything takes.
HANG_GUARD = 60

ARTIFACTS = os.environ.get("QINGHE_TEST_ARTIFACTS") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "test-artifacts")


def wait_for(predicate, timeout=HANG_GUARD, interval=0.05, what="condition"):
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
    """A private X server on a free display, 1600 × 1000, no TCP. Its screen
    is a file (XWD) that `picture` turns into a PNG, for failed tests."""

    def __enter__(self):
        self.screen_dir = tempfile.mkdtemp(prefix="qinghe-xvfb-")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
             "-fbdir", self.screen_dir],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + HANG_GUARD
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
        self._forget = on_failure(lambda folder: self.picture(os.path.join(folder, "screen.png")))
        return self

    def __exit__(self, *exc):
        self._forget()
        end_tree(self.process)
        shutil.rmtree(self.screen_dir, ignore_errors=True)

    def picture(self, path):
        """Saves the screen as it is now as a PNG at `path`."""
        with open(os.path.join(self.screen_dir, "Xvfb_screen0"), "rb") as handle:
            write_png(path, *xwd_to_rgb(handle.read()))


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


# ---------------------------------------------------------------------------
# What a failed test leaves behind.

_keepers = []


def on_failure(keep):
    """Registers `keep(folder)`, called with the failed test's artefact folder
    whenever a test fails while it is registered; returns the function that
    unregisters it."""
    _keepers.append(keep)
    return lambda: _keepers.remove(keep) if keep in _keepers else None


def keep_log(path, name):
    """Registers the copy of the log at `path` as `name`; returns the unregistering function."""
    return on_failure(lambda folder: shutil.copyfile(path, os.path.join(folder, name)))


def _test_file():
    return re.sub(r"_test$", "", os.path.splitext(os.path.basename(sys.argv[0]))[0])


def _keep_artifacts(test):
    name = re.sub(r"[^A-Za-z0-9_.-]+", "_", test.id().replace("__main__.", "")).strip("_")
    folder = os.path.join(ARTIFACTS, _test_file(), name)
    os.makedirs(folder, exist_ok=True)
    notes = []
    for keep in list(_keepers):
        try:
            keep(folder)
        except Exception as error:  # a broken program may leave nothing to keep
            notes.append(f"{type(error).__name__}: {error}")
    if notes:
        with open(os.path.join(folder, "not-kept.txt"), "w", encoding="utf-8") as handle:
            handle.write("\n".join(notes) + "\n")
    sys.stderr.write(f"\n(artefacts of {test.id()} in {os.path.abspath(folder)})\n")


class _KeepingResult(unittest.TextTestResult):
    """Keeps the artefacts at the moment a test fails, while the program still runs."""

    def addError(self, test, err):
        _keep_artifacts(test)
        super().addError(test, err)

    def addFailure(self, test, err):
        _keep_artifacts(test)
        super().addFailure(test, err)

    def addSubTest(self, test, subtest, err):
        if err is not None:
            _keep_artifacts(subtest)
        super().addSubTest(test, subtest, err)


def run_tests(argv):
    """unittest.main for a window test file, keeping a failed test's artefacts
    in build/test-artifacts/<file>/ (emptied first)."""
    shutil.rmtree(os.path.join(ARTIFACTS, _test_file()), ignore_errors=True)
    unittest.main(module="__main__", argv=[sys.argv[0], "-v"] + argv,
                  testRunner=unittest.TextTestRunner(resultclass=_KeepingResult, verbosity=2))


def xwd_to_rgb(data):
    """Width, height and RGB bytes of a 32-bit ZPixmap XWD image (Xvfb's screen file)."""
    fields = [int.from_bytes(data[i:i + 4], "big") for i in range(0, 100, 4)]
    header_size, width, height, byte_order = fields[0], fields[4], fields[5], fields[7]
    bits_per_pixel, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
    red_mask = fields[14]
    if bits_per_pixel != 32:
        raise ValueError(f"XWD with {bits_per_pixel} bits per pixel")
    start = header_size + 12 * ncolors
    rows = [data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width] for y in range(height)]
    pixels = b"".join(rows)
    # Byte positions of red, green and blue within a pixel.
    shifts = {0xFF0000: (2, 1, 0), 0x0000FF: (0, 1, 2)}[red_mask]
    if byte_order != 0:  # most significant byte first
        shifts = tuple(3 - shift for shift in shifts)
    rgb = bytearray(3 * width * height)
    for channel, offset in enumerate(shifts):
        rgb[channel::3] = pixels[offset::4]
    return width, height, bytes(rgb)


def write_png(path, width, height, rgb):
    def chunk(kind, body):
        return (len(body).to_bytes(4, "big") + kind + body +
                zlib.crc32(kind + body).to_bytes(4, "big"))
    stride = 3 * width
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, 2, 0, 0, 0])
    with open(path, "wb") as handle:
        handle.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) +
                     chunk(b"IEND", b""))


# ---------------------------------------------------------------------------
# WebDriver.

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class WebDriver:
    """A minimal WebDriver client on loopback; every request has a deadline."""

    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        # Never send loopback traffic through a proxy from the environment.
        self.opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))

    def request(self, method, path, body=None, timeout=3 * HANG_GUARD):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with self.opener.open(request, timeout=timeout) as response:
                return json.loads(response.read() or b"null")["value"]
        except urllib.error.HTTPError as error:
            raise AssertionError(f"{method} {path}: {error.code} {error.read()[:500]!r}") from None

    def ready(self):
        try:
            return self.request("GET", "/status", timeout=2).get("ready", False)
        except (OSError, AssertionError):
            return False


class DriverProcess:
    """WebKitWebDriver on a free loopback port with the program's environment
    `env` (the program it starts inherits it); its output goes to `log_path`."""

    def __init__(self, env, log_path):
        port = free_port()
        with open(log_path, "wb") as log:
            self.process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        self._forget = keep_log(log_path, "driver.log")
        self.client = WebDriver(port)
        try:
            wait_for(self.client.ready, what="WebKitWebDriver")
        except AssertionError:
            self.end()
            raise

    def end(self):
        self._forget()
        end_tree(self.process)


def launcher_with_stderr(binary, log_path):
    """A script beside `log_path`, named as `binary`, that runs `binary` in its
    own place (exec: same process) with standard error appended to `log_path`."""
    folder = os.path.join(os.path.dirname(log_path), "launch-" + os.path.basename(log_path))
    os.makedirs(folder, exist_ok=True)
    launcher = os.path.join(folder, os.path.basename(binary))
    with open(launcher, "w", encoding="utf-8") as handle:
        handle.write(f'#!/bin/sh\nexec {shlex.quote(binary)} "$@" 2>>{shlex.quote(log_path)}\n')
    os.chmod(launcher, 0o755)
    return launcher


class Session:
    """One WebDriver session: the driver starts `binary` with --automation and
    the session drives its main window. With `stderr_log`, the program's
    standard error goes there (else into the driver's log) and a failed test
    keeps it."""

    def __init__(self, driver, binary, stderr_log=None):
        self.driver = driver.client
        self.binary = binary
        self._forget = lambda: None
        launched = binary
        if stderr_log is not None:
            launched = launcher_with_stderr(binary, stderr_log)
            self._forget = keep_log(stderr_log, os.path.basename(stderr_log))
        before = set(descendants(driver.process.pid))
        value = self.driver.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": launched, "args": ["--automation"]}}}})
        self.id = value["sessionId"]
        self.capabilities = value["capabilities"]
        forget_stderr, forget_page = self._forget, on_failure(self._keep_page)
        self._forget = lambda: (forget_stderr(), forget_page())
        self.app_pids = [pid for pid in set(descendants(driver.process.pid)) - before
                         if os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(binary)]
        if len(self.app_pids) != 1:
            raise AssertionError(f"expected the driver to start one {binary}, found {self.app_pids}")
        # Hang guards only: a loaded machine may take its time.
        self.request("POST", "/timeouts", {"script": 2000 * HANG_GUARD, "pageLoad": 2000 * HANG_GUARD})
        wait_for(lambda: self.sync("return !!window.qingheShell && document.readyState") == "complete",
                 what="the page to load")
        # The web engine's helper processes, which must end with the program.
        self.helper_pids = descendants(self.app_pids[0])

    def request(self, method, path, body=None):
        return self.driver.request(method, f"/session/{self.id}{path}", body)

    def sync(self, script, *args):
        return self.request("POST", "/execute/sync", {"script": script, "args": list(args)})

    def run(self, body, *args):
        """Runs an async function body in the page; returns its value or fails with its error.
        The body sees `args` and `settle(promise)` ({value} or {rejected, type, plain})."""
        script = ("const done = arguments[arguments.length - 1];"
                  "const args = Array.prototype.slice.call(arguments, 0, -1);"
                  "const settle = (p) => Promise.resolve(p).then((value) => ({ value }), (error) => ({"
                  "  rejected: error, type: typeof error,"
                  "  plain: error !== null && typeof error === 'object' && Object.getPrototypeOf(error) === Object.prototype }));"
                  f"(async () => {{ {body} }})().then((value) => done({{ ok: value }}),"
                  "  (error) => done({ failed: String(error && error.stack || error) }));")
        result = self.request("POST", "/execute/async", {"script": script, "args": list(args)})
        if "failed" in result:
            raise AssertionError(f"script failed: {result['failed']}")
        return result.get("ok")

    def element(self, selector):
        return self.request("POST", "/element", {"using": "css selector", "value": selector})[ELEMENT]

    def click(self, element_id):
        """A real click through the window's input: scrolled into view, at the element's centre."""
        self.request("POST", f"/element/{element_id}/click", {})

    def send_keys(self, element_id, text):
        self.request("POST", f"/element/{element_id}/value", {"text": text})

    def clear(self, element_id):
        self.request("POST", f"/element/{element_id}/clear", {})

    def press(self, *keys):
        """Presses `keys` together (modifiers first) and releases them in reverse order."""
        down = [{"type": "keyDown", "value": key} for key in keys]
        up = [{"type": "keyUp", "value": key} for key in reversed(keys)]
        self.request("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": down + up}]})
        self.request("DELETE", "/actions")

    def screenshot(self, path):
        """Saves a PNG of the window's page at `path`, once the page has drawn
        a frame after the latest change (two animation frames)."""
        self.run("await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));")
        data = base64.b64decode(self.request("GET", "/screenshot"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as handle:
            handle.write(data)
        return path

    def _keep_page(self, folder):
        """The page as the web view holds it (the screen may not show it yet)."""
        data = self.driver.request("GET", f"/session/{self.id}/screenshot", timeout=HANG_GUARD)
        with open(os.path.join(folder, "page.png"), "wb") as handle:
            handle.write(base64.b64decode(data))

    def program_running(self):
        return any(os.path.exists(f"/proc/{pid}/exe") and _alive(pid) and
                   os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(self.binary)
                   for pid in self.app_pids)

    def _wait_for_the_end(self, what):
        wait_for(lambda: not self.program_running(), what=what)
        # The helpers (web and network processes) follow the program shortly;
        # any still there after that are ended by id.
        try:
            wait_for(lambda: not any(_alive(pid) for pid in self.helper_pids), what="the web engine's helpers")
        except AssertionError:
            for pid in self.helper_pids:
                if _alive(pid):
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            raise

    def close(self):
        """Ends the session; the program must end with it."""
        self.driver.request("DELETE", f"/session/{self.id}")
        self._wait_for_the_end("the program to end with its session")
        self._forget()

    def close_window(self):
        """Closes the main window, as the user does to quit; the program must end by
        itself. The session then has no browser left and is ended too."""
        try:
            self.request("DELETE", "/window")
        except (AssertionError, OSError):
            pass  # the driver may answer with an error once the browser is gone
        self._wait_for_the_end("the program to end when its window closes")
        self._forget()
        try:
            self.driver.request("DELETE", f"/session/{self.id}", timeout=10)
        except (AssertionError, OSError):
            pass
