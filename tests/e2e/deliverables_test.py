"""Deliverables end to end: a work log generated from the case's record of
this month, edited and saved as v1 and v2, then exported as DOCX and as
Markdown into exports/, where LibreOffice (headless) opens the DOCX."""

import os
import subprocess
import zipfile

from e2e_app import EndToEnd, main, read_text

TITLE = "北辰创投诉远山科技股权转让纠纷案"
EVENT = "与委托人电话核对股权转让款支付凭证"
FIRST_EDIT = "补充：委托人同意以调解方案为先。"
SECOND_EDIT = "第二版：开庭前再核对一次银行流水。"


class Deliverables(EndToEnd):
    def seed_case_with_a_record(self):
        return self.app.session.run("""
            const shell = window.qingheShell;
            const created = await shell.invoke('case_create', { input: args[0] });
            // A minute ago, but never before the first of this month at +08:00, the generate
            // dialog's default period.
            const month = new Date(Date.now() + 8 * 3600000).toISOString().slice(0, 8);
            const occurred = Math.max(Date.now() - 60000, Date.parse(`${month}01T00:00:00+08:00`));
            await shell.invoke('event_create', { input: { caseId: created.id, eventType: 'phone', title: args[1],
              summary: '委托人确认三笔转账均已到账。', occurredAt: new Date(occurred).toISOString(),
              participants: '苏言川、北辰创投', source: 'manual' } });
            return created.id;""",
            {"title": TITLE, "caseNumber": "（2026）青01民初652号", "cause": "股权转让纠纷", "stage": "立案",
             "representation": "原告代理人", "clientName": "北辰创投", "opponentName": "远山科技", "court": "",
             "lawyer": "苏言川", "amountCents": None, "commissionedOn": "", "summary": ""}, EVENT)

    def edit_and_save(self, text, version):
        app = self.app
        app.type("#report-body", "\n" + text)
        app.wait_text("#report-save-state", "有未保存修改" if version > 1 else "未保存版本")
        app.click('[data-action="report:save"]')
        app.wait_toast(f"已保存版本 v{version}")
        app.wait_text("#report-save-state", f"已保存 v{version}")
        app.wait_shown(".report-list-item.active", f"v{version}")

    def export(self, label, version):
        """Exports the saved version through the confirmation; returns the
        exported file's path as the backend recorded it."""
        app = self.app
        app.click('[data-action="report:export"]', f"导出 {label}")
        app.wait_text(".modal-title", "确认导出范围")
        message = app.text(".confirm-message")
        self.assertIn(f"格式 {label}；已保存 v{version}；", message)
        self.assertTrue(message.endswith("导出文件写入本地 exports 目录。"), message)
        app.confirm(f"导出 {label}")
        app.wait_text("#toast-root", f"已导出 {label}：")
        ((path,),) = app.db("SELECT export_path FROM deliverables WHERE version = ?", version)
        app.wait_toast(f"已导出 {label}：{os.path.basename(path)}")
        return path

    def test_work_log_generated_edited_saved_twice_and_exported(self):
        app = self.app
        app.start()
        case_id = self.seed_case_with_a_record()

        app.click_module("办案日志")
        app.wait_shown(".reports-view .reports-list-empty", "先在命令栏选择案卷。")
        app.choose("#report-case-select", case_id)
        app.wait_shown(".reports-list-empty", "还没有保存过输出物")
        app.command("生成输出物")
        app.wait_text(".modal-title", "生成输出物")
        self.assertEqual(app.value(app.in_modal('select[name="kind"]')), "work_log")
        app.click(app.in_modal("[data-submit]"), "生成预览")
        app.wait_toast("已生成预览，可编辑正文并保存版本")
        app.wait_text("#report-save-state", "未保存版本")
        body = app.value("#report-body")
        self.assertIn(EVENT, body)
        self.assertIn(EVENT, app.text(".reports-side"))

        # -- Edit, save v1; edit again, save v2.
        self.edit_and_save(FIRST_EDIT, 1)
        self.edit_and_save(SECOND_EDIT, 2)
        rows = app.db("SELECT version, kind, body, exported_at FROM deliverables WHERE case_id = ? ORDER BY version",
                      case_id)
        self.assertEqual([(version, kind) for version, kind, _, _ in rows], [(1, "work_log"), (2, "work_log")])
        self.assertIn(FIRST_EDIT, rows[0][2])
        self.assertNotIn(SECOND_EDIT, rows[0][2])
        self.assertIn(FIRST_EDIT, rows[1][2])
        self.assertIn(SECOND_EDIT, rows[1][2])
        saved_body = rows[1][2]
        self.assertEqual(app.value("#report-body"), saved_body)
        self.assertEqual(len(app.texts(".report-list-item")), 2)

        # -- Export v2 as DOCX, then as Markdown: no new version, two files.
        exports = os.path.join(app.workspace, "exports")
        docx = self.export("DOCX", 2)
        self.assertEqual(os.path.dirname(docx), exports)
        self.assertTrue(docx.endswith(".docx"), docx)
        markdown = self.export("Markdown", 2)
        self.assertTrue(markdown.endswith(".md"), markdown)
        self.assertEqual(app.db("SELECT count(*) FROM deliverables WHERE exported_at IS NOT NULL"), [(1,)])
        self.assertEqual(sorted(os.listdir(exports)), sorted([os.path.basename(docx), os.path.basename(markdown)]))
        self.assertEqual(app.db("SELECT count(*) FROM deliverables"), [(2,)])
        app.wait_shown(".report-list-item.active .report-list-export.exported", "已导出")
        self.assertEqual(app.text(".reports-export-path"), markdown)

        exported = read_text(markdown)
        self.assertIn(SECOND_EDIT, exported)
        self.assertIn(EVENT, exported)
        with zipfile.ZipFile(docx) as package:
            self.assertIsNone(package.testzip())
            document = package.read("word/document.xml").decode("utf-8")
        self.assertIn(SECOND_EDIT, document)
        self.assertIn(EVENT, document)
        app.screenshot("deliverables-1-exported")

        # -- The exports folder opens with the desktop's opener.
        app.command("打开导出目录")
        self.assertEqual(app.wait_opener_calls(1), [["xdg-open", exports]])

        # -- LibreOffice opens the package: it converts it to a PDF.
        converted = os.path.join(app.dir, "converted")
        profile = "file://" + os.path.join(app.dir, "libreoffice-profile")
        # A hang guard only: LibreOffice's first start on a loaded machine takes minutes.
        result = subprocess.run(["timeout", "600", "soffice", f"-env:UserInstallation={profile}", "--headless",
                                 "--convert-to", "pdf", "--outdir", converted, docx],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=660)
        pdf = os.path.join(converted, os.path.splitext(os.path.basename(docx))[0] + ".pdf")
        self.assertTrue(os.path.isfile(pdf), f"no PDF from LibreOffice: {result.stdout} {result.stderr}")
        with open(pdf, "rb") as handle:
            self.assertEqual(handle.read(5), b"%PDF-")


if __name__ == "__main__":
    main()
