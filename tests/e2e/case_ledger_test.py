"""The case ledger end to end: the first start on a new workspace, a case
created by its shortcut, a quick record with two real files whose copies
land under attachments/ with their SHA-256, and archiving and restoring
the case."""

import os

from e2e_app import EndToEnd, main, sha256_of
from window_harness import schema_version

CTRL, SHIFT = "\ue009", "\ue008"
TITLE = "韩朔诉许砚秋民间借贷纠纷"
RECORD = "与委托人确认借条原件"


class CaseLedger(EndToEnd):
    workspace_name = "案卷 工作区"

    def test_first_start_case_quick_record_archive_and_restore(self):
        app = self.app
        loan = app.user_file("借条 原件.pdf", b"%PDF-1.4\n" + "借条：今借到韩朔人民币十万元整。\n".encode() * 40)
        chat = app.user_file("微信聊天记录（2026-03-01）.png", bytes(range(256)) * 12)
        self.assertFalse(os.path.exists(app.workspace))
        app.start(answers=[[loan, chat]])

        # -- First start: the workspace is made, the ledger is empty, nothing is selected.
        for sub in ("attachments", "exports", os.path.join("recovery", "staging")):
            self.assertTrue(os.path.isdir(os.path.join(app.workspace, sub)), sub)
        self.assertEqual(app.db("PRAGMA user_version"), [(schema_version(),)])
        self.assertEqual(len(app.db("SELECT value FROM app_meta WHERE key = 'initialized_at'")), 1)
        app.wait_text(".zk-case-list-title", "案件 0 件")
        self.assertEqual(app.text(".zk-case-empty"), "暂无案件新建第一件案卷")
        self.assertEqual(app.text(".zk-empty-document h2"), "未选择案卷")
        self.assertEqual(app.status(), ["本地工作区就绪", False])
        self.assertEqual(app.text(".status-case"), "当前案卷：未选择案卷")
        self.assertEqual(app.text(".status-path"), os.path.basename(app.dir) + "\\案卷 工作区")
        for module in ("cases", "materials", "schedule", "reports"):
            self.assertIsNone(app.rail_count(module), module)
        self.assertTrue(app.present('.zk-toolbar [data-action="case:quick-record"][disabled]'))
        app.screenshot("case-ledger-1-first-start")

        # -- A new case by Ctrl+N.
        app.shortcut(CTRL, "n")
        app.wait_text(".modal-title", "新建案件")
        app.fill(app.in_modal('input[name="title"]'), TITLE)
        app.fill(app.in_modal('input[name="caseNumber"]'), "（2026）京0105民初1234号")
        app.fill(app.in_modal('input[name="cause"]'), "民间借贷纠纷")
        app.fill(app.in_modal('input[name="clientName"]'), "韩朔")
        app.fill(app.in_modal('input[name="amount"]'), "100000.5")
        app.click(app.in_modal("[data-submit]"), "建立案卷")
        app.wait_toast("案卷已建立")
        app.wait_gone(".modal-backdrop")
        app.wait_text(".zk-case-item.active .zk-case-item-title", TITLE)
        app.wait_text(".zk-document-title", TITLE)
        ((case_id, stage, lawyer, amount, status),) = app.db(
            "SELECT id, stage, lawyer, amount_cents, status FROM cases WHERE title = ?", TITLE)
        self.assertEqual((stage, lawyer, amount, status), ("咨询", "苏言川", 10000050, "active"))
        self.assertEqual(app.rail_count("cases"), 1)

        # -- A quick record (Ctrl+Shift+R) with two files picked in the dialog.
        app.shortcut(CTRL, SHIFT, "r")
        app.wait_text(".modal-title", "快速记录")
        self.assertEqual(app.text(".modal-subtitle"), TITLE)
        app.fill(app.in_modal('input[name="title"]'), RECORD)
        app.fill(app.in_modal('input[name="participants"]'), "苏言川、韩朔")
        app.click(app.in_modal("[data-pick-files]"))
        app.wait_shown(app.in_modal(".attachment-chip"), "微信聊天记录")
        self.assertEqual(app.texts(app.in_modal(".attachment-chip .attachment-name")),
                         ["借条 原件.pdf", "微信聊天记录（2026-03-01）.png"])
        app.screenshot("case-ledger-2-quick-record-dialog")
        app.click(app.in_modal("[data-submit]"), "保存到办案流水")
        app.wait_toast("已保存流水并归档 2 份材料")
        app.wait_gone(".modal-backdrop")

        ((event_id, event_type, source),) = app.db(
            "SELECT id, event_type, source FROM case_events WHERE case_id = ? AND title = ?", case_id, RECORD)
        self.assertEqual((event_type, source), ("phone", "manual"))
        rows = app.db("SELECT id, original_name, stored_path, sha256, size_bytes, event_id, category, note, status "
                      "FROM materials WHERE case_id = ? ORDER BY original_name", case_id)
        self.assertEqual(len(rows), 2)
        for (material_id, name, stored, digest, size, linked, category, note, state), original in zip(
                rows, sorted([loan, chat], key=os.path.basename)):
            self.assertEqual(name, os.path.basename(original))
            self.assertEqual(stored, f"attachments/{case_id}/{material_id}-{name}")
            copy = os.path.join(app.workspace, stored)
            self.assertEqual(sha256_of(copy), sha256_of(original), name)
            self.assertEqual(digest, sha256_of(original), name)
            self.assertEqual(size, os.path.getsize(original))
            self.assertEqual((linked, category, note, state), (event_id, "其他", "快速记录附件", "archived"))
        self.assertEqual(os.listdir(os.path.join(app.workspace, "recovery", "staging")), [])
        self.assertEqual(sorted(os.listdir(app.files)), sorted(os.path.basename(p) for p in (loan, chat)),
                         "the originals stay where they were")

        # The events tab lists the record with its two files; the rail counts them.
        app.click(".zk-document-tab", "办案流水")
        app.wait_shown(".zk-event-table tbody tr", RECORD)
        self.assertEqual(app.texts(".zk-event-table .material-chip"),
                         ["借条 原件.pdf", "微信聊天记录（2026-03-01）.png"])
        self.assertIn("电话 · " + RECORD, app.text(".zk-event-table tbody tr"))
        self.assertIn("苏言川、韩朔", app.text(".zk-event-table tbody tr"))
        app.wait_shown('[data-action="module:materials"] .zk-module-count', "2")
        app.screenshot("case-ledger-3-events-with-files")

        # -- Archive: confirmed, read-only, gone from the active list, no new records.
        app.click(".zk-document-tab", "案卷概览")
        app.click('[data-action="case:archive"]')
        app.wait_text(".modal-title", "归档案卷")
        self.assertEqual(app.text(".confirm-message"),
                         f"归档「{TITLE}」后不能再追加流水与材料，历史记录仍可查看和导出。")
        app.confirm("归档")
        app.wait_toast("案卷已归档")
        app.wait_shown(".archived-banner", "本案卷已归档，只读展示；恢复后才能继续追加记录。")
        self.assertEqual(app.db("SELECT status FROM cases WHERE id = ?", case_id), [("archived",)])
        app.wait_text(".zk-case-list-title", "案件 0 件")
        self.assertEqual(app.text(".zk-document-title"), TITLE)
        self.assertTrue(app.present('.zk-toolbar [data-action="case:quick-record"][disabled]'))
        self.assertTrue(app.present('[data-action="record:new"][disabled]'))
        app.shortcut(CTRL, SHIFT, "r")
        app.wait_toast("案卷已归档，恢复后才能继续记录", tone="error")
        self.assertFalse(app.present(".modal-backdrop"))
        app.screenshot("case-ledger-4-archived")

        # -- Restore: no confirmation, writable again, back in the list.
        app.click('[data-action="case:restore"]')
        app.wait_toast("案卷已恢复，可继续记录")
        app.wait_gone(".archived-banner")
        self.assertEqual(app.db("SELECT status FROM cases WHERE id = ?", case_id), [("active",)])
        app.wait_text(".zk-case-list-title", "案件 1 件")
        self.assertTrue(app.present('.zk-toolbar [data-action="case:quick-record"]:not([disabled])'))
        self.assertTrue(app.present('[data-action="case:archive"]'))
        self.assertEqual(app.db("SELECT count(*) FROM materials WHERE case_id = ? AND status = 'archived'", case_id),
                         [(2,)])


if __name__ == "__main__":
    main()
