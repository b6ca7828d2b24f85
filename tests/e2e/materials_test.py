"""The material library end to end: a file archived through the dialog, its
archived copy deleted by hand and found missing by the check, relocation
refused for a file with other content (the step named once) and accepted
for the right one, then open and reveal reaching the desktop's opener (a
stub that records its arguments) with the archived copy's paths. A failure
stays in the status bar until the same action succeeds: another action's
success leaves it there."""

import os
import shutil
import urllib.parse

from e2e_app import EndToEnd, main, sha256_of

TITLE = "王晓明诉李建国民间借贷纠纷案"
NAME = "起诉状（定稿）v3.docx"
REFUSAL = "重新定位失败：所选文件内容与归档原件不一致（哈希校验不通过）"
GONE = "打开原件失败：原件已不在受控目录中，请使用「重新定位」指回原文件"
LOADED = ["材料归档 · 已加载", False]


class MaterialLibrary(EndToEnd):
    def test_missing_copy_is_found_relocated_opened_and_revealed(self):
        app = self.app
        original = app.user_file(NAME, "民事起诉状\n原告：王晓明\n被告：李建国\n".encode() * 64)
        wrong = app.user_file("起诉状（初稿）.docx", "民事起诉状（初稿）\n".encode() * 64)
        os.makedirs(os.path.join(app.files, "备份 盘"))
        right = shutil.copy(original, os.path.join(app.files, "备份 盘", "找回的起诉状.docx"))
        app.start(answers=[[original], wrong, right, right])
        case_id = app.session.run(
            "return (await window.qingheShell.invoke('case_create', { input: args[0] })).id;",
            {"title": TITLE, "caseNumber": "", "cause": "民间借贷纠纷", "stage": "立案", "representation": "",
             "clientName": "王晓明", "opponentName": "李建国", "court": "", "lawyer": "苏言川",
             "amountCents": None, "commissionedOn": "", "summary": ""})

        # -- Archive one file through the library's dialog.
        app.click_module("材料归档")
        app.wait_shown(".materials-view .empty-state", "材料库为空")
        app.command("归入材料")
        app.wait_text(".modal-title", "归入材料")
        app.click(app.in_modal("[data-archive-pick]"))
        app.wait_shown(app.in_modal(".archive-file-chip"), NAME)
        self.assertEqual(app.text(app.in_modal(".archive-file-chip small")),
                         f"{os.path.getsize(original) / 1024:.1f} KB · DOCX")
        app.choose(app.in_modal('select[name="caseId"]'), case_id)
        app.choose(app.in_modal('select[name="category"]'), "诉讼文书")
        app.fill(app.in_modal('input[name="note"]'), "委托人确认的定稿")
        app.click(app.in_modal("[data-submit]"), "归入案卷")
        app.wait_toast(f"已归入 1 份材料到「{TITLE}」")
        app.wait_shown(".materials-table tbody tr", NAME)
        ((material_id, stored, digest),) = app.db("SELECT id, stored_path, sha256 FROM materials")
        copy = os.path.join(app.workspace, stored)
        self.assertEqual(stored, f"attachments/{case_id}/{material_id}-{NAME}")
        self.assertEqual(sha256_of(copy), sha256_of(original))
        self.assertEqual(digest, sha256_of(original))

        # -- The archived copy goes away behind the program's back; the check finds it.
        os.remove(copy)
        app.command("检查缺失")
        app.wait_toast("检查完成：发现 1 份材料原件缺失，可逐条重新定位", tone="error")
        app.wait_shown(".materials-table tr.is-missing", NAME)
        self.assertEqual(app.text(".materials-count"), "1 份材料 · 1 份原件缺失")
        self.assertEqual(app.text(".materials-table tr.is-missing .tag"), "原件缺失")
        self.assertEqual(app.texts(".materials-table .material-actions"), ["重新定位"])
        ((status, checked_at),) = app.db("SELECT status, last_checked_at FROM materials")
        self.assertEqual(status, "missing")
        self.assertIsNotNone(checked_at)
        app.screenshot("materials-1-missing")

        # -- Relocation with a file of other content: refused, the step named once.
        app.click('.materials-table [data-action="material:relocate"]')
        app.wait_toast(REFUSAL, tone="error")
        self.assertEqual(app.status(), [REFUSAL, True])
        self.assertEqual(app.db("SELECT status, stored_path FROM materials"), [("missing", stored)])
        self.assertFalse(os.path.exists(copy))
        self.assertEqual(os.listdir(os.path.join(app.workspace, "recovery", "staging")), [])

        # -- Relocation with the right content under another name: archived
        # again, and the refusal leaves the status bar.
        app.click('.materials-table [data-action="material:relocate"]')
        app.wait_toast(f"已重新定位原件：{NAME}")
        app.wait_gone(".materials-table tr.is-missing")
        self.assertEqual(app.status(), LOADED)
        self.assertEqual(app.text(".materials-count"), "1 份材料")
        ((status, now_stored),) = app.db("SELECT status, stored_path FROM materials")
        self.assertEqual(status, "archived")
        self.assertEqual(sha256_of(os.path.join(app.workspace, now_stored)), sha256_of(original))
        self.assertTrue(os.path.exists(right), "the picked file stays where it was")
        self.assertEqual(app.opener_calls(), [])

        # -- The copy goes again: opening it fails, and the failure outlasts
        # another action's success (a relocation) until opening succeeds.
        os.remove(os.path.join(app.workspace, now_stored))
        app.click(".materials-table .material-file", NAME)
        app.wait_toast(GONE, tone="error")
        self.assertEqual(app.status(), [GONE, True])
        app.click('.materials-table [data-action="material:relocate"]')
        app.wait_toast(f"已重新定位原件：{NAME}")
        self.assertEqual(app.status(), [GONE, True])
        ((now_stored,),) = app.db("SELECT stored_path FROM materials")

        # -- Open and reveal hand the archived copy to the desktop.
        absolute = os.path.join(app.workspace, now_stored)
        app.click(".materials-table .material-file", NAME)
        app.wait_toast(f"已打开原件：{NAME}")
        self.assertEqual(app.status(), LOADED)
        self.assertEqual(app.wait_opener_calls(1), [["xdg-open", absolute]])

        app.click('.materials-table [data-action="material:reveal"]')
        app.wait_toast("已在系统文件管理器中定位原件")
        uri = "file://" + urllib.parse.quote(absolute, safe="/")
        self.assertEqual(app.wait_opener_calls(2)[1],
                         ["gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
                          "--object-path", "/org/freedesktop/FileManager1",
                          "--method", "org.freedesktop.FileManager1.ShowItems", f"['{uri}']", ""])

        # Without a file manager on the bus, reveal opens the copy's folder.
        open(app.gdbus_refuses, "w").close()
        app.click('.materials-table [data-action="material:reveal"]')
        calls = app.wait_opener_calls(4)
        self.assertEqual(calls[2][0], "gdbus")
        self.assertEqual(calls[3], ["xdg-open", os.path.dirname(absolute)])
        app.screenshot("materials-2-relocated-and-opened")


if __name__ == "__main__":
    main()
