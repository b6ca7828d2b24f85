"""Shared pieces of the window tests: a private Xvfb, the program's
environment, waiting with a deadline, ending every process a test started
by its id (with the descendants it left, read from /proc), and a small
WebDriver client for WebKitWebDriver (the driver process, a session that
starts the program with --automation, scripts, elements, input, pictures)."""

import base64
import json
import os
import select
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request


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

    def request(self, method, path, body=None, timeout=60):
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
        self.client = WebDriver(port)
        try:
            wait_for(self.client.ready, 30, what="WebKitWebDriver")
        except AssertionError:
            self.end()
            raise

    def end(self):
        end_tree(self.process)


class Session:
    """One WebDriver session: the driver starts `binary` with --automation and
    the session drives its main window. `capabilities` adds to the session's
    capabilities; `on_poll`, when given, runs in the page (a sync script) on
    every poll while the session waits for the page to load, from the first
    moment the driver lets a script in (with "pageLoadStrategy": "none", while
    the page is still loading). `timeout` bounds the wait for each answer of
    the driver and `script_timeout` each script, in seconds."""

    def __init__(self, driver, binary, capabilities=None, on_poll=None, timeout=60, script_timeout=30):
        self.driver = driver.client
        self.binary = binary
        self.timeout = timeout
        before = set(descendants(driver.process.pid))
        value = self.driver.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}, **(capabilities or {})}}},
            timeout=max(60, timeout))
        self.id = value["sessionId"]
        self.capabilities = value["capabilities"]
        self.app_pids = [pid for pid in set(descendants(driver.process.pid)) - before
                         if os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(binary)]
        if len(self.app_pids) != 1:
            raise AssertionError(f"expected the driver to start one {binary}, found {self.app_pids}")
        self.request("POST", "/timeouts", {"script": int(script_timeout * 1000), "pageLoad": 10000})

        def loaded():
            if on_poll is not None:
                self.sync(on_poll)
            return self.sync("return !!window.qingheShell && document.readyState") == "complete"
        wait_for(loaded, max(30, timeout), what="the page to load")
        # The web engine's helper processes, which must end with the program.
        self.helper_pids = descendants(self.app_pids[0])

    def request(self, method, path, body=None, timeout=None):
        return self.driver.request(method, f"/session/{self.id}{path}", body,
                                   timeout=self.timeout if timeout is None else timeout)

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

    def program_running(self):
        return any(os.path.exists(f"/proc/{pid}/exe") and _alive(pid) and
                   os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(self.binary)
                   for pid in self.app_pids)

    def _wait_for_the_end(self, what):
        wait_for(lambda: not self.program_running(), 20, what=what)
        # The helpers (web and network processes) follow the program shortly;
        # any still there after that are ended by id.
        try:
            wait_for(lambda: not any(_alive(pid) for pid in self.helper_pids), 10, what="the web engine's helpers")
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

    def close_window(self):
        """Closes the main window, as the user does to quit; the program must end by
        itself. The session then has no browser left and is ended too."""
        try:
            self.request("DELETE", "/window")
        except (AssertionError, OSError):
            pass  # the driver may answer with an error once the browser is gone
        self._wait_for_the_end("the program to end when its window closes")
        try:
            self.driver.request("DELETE", f"/session/{self.id}", timeout=10)
        except (AssertionError, OSError):
            pass
