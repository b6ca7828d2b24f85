"""Shared pieces of the window tests: a private Xvfb and a private session
bus, the program's environment, waiting on events with a hang guard, ending
every process a test started by its id (with the descendants it left, read
from /proc), the X display as a window manager sees it (python3-xlib), a small
WebDriver client for WebKitWebDriver (the driver process, a session that
starts the program with --automation, scripts, elements, input, pictures), and
the artefacts a failed test leaves for the next person to read:
build/test-artifacts/<test file>/<test>/ holds the driver's log, the program's
standard error and a picture of the screen at the failure."""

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

SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ARTIFACTS = os.environ.get("QINGHE_TEST_ARTIFACTS") or os.path.join(SOURCE_ROOT, "build", "test-artifacts")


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


def status_kib(pid, field):
    """A figure in KiB from /proc/<pid>/status (e.g. "VmRSS", "VmHWM"); 0 when
    the process is gone or has no such line."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def web_processes(program_pid):
    """The ids of the program's live web processes (WebKitWebProcess; the
    engine may keep a spare one). A process that ended but is not reaped yet
    has no resident memory and is left out."""
    found = []
    for pid in descendants(program_pid):
        try:
            with open(f"/proc/{pid}/comm") as comm:
                if comm.read().startswith("WebKitWebProces") and status_kib(pid, "VmRSS") > 0:
                    found.append(pid)
        except OSError:
            continue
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


def _line_from(process, read_end, what, timeout=HANG_GUARD):
    """The first line `process` writes to the pipe `read_end` (closed after)."""
    text = b""
    deadline = time.monotonic() + timeout
    try:
        while not text.endswith(b"\n"):
            if time.monotonic() > deadline or process.poll() is not None:
                end_tree(process)
                raise AssertionError(f"{what} did not start")
            ready, _, _ = select.select([read_end], [], [], 0.2)
            if not ready:
                continue
            chunk = os.read(read_end, 256)
            if not chunk:
                break
            text += chunk
    finally:
        os.close(read_end)
    return text.decode().strip()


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
        self.display = ":" + _line_from(self.process, read_end, "Xvfb")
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


class SessionBus:
    """A private D-Bus session bus: the program keeps to one instance per
    session bus, so programs started by different tests must never share one."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write_end}"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.address = _line_from(self.process, read_end, "dbus-daemon")
        return self

    def __exit__(self, *exc):
        end_tree(self.process)


def program_environment(display, scratch, bus=None, **extra):
    """The environment for the program under test: our display, our session
    bus (none when `bus` is None), quiet GTK, and every per-user folder
    inside `scratch`, so nothing touches the real home or the real session.
    `extra` adds or (with None) removes variables."""
    env = {key: value for key, value in os.environ.items() if not key.startswith(("QINGHE_", "XDG_", "DBUS_"))}
    env.update({
        "GSETTINGS_BACKEND": "memory",
        "NO_AT_BRIDGE": "1",
        # The engine's GPU path, which the program leaves where only software
        # OpenGL exists (as under Xvfb): without it WebKitWebDriver's
        # screenshots hang and its clicks can miss. The benchmarks remove it.
        "QINGHE_TEST_ACCELERATION": "always",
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
    if bus is not None:
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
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


def schema_version():
    """kSchemaVersion: the version the program gives a workspace's database (src/db/schema.h)."""
    path = os.path.join(SOURCE_ROOT, "src", "db", "schema.h")
    match = re.search(r"\bkSchemaVersion = (\d+);", read_text(path))
    if match is None:
        raise AssertionError(f"no kSchemaVersion in {path}")
    return int(match.group(1))


def scratch_dir():
    return tempfile.TemporaryDirectory(prefix="qinghe-window-")


def programs_with(binary, variable, value):
    """Ids of the running processes of `binary` whose environment holds
    `variable`=`value`: this test's instances, not those of a test beside it."""
    wanted = f"{variable}={value}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or not _alive(int(entry)):
            continue
        try:
            if os.path.realpath(f"/proc/{entry}/exe") != os.path.realpath(binary):
                continue
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


# ---------------------------------------------------------------------------
# The X display, as a window manager would see and drive it.

class XDisplay:
    """A connection to the test's X server (python3-xlib): top-level windows
    by title, their class and icons, the input focus, the close request a
    window manager sends, and key presses through XTEST."""

    def __init__(self, display):
        from Xlib import X, Xatom, display as xdisplay, protocol  # Debian package python3-xlib
        from Xlib.ext import xtest
        self._X, self._Xatom, self._protocol, self._xtest = X, Xatom, protocol, xtest
        self.connection = xdisplay.Display(display)
        self.root = self.connection.screen().root
        self._atom = self.connection.intern_atom

    def close(self):
        self.connection.close()

    def title(self, window):
        value = window.get_full_property(self._atom("_NET_WM_NAME"), self._atom("UTF8_STRING"))
        if value is not None:
            return value.value.decode("utf-8", "replace")
        name = window.get_wm_name()
        return name if isinstance(name, str) else None

    def windows_titled(self, title):
        """Mapped windows anywhere in the tree whose title is `title`."""
        found, queue = [], [self.root]
        while queue:
            window = queue.pop()
            try:
                children = window.query_tree().children
                for child in children:
                    if child.get_attributes().map_state == self._X.IsViewable and self.title(child) == title:
                        found.append(child)
                queue.extend(children)
            except Exception:  # a window that went away while we looked
                continue
        return found

    def window_titled(self, title, timeout=60):
        return wait_for(lambda: (self.windows_titled(title) or [None])[0], timeout,
                        what=f"a window titled {title!r}")

    def request_close(self, window):
        """What a window manager sends when the user clicks the close button."""
        protocols = self._atom("WM_PROTOCOLS")
        event = self._protocol.event.ClientMessage(
            window=window, client_type=protocols,
            data=(32, [self._atom("WM_DELETE_WINDOW"), self._X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=self._X.NoEventMask)
        self.connection.sync()

    def wm_class(self, window):
        return window.get_wm_class()

    def icon_sizes(self, window):
        """The sizes in _NET_WM_ICON, as (width, height) pairs."""
        value = window.get_full_property(self._atom("_NET_WM_ICON"), self._Xatom.CARDINAL)
        data = list(value.value) if value is not None else []
        sizes = []
        while len(data) >= 2:
            width, height = data[0], data[1]
            sizes.append((width, height))
            data = data[2 + width * height:]
        return sizes

    def focus(self):
        self.connection.sync()
        return self.connection.get_input_focus().focus

    def focus_root(self):
        """Takes the input focus away from every application window."""
        self.connection.set_input_focus(self._X.PointerRoot, self._X.RevertToPointerRoot, self._X.CurrentTime)
        self.connection.sync()

    def holds_focus(self, window):
        """Whether the focus is on `window` or a window inside it."""
        focus = self.focus()
        while hasattr(focus, "id"):
            if focus.id == window.id:
                return True
            try:
                parent = focus.query_tree().parent
            except Exception:
                return False
            if not parent or parent.id == self.root.id:
                return False
            focus = parent
        return False

    def click_at(self, window, x, y, button):
        """Moves the pointer to (x, y) inside `window` and clicks `button` (3: right)."""
        origin = self.root.translate_coords(window, 0, 0)
        X = self._X
        self._xtest.fake_input(self.connection, X.MotionNotify, x=origin.x + int(x), y=origin.y + int(y))
        self._xtest.fake_input(self.connection, X.ButtonPress, button)
        self._xtest.fake_input(self.connection, X.ButtonRelease, button)
        self.connection.sync()

    def press_key(self, keysym_name):
        """Presses and releases one key, as the keyboard would."""
        from Xlib import XK
        keycode = self.connection.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        self._xtest.fake_input(self.connection, self._X.KeyPress, keycode)
        self._xtest.fake_input(self.connection, self._X.KeyRelease, keycode)
        self.connection.sync()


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
    keeps it. `capabilities` adds to the session's capabilities; `on_poll`,
    when given, runs in the page (a sync script) on every poll while the
    session waits for the page to load, from the first moment the driver lets
    a script in (with "pageLoadStrategy": "none", while the page is still
    loading), and once more in the loaded page. `timeout` bounds the wait
    for each answer of the driver and `script_timeout` each script, in
    seconds (hang guards, longer for a benchmark on a large workspace)."""

    def __init__(self, driver, binary, stderr_log=None, capabilities=None, on_poll=None, timeout=None,
                 script_timeout=2 * HANG_GUARD):
        self.driver = driver.client
        self.binary = binary
        self.timeout = timeout
        self._on_poll = on_poll
        self._forget = lambda: None
        launched = binary
        if stderr_log is not None:
            launched = launcher_with_stderr(binary, stderr_log)
            self._forget = keep_log(stderr_log, os.path.basename(stderr_log))
        before = set(descendants(driver.process.pid))
        value = self.driver.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": launched, "args": ["--automation"]}, **(capabilities or {})}}},
            timeout=max(3 * HANG_GUARD, timeout or 0))
        self.id = value["sessionId"]
        self.capabilities = value["capabilities"]
        forget_stderr, forget_page = self._forget, on_failure(self._keep_page)
        self._forget = lambda: (forget_stderr(), forget_page())
        self.app_pids = [pid for pid in set(descendants(driver.process.pid)) - before
                         if os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(binary)]
        if len(self.app_pids) != 1:
            raise AssertionError(f"expected the driver to start one {binary}, found {self.app_pids}")
        self.helper_pids = []
        try:
            # Hang guards only: a loaded machine may take its time.
            self.request("POST", "/timeouts", {"script": int(script_timeout * 1000), "pageLoad": 2000 * HANG_GUARD})
            # A page-side watch polls often, to be in before the page draws.
            wait_for(self._page_loaded, max(HANG_GUARD, timeout or 0), interval=0.2 if on_poll is None else 0.05,
                     what="the page to load")
        except BaseException:
            # A session that never became usable still holds the driver's one
            # session: end it, and the program with it.
            try:
                self.driver.request("DELETE", f"/session/{self.id}", timeout=20)
            except (AssertionError, OSError):
                pass
            raise
        # The web engine's helper processes, which must end with the program.
        self.helper_pids = descendants(self.app_pids[0])

    def _page_loaded(self):
        try:
            if self._on_poll is not None:
                self.sync(self._on_poll)
            loaded = self.sync("return !!window.qingheShell && document.readyState") == "complete"
            if loaded and self._on_poll is not None:
                # The page may have loaded whole between the two scripts (the
                # first one met the blank page): the watch must be in the page
                # that stays, late or not.
                self.sync(self._on_poll)
            return loaded
        except AssertionError as error:
            # On a loaded machine the first load can outlast the driver's
            # page-load timeout; and a script sent while the page is still
            # loading (pageLoadStrategy "none") can meet the navigation from
            # the blank page to the program's own. Both are not yet, not never.
            if '"error":"timeout"' in str(error) or "before the unload event" in str(error):
                return False
            raise

    def request(self, method, path, body=None, timeout=None):
        timeout = timeout or self.timeout
        if timeout is None:
            return self.driver.request(method, f"/session/{self.id}{path}", body)
        return self.driver.request(method, f"/session/{self.id}{path}", body, timeout=timeout)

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

    def centre_of(self, selector):
        """The centre of the element of `selector`, in the page's (and, at scale 1, the window's) pixels."""
        return self.sync("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                         "return [r.left + r.width / 2, r.top + r.height / 2];", selector)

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

    def wait_for_the_end(self, what):
        """Waits for the program to end by itself, then ends the session it leaves
        behind, whatever the wait found: the driver holds one session at a time."""
        try:
            self._wait_for_the_end(what)
        finally:
            try:
                self.driver.request("DELETE", f"/session/{self.id}", timeout=10)
            except (AssertionError, OSError):
                pass  # the driver may answer with an error once the browser is gone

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
        self.wait_for_the_end("the program to end when its window closes")
        self._forget()
