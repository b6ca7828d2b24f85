"""The program under test, end to end: the test build in its real window
under a private Xvfb, driven by WebKitWebDriver, on a fresh workspace of
its own, with the real backend behind the page.

Two seams exist only in the test build. The open-file dialog answers from a
JSON list that the test writes before the program starts
(QINGHE_TEST_DIALOG_ANSWERS); the system opener finds stubs of `xdg-open`
and `gdbus` first on PATH, which record their arguments as one JSON line
each, so a test sees exactly what the program asked the desktop to open.

Every step waits on what the user would see (polling with a deadline, never
sleeping to synchronise). The page is watched for console errors and
warnings (an unregistered action is one), uncaught errors, rejected
promises and policy violations; a test fails on any of them."""

import argparse
import contextlib
import hashlib
import json
import os
import re
import shutil
import sqlite3
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "shell"))

from window_harness import (ELEMENT, HANG_GUARD, DriverProcess, Session, SessionBus, Xvfb,  # noqa: E402
                            program_environment, read_text, run_tests, scratch_dir, wait_for)

PROGRAM = None
SCREENSHOTS = None
STALE = "stale element reference"
ENTER = "\ue007"
TIMEOUT = HANG_GUARD  # a guard against a hang, never a measure of speed

# Installed into the page once it has loaded: a record of the problems the
# page reports and of every toast it shows (toasts leave after a few seconds;
# the record keeps them for the assertions).
# Resolves after the page's next animation frame, whose callbacks run in the
# order they were asked for: a repaint asked for earlier has run by then. A
# window whose frames have stopped repaints after 100 ms; the wait allows for it.
NEXT_FRAME = """
await new Promise((done) => { requestAnimationFrame(() => done()); setTimeout(done, 250); });
"""

WATCH_PAGE = r"""
if (window.__e2e) return true;
const watch = { problems: [], toasts: [] };
window.__e2e = watch;
const text = (value) => value && value.stack ? String(value.stack) : String(value);
for (const level of ['error', 'warn']) {
  const original = console[level].bind(console);
  console[level] = (...values) => { watch.problems.push(`console.${level}: ${values.map(text).join(' ')}`); original(...values); };
}
window.addEventListener('error', (event) => watch.problems.push(`error: ${event.message}`));
window.addEventListener('unhandledrejection', (event) => watch.problems.push(`unhandled rejection: ${text(event.reason)}`));
document.addEventListener('securitypolicyviolation', (event) => watch.problems.push(`policy violation: ${event.effectiveDirective}`));
const root = document.getElementById('toast-root');
const observer = new MutationObserver((records) => {
  for (const record of records) for (const node of record.addedNodes) {
    if (node instanceof Element && node.classList.contains('toast')) {
      watch.toasts.push({ text: node.textContent, tone: node.classList.contains('error') ? 'error' : 'success' });
    }
  }
});
observer.observe(root, { childList: true });
return true;
"""

# The first element that matches `selector` and (when given) whose text holds
# `text` (or equals it, trimmed, when `exact`), or null.
FIND = r"""
const [selector, text, exact] = arguments;
for (const element of document.querySelectorAll(selector)) {
  const own = element.textContent.replace(/\s+/g, ' ').trim();
  if (text === null || (exact ? own === text : own.includes(text))) return element;
}
return null;
"""

# The stub decides how it ends before it records the call, so that a test
# which sees the record and then changes the decision affects only later calls.
OPENER_STUB = """#!{python}
# Stands in for the desktop's {name}: records its arguments as one JSON line.
import json, os, sys
status = 1 if os.path.exists({refuse!r}) else 0
with open({log!r}, "a", encoding="utf-8") as log:
    log.write(json.dumps(["{name}"] + sys.argv[1:], ensure_ascii=False) + "\\n")
sys.exit(status)
"""


def sha256_of(path):
    with open(path, "rb") as handle:
        return hashlib.sha256(handle.read()).hexdigest()


def squash(text):
    """White space runs as one space, trimmed: the text as a reader sees it."""
    return re.sub(r"\s+", " ", text or "").strip()


class App:
    """One workspace folder, one Xvfb, session bus and WebKitWebDriver for a
    test file; the program is started (and quit) on them as often as the
    test needs. `environment` adds (or, with None, removes) variables of the
    program's environment."""

    def __init__(self, workspace_name="workspace", environment=None):
        self.scratch = scratch_dir()
        self.dir = self.scratch.name
        self.workspace = os.path.join(self.dir, workspace_name)
        self.files = os.path.join(self.dir, "picked files")
        os.makedirs(self.files)
        self.answers_path = os.path.join(self.dir, "dialog-answers.json")
        self.opener_log = os.path.join(self.dir, "opener.log")
        self.gdbus_refuses = os.path.join(self.dir, "gdbus-refuses")
        stubs = os.path.join(self.dir, "stubs")
        os.makedirs(stubs)
        for name, refuse in (("xdg-open", os.path.join(self.dir, "never")), ("gdbus", self.gdbus_refuses)):
            path = os.path.join(stubs, name)
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(OPENER_STUB.format(python=sys.executable, name=name, log=self.opener_log, refuse=refuse))
            os.chmod(path, 0o755)
        self.session = None
        self.problems = []
        self.xvfb = Xvfb().__enter__()
        self.bus = None
        try:
            self.bus = SessionBus().__enter__()
            env = program_environment(self.xvfb.display, self.dir, self.bus, QINGHE_WORKSPACE=self.workspace,
                                      QINGHE_TEST_DIALOG_ANSWERS=self.answers_path,
                                      PATH=stubs + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
                                      **(environment or {}))
            self.driver = DriverProcess(env, os.path.join(self.dir, "driver.log"))
        except BaseException:
            if self.bus is not None:
                self.bus.__exit__(None, None, None)
            self.xvfb.__exit__(None, None, None)
            self.scratch.cleanup()
            raise

    # -- the program's life --------------------------------------------------

    def start(self, answers=()):
        """Starts the program; its open-file dialog will answer `answers` in
        order (a path, a list of paths or None each), then None."""
        with open(self.answers_path, "w", encoding="utf-8") as handle:
            json.dump(list(answers), handle, ensure_ascii=False)
        self.session = Session(self.driver, PROGRAM, stderr_log=os.path.join(self.dir, "program-stderr.log"))
        self.session.sync(WATCH_PAGE)
        self.wait_shown(".zk-shell")
        return self

    def quit(self):
        """Closes the main window; the program ends by itself."""
        self.collect_problems()
        self.session.close_window()
        self.session = None

    def end(self):
        try:
            if self.session is not None and self.session.program_running():
                self.session.close()
        finally:
            self.session = None
            self.driver.end()
            self.bus.__exit__(None, None, None)
            self.xvfb.__exit__(None, None, None)
            self.scratch.cleanup()

    # -- files and the workspace ---------------------------------------------

    def user_file(self, name, content):
        """A file of the user's, outside the workspace, to be picked."""
        path = os.path.join(self.files, name)
        with open(path, "wb") as handle:
            handle.write(content if isinstance(content, bytes) else content.encode("utf-8"))
        return path

    def db(self, sql, *params):
        """Rows of a read-only query on the workspace database."""
        uri = "file:" + os.path.join(self.workspace, "workspace.db") + "?mode=ro"
        with sqlite3.connect(uri, uri=True) as connection:
            return connection.execute(sql, params).fetchall()

    def opener_calls(self):
        return [json.loads(line) for line in read_text(self.opener_log).splitlines() if line.strip()]

    def wait_opener_calls(self, count):
        """The stub opener's calls once there are `count` of them (the program
        does not wait for the opener it starts)."""
        return wait_for(lambda: (lambda calls: calls if len(calls) >= count else None)(self.opener_calls()),
                        TIMEOUT, what=f"{count} call(s) of the stub opener")

    # -- reading the page ----------------------------------------------------

    def js(self, script, *args):
        return self.session.sync(script, *args)

    def find(self, selector, text=None, exact=False, timeout=TIMEOUT):
        """The element of `selector` (holding `text`), once it is in the page."""
        what = f"{selector}" + (f" with text {text!r}" if text is not None else "")
        return wait_for(lambda: self._find_once(selector, text, exact), timeout, what=what)[ELEMENT]

    def _find_once(self, selector, text, exact):
        # The page repaints as a whole: an element found just before a
        # repaint is gone by the time the driver hands it over. Look again.
        try:
            return self.js(FIND, selector, text, exact)
        except AssertionError as error:
            if STALE in str(error):
                return None
            raise

    def wait_shown(self, selector, text=None, exact=False, timeout=TIMEOUT):
        self.find(selector, text, exact, timeout)

    def wait_gone(self, selector, text=None, exact=False, timeout=TIMEOUT):
        def gone():
            try:
                return self.js(FIND, selector, text, exact) is None
            except AssertionError as error:
                if STALE in str(error):
                    return False  # replaced by a repaint while it was handed over: still there
                raise
        wait_for(gone, timeout, what=f"{selector} ({text!r}) to leave the page")

    def present(self, selector, text=None, exact=False):
        return self.js(FIND, selector, text, exact) is not None

    def text(self, selector):
        return squash(self.js("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;",
                              selector))

    def texts(self, selector):
        return [squash(value) for value in
                self.js("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);", selector)]

    def value(self, selector):
        return self.js("return document.querySelector(arguments[0]).value;", selector)

    def wait_text(self, selector, expected, timeout=TIMEOUT):
        """Waits until the text of `selector` holds `expected`; returns the text."""
        return wait_for(lambda: (lambda t: t if t is not None and expected in t else None)(self.text(selector)),
                        timeout, what=f"{selector} to read {expected!r} (reads {self.text(selector)!r})")

    def status(self):
        """The status bar's message and whether it is in the error tone."""
        return self.js("const e = document.querySelector('.status-text');"
                       "return [e.textContent, e.classList.contains('status-error')];")

    def rail_count(self, module):
        count = self.js("const c = document.querySelector(`[data-action=\"module:${arguments[0]}\"] .zk-module-count`);"
                        "return c ? c.textContent : null;", module)
        return None if count is None else int(count)

    def toasts(self):
        return self.js("return window.__e2e.toasts;")

    def wait_toast(self, text, tone="success"):
        """Waits for a toast that reads `text` exactly, in `tone`, and for the
        repaint asked for before it: the page shows a toast right after asking
        for the repaint that the next animation frame brings, so a test that
        saw a toast may then read what the page shows."""
        wait_for(lambda: {"text": text, "tone": tone} in self.toasts(), TIMEOUT,
                 what=f"the {tone} toast {text!r} (toasts so far: {self.toasts()!r})")
        self.session.run(NEXT_FRAME)

    # -- acting as the user --------------------------------------------------

    def on_element(self, selector, act, text=None, exact=False):
        """Runs `act(element id)` on the element of `selector` (holding
        `text`); when a repaint replaces the element first, on the new one."""
        def attempt():
            try:
                act(self.find(selector, text, exact))
                return True
            except AssertionError as error:
                if STALE in str(error):
                    return False
                raise
        wait_for(attempt, TIMEOUT, what=f"{selector} ({text!r}) to stay in the page")

    def click(self, selector, text=None, exact=False):
        self.on_element(selector, self.session.click, text, exact)

    def click_module(self, label):
        self.click(".zk-module", label)

    def command(self, label):
        """A button of the command bar by its label."""
        self.click(".zk-toolbar .zk-command", label)

    def fill(self, selector, text):
        """Types `text` into the field of `selector`, after emptying it."""
        def clear_and_type(element):
            self.session.clear(element)
            if text:
                self.session.send_keys(element, text)
        self.on_element(selector, clear_and_type)
        wait_for(lambda: self.value(selector) == text, TIMEOUT, what=f"{selector} to hold {text!r}")

    def type(self, selector, text):
        """Types `text` at the end of what the field holds."""
        before = self.value(selector)
        self.js("const e = document.querySelector(arguments[0]); e.focus();"
                "e.setSelectionRange(e.value.length, e.value.length);", selector)
        # A line break is the Enter key.
        keys = text.replace("\n", ENTER)
        self.on_element(selector, lambda element: self.session.send_keys(element, keys))
        wait_for(lambda: self.value(selector) == before + text, TIMEOUT, what=f"{selector} to end with {text!r}")

    def choose(self, selector, value):
        """Chooses the option of `value` in a select with a click on it. The
        select is focused first, as pressing it would: a select of every case
        gets its options only then."""
        def click_option():
            self.js("const select = document.querySelector(arguments[0]); if (select) select.focus();", selector)
            option = self.js("return [...document.querySelector(arguments[0]).options]"
                             ".find((o) => o.value === arguments[1]) || null;", selector, value)
            if option is None:
                return False
            try:
                self.session.click(option[ELEMENT])
                return True
            except AssertionError as error:
                if STALE in str(error):
                    return False
                raise
        wait_for(click_option, TIMEOUT, what=f"the option {value!r} of {selector}")
        wait_for(lambda: self.value(selector) == value, TIMEOUT, what=f"{selector} to hold {value!r}")

    def shortcut(self, *keys):
        self.session.press(*keys)

    def in_modal(self, selector):
        return f".modal-backdrop {selector}"

    def confirm(self, label):
        """Presses the confirm button of the open confirmation."""
        self.click(self.in_modal("[data-confirm]"), label, exact=True)
        self.wait_gone(".modal-backdrop")

    # -- pictures and page problems -------------------------------------------

    def screenshot(self, name):
        return self.session.screenshot(os.path.join(SCREENSHOTS, f"{name}.png"))

    def collect_problems(self):
        """Moves what the page has reported so far into `problems`."""
        self.problems += self.js("return window.__e2e ? window.__e2e.problems.splice(0) : [];")


class EndToEnd(unittest.TestCase):
    """One test file: one App for all its tests; after each test the page
    must have reported no problem, and the program is quit, so the next test
    starts it anew (a second start would only present the running window).
    With `holds_commands`, the program runs with the test build's hold file
    (QINGHE_TEST_HOLD), and `held` holds commands back for a block."""

    workspace_name = "workspace"
    environment = None
    holds_commands = False
    app = None

    @classmethod
    def setUpClass(cls):
        environment = dict(cls.environment or {})
        cls.hold_dir = None
        if cls.holds_commands:
            cls.hold_dir = tempfile.mkdtemp(prefix="qinghe-hold-")
            cls.hold_file = os.path.join(cls.hold_dir, "hold")
            environment["QINGHE_TEST_HOLD"] = cls.hold_file
        try:
            cls.app = App(cls.workspace_name, environment)
        except BaseException:
            cls._remove_hold_dir()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            if cls.app is not None:
                cls.app.end()
        finally:
            cls._remove_hold_dir()

    @classmethod
    def _remove_hold_dir(cls):
        if cls.hold_dir is not None:
            shutil.rmtree(cls.hold_dir, ignore_errors=True)

    @contextlib.contextmanager
    def held(self, *commands):
        """The backend holds `commands` back (and those sent after them) until the block ends."""
        with open(self.hold_file, "w", encoding="utf-8") as hold:
            hold.write("".join(command + "\n" for command in commands))
        try:
            yield
        finally:
            os.remove(self.hold_file)

    def tearDown(self):
        app = self.app
        if app.session is not None and app.session.program_running():
            app.quit()
        problems, app.problems = app.problems, []
        self.assertEqual(problems, [], "the page reported problems")


def main():
    global PROGRAM, SCREENSHOTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--screenshots", required=True)
    options, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(options.program)
    SCREENSHOTS = os.path.abspath(options.screenshots)
    run_tests(rest)
