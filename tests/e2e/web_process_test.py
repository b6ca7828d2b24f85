"""The page's web process ends (killed by its id, as a crash ends it): the
window loads the page again, which says so in the status bar and a toast,
what an open dialog held is gone, and everything saved is shown as before.
Ending it again and again (the third time within a minute) leaves the
start-up failure form in the window instead of a page loaded for ever.

WebKitWebDriver ends a session whose page's process ended, so the page that
comes back is read through a second driver that reaches the running program
at its remote inspector."""

import os
import signal
import subprocess
import tempfile

import e2e_app
from e2e_app import WATCH_PAGE, EndToEnd, main
from window_harness import (HANG_GUARD, Session, WebDriver, XDisplay, descendants, end_tree, free_port, keep_log,
                            on_failure, read_text, wait_for, web_processes)

TITLE = "王晓明诉李建国民间借贷纠纷案"
EVENT = "与委托人电话核对借条原件与转账记录"
UNSAVED = "尚未保存的一句话记录"
NOTICE = "界面因内部错误已重新载入；对话框中尚未保存的内容已丢失"
FAILURE = "界面进程在一分钟内三次意外结束，已停止重新载入。已保存的内容不受影响，请关闭窗口后重新启动青禾案簿。"
RELOADED = "web process crashed: page loaded again"
WINDOW_TITLE = "青禾案簿 · 本地案卷"

SEED = """
const shell = window.qingheShell;
const created = await shell.invoke('case_create', { input: args[0] });
await shell.invoke('event_create', { input: { caseId: created.id, eventType: 'phone', title: args[1],
  summary: '委托人确认借条原件在手。', occurredAt: new Date(Date.now() - 3600000).toISOString(),
  participants: '苏言川、王晓明', source: 'manual' } });
return created.id;
"""

CASE = {"title": TITLE, "caseNumber": "（2026）青0102民初1187号", "cause": "民间借贷纠纷", "stage": "庭前准备",
        "representation": "原告代理人", "clientName": "王晓明", "opponentName": "李建国", "court": "",
        "lawyer": "苏言川", "amountCents": None, "commissionedOn": "", "summary": ""}


def end_web_process(program_pid):
    """Ends the program's one web process as a crash ends it."""
    (pid,) = wait_for(lambda: web_processes(program_pid), what="the program's web process")
    os.kill(pid, signal.SIGKILL)


class AttachedDriver:
    """WebKitWebDriver reaching the running program at its remote inspector
    (the address the first driver gave it when it started the program)."""

    def __init__(self, program_pid, log_path):
        with open(f"/proc/{program_pid}/environ", "rb") as environ:
            variables = dict(item.split(b"=", 1) for item in environ.read().split(b"\0") if b"=" in item)
        target = variables[b"WEBKIT_INSPECTOR_SERVER"].decode()
        port = free_port()
        with open(log_path, "wb") as log:
            self.process = subprocess.Popen(["WebKitWebDriver", f"--port={port}", f"--target={target}"],
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        self._forget = keep_log(log_path, "attached-driver.log")
        self.client = WebDriver(port)
        wait_for(self.client.ready, what="the attached WebKitWebDriver")

    def end(self):
        self._forget()
        end_tree(self.process)


class AttachedSession(Session):
    """A session of the attached driver on the program's main window."""

    def __init__(self, driver, program_pid, binary):
        self.driver, self.binary, self.timeout, self._on_poll = driver.client, binary, None, None
        value = self.driver.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}})
        self.id = value["sessionId"]
        self.capabilities = value["capabilities"]
        self.app_pids = [program_pid]
        self.helper_pids = descendants(program_pid)
        self._forget = on_failure(self._keep_page)
        self.request("POST", "/timeouts", {"script": 2000 * HANG_GUARD, "pageLoad": 2000 * HANG_GUARD})


class WebProcessEnds(EndToEnd):
    """Each test on a program, driver and display of its own: a driver takes
    no new session once the page's process ended under one of its sessions."""

    @classmethod
    def setUpClass(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        pass

    def setUp(self):
        self.files = tempfile.TemporaryDirectory(prefix="qinghe-web-process-")
        self.trace = os.path.join(self.files.name, "trace")
        self.hold = os.path.join(self.files.name, "hold")
        self.app = e2e_app.App(environment={"QINGHE_TEST_TRACE": self.trace, "QINGHE_TEST_HOLD": self.hold})

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            self.app.end()
            self.files.cleanup()

    def reloads(self):
        return read_text(self.trace).count(RELOADED)

    def test_the_page_comes_back_saying_so_with_everything_saved(self):
        app = self.app
        app.start()
        app.session.run(SEED, CASE, EVENT)
        app.click_module("案件台账")  # reads the case list again
        app.click(".zk-case-item", TITLE)
        app.wait_text(".zk-document-title", TITLE)
        app.command("快速记录")
        app.wait_text(".modal-title", "快速记录")
        app.fill(app.in_modal('input[name="title"]'), UNSAVED)
        app.collect_problems()

        # The page that comes back starts only once a watch is in it, so
        # that the watch sees its toast: its first command waits meanwhile.
        with open(self.hold, "w", encoding="utf-8") as hold:
            hold.write("workspace_info\n")
        program = app.session.app_pids[0]
        end_web_process(program)
        wait_for(lambda: self.reloads() == 1, what="the page to be loaded again")
        attached = AttachedDriver(program, os.path.join(app.dir, "attached-driver.log"))
        self.addCleanup(attached.end)
        app.session = AttachedSession(attached, program, e2e_app.PROGRAM)

        def reloaded_page_started():
            try:
                return app.js("return location.search === '?reloaded' && document.readyState === 'complete' &&"
                              " document.querySelector('.app-booting') !== null")
            except AssertionError:  # still the page that ended, or between the two
                return False
        wait_for(reloaded_page_started, what="the reloaded page, its start held")
        app.js(WATCH_PAGE)
        os.remove(self.hold)

        app.wait_toast(NOTICE, tone="error")
        self.assertEqual(app.status(), [NOTICE, True])
        self.assertFalse(app.present(".modal-backdrop"), "the dialog and its input are gone")
        app.wait_text(".zk-case-list-title", "案件 1 件")
        app.screenshot("web-process-1-reloaded")
        app.click(".zk-case-item", TITLE)
        app.wait_text(".zk-document-title", TITLE)
        app.click(".zk-document-tab", "办案流水")
        app.wait_shown(".zk-event-table tbody tr", EVENT)
        self.assertEqual(app.db("SELECT title FROM case_events"), [(EVENT,)])

    def test_the_third_end_within_a_minute_leaves_the_failure_form(self):
        app = self.app
        app.start()
        app.collect_problems()
        program = app.session.app_pids[0]
        for reloads in (1, 2):
            end_web_process(program)
            # The page is back when it reports its first paint after the reload.
            wait_for(lambda: self.reloads() == reloads and "\npaint " in read_text(self.trace).rsplit(RELOADED, 1)[1],
                     what=f"the page loaded again ({reloads})")
        end_web_process(program)
        line = wait_for(lambda: next((line for line in read_text(self.trace).splitlines()
                                      if "failure form shown" in line), None), what="the failure form")
        self.assertEqual(line, f"web process crashed: failure form shown: {FAILURE}")
        self.assertEqual(self.reloads(), 2, "no third load")
        self.assertEqual(web_processes(program), [], "no web process is started again")
        os.makedirs(e2e_app.SCREENSHOTS, exist_ok=True)
        app.xvfb.picture(os.path.join(e2e_app.SCREENSHOTS, "web-process-2-failure-form.png"))

        # The window stays and closes as any window does.
        x = XDisplay(app.xvfb.display)
        try:
            x.request_close(x.window_titled(WINDOW_TITLE))
        finally:
            x.close()
        wait_for(lambda: not app.session.program_running(), what="the program to end with its window")
        app.session = None  # the driver ended it when the page's process ended


if __name__ == "__main__":
    main()
