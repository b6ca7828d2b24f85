"""Closing while a write is on its way, in the real window: the write is held
back in the backend through the test build's hold file (QINGHE_TEST_HOLD),
so the user's keys and clicks arrive while it runs, whatever the machine's
speed. Escape, the dialog's close button and 取消 never offer to drop what
is being written: the dialog stays, busy, and closes once it is written. A
close of the window asked meanwhile asks nothing and quits once the write
is done, with the record stored."""

import os
import sys

from e2e_app import NEXT_FRAME, TIMEOUT, EndToEnd, main, wait_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from window_harness import XDisplay  # noqa: E402

ESCAPE = "\ue00c"
WINDOW_TITLE = "青禾案簿 · 本地案卷"
TITLE = "刘杰诉周密房屋租赁合同纠纷"
NEW_TITLE = "韩朔诉许砚秋民间借贷纠纷"
WAITING_NOTE = "完成后自动关闭"

# Marks the window's close request when it reaches the page.
MARK_CLOSE_REQUEST = """
const ask = window.qingheConfirmClose;
window.qingheConfirmClose = () => { window.__closeAsked = true; return ask(); };
return true;
"""


class WritesInFlight(EndToEnd):
    holds_commands = True

    def create_case(self):
        return self.app.session.run(
            "return (await window.qingheShell.invoke('case_create', { input: { title: args[0], caseNumber: '', "
            "cause: '', stage: '咨询', representation: '', clientName: '', opponentName: '', court: '', "
            "lawyer: '苏言川', amountCents: null, commissionedOn: '', summary: '' } })).id;", TITLE)

    def open_archive(self, case_id):
        app = self.app
        app.click_module("材料归档")
        # The switch reads the cases again: the one made through the bridge is
        # offered once that read is in.
        app.wait_shown(".materials-view .empty-state", "材料库为空")
        app.command("归入材料")
        app.wait_text(".modal-title", "归入材料")
        app.click(app.in_modal("[data-archive-pick]"))
        app.wait_shown(app.in_modal(".archive-file-chip"), "借条原件.pdf")
        app.choose(app.in_modal('select[name="caseId"]'), case_id)

    def open_task(self, case_id):
        app = self.app
        app.click_module("案件台账")
        app.click(".zk-case-item", TITLE)
        app.wait_text(".zk-document-title", TITLE)
        app.command("新建待办")
        app.wait_text(".modal-title", "新建待办或期限")
        app.fill(app.in_modal('input[name="title"]'), "补交银行流水")

    def assert_waiting(self, busy_text, way):
        app = self.app
        app.session.run(NEXT_FRAME)
        self.assertFalse(app.present(".modal-discard"), f"{way}: a question about dropping the input")
        self.assertEqual(app.text(app.in_modal("[data-submit]")), busy_text, way)
        self.assertEqual(app.text(app.in_modal(".modal-writing")), WAITING_NOTE, way)

    def test_a_dialog_closed_while_its_write_is_held_stays_busy_and_closes_once_written(self):
        app = self.app
        app.user_file("借条原件.pdf", b"%PDF-1.4\n" + b"0" * 65536)
        app.start(answers=[[os.path.join(app.files, "借条原件.pdf")]])
        case_id = self.create_case()
        # [dialog, how it is opened and filled, the held command, its busy text, its toast, its table]
        dialogs = [
            ("归入材料", self.open_archive, "material_archive", "归档中…", f"已归入 1 份材料到「{TITLE}」", "materials"),
            ("新建待办或期限", self.open_task, "task_create", "创建中…", "已新建待办或期限", "task_deadlines"),
        ]
        for name, open_dialog, command, busy_text, toast, table in dialogs:
            open_dialog(case_id)
            with self.held(command):
                app.click(app.in_modal("[data-submit]"))
                app.wait_text(app.in_modal("[data-submit]"), busy_text)
                app.shortcut(ESCAPE)
                self.assert_waiting(busy_text, f"{name}: Escape")
                app.click(app.in_modal(".modal-close"))
                self.assert_waiting(busy_text, f"{name}: the close button")
                app.click(app.in_modal(".modal-footer [data-modal-close]"))
                self.assert_waiting(busy_text, f"{name}: 取消")
                app.screenshot(f"writes-in-flight-{command}")
                self.assertEqual(app.db(f"SELECT count(*) FROM {table}"), [(0,)], f"{name}: the write is held")
            app.wait_toast(toast)
            app.wait_gone(".modal-backdrop")
            self.assertEqual(app.db(f"SELECT count(*) FROM {table}"), [(1,)], name)

    def test_the_window_closed_while_a_write_is_held_quits_once_it_is_written(self):
        app = self.app.start()
        app.command("新建案件")
        app.wait_text(".modal-title", "新建案件")
        app.fill(app.in_modal('input[name="title"]'), NEW_TITLE)
        app.js(MARK_CLOSE_REQUEST)
        x = XDisplay(app.xvfb.display)
        try:
            with self.held("case_create"):
                app.click(app.in_modal("[data-submit]"))
                app.wait_text(app.in_modal("[data-submit]"), "建立中…")
                x.request_close(x.window_titled(WINDOW_TITLE))
                wait_for(lambda: app.js("return window.__closeAsked === true"), TIMEOUT,
                         what="the close request to reach the page")
                app.session.run(NEXT_FRAME)
                self.assertFalse(app.present(".modal-discard"), "a question about dropping the input")
                self.assertTrue(app.present(".modal-title", "新建案件"))
                self.assertTrue(app.session.program_running())
                self.assertEqual(app.db("SELECT count(*) FROM cases WHERE title = ?", NEW_TITLE), [(0,)],
                                 "the write is held")
                app.collect_problems()
            app.session.wait_for_the_end("the program to end once the case is written")
            app.session = None
        finally:
            x.close()
        self.assertEqual(app.db("SELECT count(*) FROM cases WHERE title = ?", NEW_TITLE), [(1,)])


if __name__ == "__main__":
    main()
