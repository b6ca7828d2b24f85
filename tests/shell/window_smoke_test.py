"""Smoke test of the real program under a private Xvfb and session bus: it
starts with a temporary workspace, the page reaches the backend, the main
window has its title, size, position, class and icon; a second start
presents the first window and ends; without a session bus the program still
starts; every start-up failure ends the process with its message on
standard error and in an error dialog, and no main window."""

import argparse
import configparser
import os
import sqlite3
import subprocess
import unittest

from window_harness import (HANG_GUARD, SessionBus, XDisplay, Xvfb, end_tree, keep_log, program_environment,
                            programs_with, read_text, run_tests, schema_version,
                            scratch_dir, wait_for)

PROGRAM = None
TITLE = "青禾案簿 · 本地案卷"
FAILURE_DIALOG_TITLE = "启动失败"
SETUP_FAILED = "Failed to setup app: error encountered during setup hook: "
DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                             "cn.qinghe.casebook.desktop")


def window_lines(display):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env={**os.environ, "DISPLAY": display},
                          capture_output=True, text=True, timeout=HANG_GUARD).stdout
    return [line for line in tree.splitlines() if f'"{TITLE}"' in line]


class StartUp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb().__enter__()
        cls.x = XDisplay(cls.xvfb.display)

    @classmethod
    def tearDownClass(cls):
        cls.x.close()
        cls.xvfb.__exit__(None, None, None)

    def setUp(self):
        self.scratch = scratch_dir()
        self.dir = self.scratch.name
        self.trace = os.path.join(self.dir, "trace")
        self.bus = SessionBus().__enter__()
        self.processes = []
        self.forget_stderr = lambda: None

    def tearDown(self):
        self.forget_stderr()
        for process in self.processes:
            end_tree(process)
        self.bus.__exit__(None, None, None)
        self.scratch.cleanup()

    def start(self, display="default", bus="default", **env):
        """Starts the program; the latest start is `self.process`."""
        display = self.xvfb.display if display == "default" else display
        bus = self.bus if bus == "default" else bus
        self.stderr_path = os.path.join(self.dir, f"stderr-{len(self.processes)}")
        self.forget_stderr()
        self.forget_stderr = keep_log(self.stderr_path, "program-stderr.log")
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(
                [PROGRAM], env=program_environment(display, self.dir, bus, QINGHE_TEST_TRACE=self.trace, **env),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)
        self.processes.append(self.process)
        return self.process

    def wait_for_page_to_call_backend(self):
        wait_for(lambda: "invoke workspace_info" in read_text(self.trace), what="the page's first command")

    def finish_failed_start(self):
        """Waits for the error dialog, closes it as a user would and waits for the
        program to end. Returns the exit status, standard error and the dialog's text."""
        marker = "startup failure dialog: "
        wait_for(lambda: marker in read_text(self.trace) or self.process.poll() is not None,
                 what="the start-up failure dialog")
        self.assertIsNone(self.process.poll(), "the program ended without showing the error dialog")
        self.x.request_close(self.x.window_titled(FAILURE_DIALOG_TITLE))
        self.process.wait(timeout=HANG_GUARD)
        dialog = read_text(self.trace).split(marker, 1)[1].split("\n", 1)[0]
        return self.process.returncode, read_text(self.stderr_path), dialog

    def assert_failure_shown(self, stderr, dialog, text):
        """The failure's text on standard error and, the same, in the dialog."""
        self.assertIn(SETUP_FAILED + text, stderr)
        self.assertEqual(dialog, stderr.split(SETUP_FAILED, 1)[1].rstrip("\n"))

    def test_starts_on_the_trimmed_root_and_opens_the_main_window(self):
        root = os.path.join(self.dir, "案卷 工作区")
        self.start(QINGHE_WORKSPACE=f"  {root}\u3000")
        self.wait_for_page_to_call_backend()

        lines = wait_for(lambda: window_lines(self.xvfb.display), what="the main window")
        self.assertEqual(len(lines), 1, lines)
        # 1600 × 1000 screen: min(1600 − 40, 1440) × min(1000 − 40, 900), centred.
        self.assertIn("1440x900+80+50", lines[0])
        # A desktop ties the window to its entry by class and shows the installed icon set.
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(DESKTOP_ENTRY, encoding="utf-8")
        window = self.x.window_titled(TITLE)
        self.assertEqual(self.x.wm_class(window)[1], entry["Desktop Entry"]["StartupWMClass"])
        self.assertEqual(sorted(self.x.icon_sizes(window)), [(48, 48), (128, 128), (256, 256)])
        for sub in ("attachments", "exports", "recovery/staging"):
            self.assertTrue(os.path.isdir(os.path.join(root, sub)), sub)
        with sqlite3.connect(os.path.join(root, "workspace.db")) as db:
            self.assertEqual(db.execute("PRAGMA user_version").fetchone()[0], schema_version())
            (initialized_at,) = db.execute("SELECT value FROM app_meta WHERE key = 'initialized_at'").fetchone()
        self.assertRegex(initialized_at, r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        self.assertIsNone(self.process.poll(), "the program ended on its own")

    def test_without_the_variable_the_workspace_is_in_the_data_directory(self):
        self.start(QINGHE_WORKSPACE="   ")
        self.wait_for_page_to_call_backend()
        root = os.path.join(self.dir, "xdg-data", "cn.qinghe.casebook", "workspace")
        self.assertTrue(os.path.isfile(os.path.join(root, "workspace.db")))
        self.assertTrue(os.path.isdir(os.path.join(root, "recovery", "staging")))

    def test_a_second_start_presents_the_first_window_and_ends(self):
        first = self.start(QINGHE_WORKSPACE=os.path.join(self.dir, "ws"))
        self.wait_for_page_to_call_backend()
        window = self.x.window_titled(TITLE)
        self.x.focus_root()
        self.assertFalse(self.x.holds_focus(window))

        second = self.start(QINGHE_WORKSPACE=os.path.join(self.dir, "another ws"))
        self.assertEqual(second.wait(timeout=60), 0)
        # It leaves the session bus cleanly: GLib warns of nothing.
        stderr = read_text(self.stderr_path)
        self.assertEqual([line for line in stderr.splitlines() if "(qinghe:" in line], [], stderr)
        wait_for(lambda: self.x.holds_focus(window), what="the first window to be presented")
        self.assertEqual(programs_with(PROGRAM, "QINGHE_TEST_TRACE", self.trace), [first.pid])
        self.assertEqual(len(window_lines(self.xvfb.display)), 1)
        self.assertEqual(read_text(self.trace).count("invoke workspace_info value"), 1, "a second page was loaded")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "another ws")), "the second start set up a workspace")

    def test_the_start_up_steps_are_traced_in_their_order(self):
        # The start-up benchmark's step table and first paint read these lines.
        self.start(QINGHE_WORKSPACE=os.path.join(self.dir, "ws"))
        wait_for(lambda: "\npaint " in read_text(self.trace), what="the first paint")
        lines = read_text(self.trace).splitlines()
        marks = [line.split()[1] for line in lines if line.startswith("mark ")]
        firsts = [step for index, step in enumerate(marks) if step not in marks[:index]]
        self.assertEqual(firsts[:7], ["main", "gtk_init_done", "window_icon_set", "registered", "setup_started",
                                      "window_build_started", "window_shown"])
        self.assertLess(firsts.index("load_committed"), firsts.index("dom_content_loaded"))
        self.assertLess(firsts.index("file_served"), firsts.index("dom_content_loaded"))
        # The paint reported is the page with its start-up data, not the
        # loading text it paints while the answers are on their way.
        paint = next(index for index, line in enumerate(lines) if line.startswith("paint "))
        for answer in ("invoke workspace_info value", "invoke case_list value"):
            self.assertLess(lines.index(answer), paint, answer)

    def test_without_a_session_bus_the_program_still_starts(self):
        self.start(bus=None, QINGHE_WORKSPACE=os.path.join(self.dir, "ws"))
        self.wait_for_page_to_call_backend()
        wait_for(lambda: window_lines(self.xvfb.display), what="the main window")
        self.assertIsNone(self.process.poll(), "the program ended on its own")

    def test_a_file_in_the_way_fails_start_up_without_a_window(self):
        root = os.path.join(self.dir, "ws")
        os.makedirs(root)
        open(os.path.join(root, "attachments"), "w").close()
        self.start(QINGHE_WORKSPACE=root)
        status, stderr, dialog = self.finish_failed_start()
        self.assertNotEqual(status, 0)
        self.assert_failure_shown(stderr, dialog, "文件操作失败："
                                  f"{os.path.join(root, 'attachments')}：File exists")
        self.assertNotIn("invoke", read_text(self.trace), "a page was loaded")
        self.assertEqual(window_lines(self.xvfb.display), [])

    def test_a_newer_database_fails_start_up_and_stays_untouched(self):
        root = os.path.join(self.dir, "ws")
        os.makedirs(root)
        newer = schema_version() + 1
        with sqlite3.connect(os.path.join(root, "workspace.db")) as db:
            db.execute(f"PRAGMA user_version = {newer}")
        self.start(QINGHE_WORKSPACE=root)
        status, stderr, dialog = self.finish_failed_start()
        self.assertNotEqual(status, 0)
        self.assert_failure_shown(stderr, dialog,
                                  f"工作区数据库版本 {newer} 高于当前程序支持的 {schema_version()}，请升级青禾案簿后再打开")
        with sqlite3.connect(os.path.join(root, "workspace.db")) as db:
            self.assertEqual(db.execute("PRAGMA user_version").fetchone()[0], newer)
            self.assertEqual(db.execute("SELECT count(*) FROM sqlite_master").fetchone()[0], 0)

    def test_without_a_display_the_shell_fails_before_setup(self):
        root = os.path.join(self.dir, "ws")
        self.start(display=None, QINGHE_WORKSPACE=root)
        status = self.process.wait(timeout=60)
        stderr = read_text(self.stderr_path)
        self.assertNotEqual(status, 0)
        self.assertTrue(stderr.startswith("启动青禾案簿应用失败: "), stderr)
        self.assertFalse(os.path.exists(root))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    options, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(options.program)
    run_tests(rest)
