"""Smoke test of the real program under a private Xvfb: it starts with a
temporary workspace, the page reaches the backend, the main window has its
title, size and position, and every start-up failure ends the process with
its message and no window."""

import argparse
import os
import sqlite3
import subprocess
import unittest

from window_harness import (HANG_GUARD, Xvfb, end_tree, keep_log, program_environment, read_text, run_tests,
                            scratch_dir, wait_for)

PROGRAM = None
TITLE = "青禾案簿 · 本地案卷"


def window_lines(display):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env={**os.environ, "DISPLAY": display},
                          capture_output=True, text=True, timeout=HANG_GUARD).stdout
    return [line for line in tree.splitlines() if f'"{TITLE}"' in line]


class StartUp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.__exit__(None, None, None)

    def setUp(self):
        self.scratch = scratch_dir()
        self.dir = self.scratch.name
        self.trace = os.path.join(self.dir, "trace")
        self.process = None
        self.forget_stderr = lambda: None

    def tearDown(self):
        self.forget_stderr()
        end_tree(self.process)
        self.scratch.cleanup()

    def start(self, display="default", **env):
        display = self.xvfb.display if display == "default" else display
        self.stderr_path = os.path.join(self.dir, "stderr")
        self.forget_stderr()
        self.forget_stderr = keep_log(self.stderr_path, "program-stderr.log")
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(
                [PROGRAM], env=program_environment(display, self.dir, QINGHE_TEST_TRACE=self.trace, **env),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)

    def wait_for_page_to_call_backend(self):
        wait_for(lambda: "invoke workspace_info" in read_text(self.trace), what="the page's first command")

    def finish_failed_start(self):
        self.process.wait(timeout=HANG_GUARD)
        return self.process.returncode, read_text(self.stderr_path)

    def test_starts_on_the_trimmed_root_and_opens_the_main_window(self):
        root = os.path.join(self.dir, "案卷 工作区")
        self.start(QINGHE_WORKSPACE=f"  {root}\u3000")
        self.wait_for_page_to_call_backend()

        lines = wait_for(lambda: window_lines(self.xvfb.display), what="the main window")
        self.assertEqual(len(lines), 1, lines)
        # 1600 × 1000 screen: min(1600 − 40, 1440) × min(1000 − 40, 900), centred.
        self.assertIn("1440x900+80+50", lines[0])
        for sub in ("attachments", "exports", "recovery/staging"):
            self.assertTrue(os.path.isdir(os.path.join(root, sub)), sub)
        with sqlite3.connect(os.path.join(root, "workspace.db")) as db:
            self.assertEqual(db.execute("PRAGMA user_version").fetchone()[0], 1)
            (initialized_at,) = db.execute("SELECT value FROM app_meta WHERE key = 'initialized_at'").fetchone()
        self.assertRegex(initialized_at, r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        self.assertIsNone(self.process.poll(), "the program ended on its own")

    def test_without_the_variable_the_workspace_is_in_the_data_directory(self):
        self.start(QINGHE_WORKSPACE="   ")
        self.wait_for_page_to_call_backend()
        root = os.path.join(self.dir, "xdg-data", "cn.qinghe.casebook", "workspace")
        self.assertTrue(os.path.isfile(os.path.join(root, "workspace.db")))
        self.assertTrue(os.path.isdir(os.path.join(root, "recovery", "staging")))

    def test_a_file_in_the_way_fails_start_up_without_a_window(self):
        root = os.path.join(self.dir, "ws")
        os.makedirs(root)
        open(os.path.join(root, "attachments"), "w").close()
        self.start(QINGHE_WORKSPACE=root)
        status, stderr = self.finish_failed_start()
        self.assertNotEqual(status, 0)
        self.assertIn("Failed to setup app: error encountered during setup hook: 文件操作失败：File exists", stderr)
        self.assertEqual(read_text(self.trace), "", "a page was loaded")
        self.assertEqual(window_lines(self.xvfb.display), [])

    def test_a_newer_database_fails_start_up_and_stays_untouched(self):
        root = os.path.join(self.dir, "ws")
        os.makedirs(root)
        with sqlite3.connect(os.path.join(root, "workspace.db")) as db:
            db.execute("PRAGMA user_version = 2")
        self.start(QINGHE_WORKSPACE=root)
        status, stderr = self.finish_failed_start()
        self.assertNotEqual(status, 0)
        self.assertIn("Failed to setup app: error encountered during setup hook: "
                      "工作区数据库版本 2 高于当前程序支持的 1，请升级青禾案簿后再打开", stderr)
        with sqlite3.connect(os.path.join(root, "workspace.db")) as db:
            self.assertEqual(db.execute("PRAGMA user_version").fetchone()[0], 2)
            self.assertEqual(db.execute("SELECT count(*) FROM sqlite_master").fetchone()[0], 0)

    def test_without_a_display_the_shell_fails_before_setup(self):
        root = os.path.join(self.dir, "ws")
        self.start(display=None, QINGHE_WORKSPACE=root)
        status, stderr = self.finish_failed_start()
        self.assertNotEqual(status, 0)
        self.assertTrue(stderr.startswith("启动青禾案簿应用失败: "), stderr)
        self.assertFalse(os.path.exists(root))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    options, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(options.program)
    run_tests(rest)
