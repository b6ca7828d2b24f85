"""Quit and start again on the same workspace: the program ends when its
window closes, and the next start lists everything the workspace holds
(cases, the archived one on request, records, files, tasks, deliverables,
the counts) with no case selected."""

import os

from e2e_app import EndToEnd, main, sha256_of

ACTIVE = "王晓明诉李建国民间借贷纠纷案"
ARCHIVED = "北辰创投诉远山科技股权转让纠纷案"
EVENT = "与委托人电话核对借条原件与转账记录"
TASK = "提交证据目录及证据副本"
RECORD = "庭前会议准备要点"
FILE = "借条 扫描件.pdf"

# Everything written through the window's bridge into the real backend, the
# way the views write it.
SEED = """
const shell = window.qingheShell;
const [caseInput, files, names] = args;
const active = await shell.invoke('case_create', { input: { ...caseInput, title: names.active } });
const archived = await shell.invoke('case_create', { input: { ...caseInput, title: names.archived } });
await shell.invoke('case_archive', { caseId: archived.id });
await shell.invoke('party_save', { input: { caseId: active.id, name: '周敏', role: 'contact', phone: '13912345678',
  organization: '青禾律师事务所', note: '协助整理证据' } });
const hour = 3600000;
const event = await shell.invoke('event_create', { input: { caseId: active.id, eventType: 'phone', title: names.event,
  summary: '委托人确认借条原件在手。', occurredAt: new Date(Date.now() - hour).toISOString(), participants: '苏言川、王晓明',
  source: 'manual' } });
await shell.invoke('material_archive', { input: { caseId: active.id, eventId: event.id, category: '证据材料',
  source: 'file', note: '委托人提交', paths: files } });
// Due at noon of today's date at +08:00, so that it lies in the month the schedule opens on.
const today = new Date(Date.now() + 8 * hour).toISOString().slice(0, 10);
await shell.invoke('task_create', { input: { caseId: active.id, kind: 'deadline', title: names.task,
  dueAt: new Date(`${today}T12:00:00+08:00`).toISOString(), assignee: '苏言川', note: '', basis: '举证通知书',
  sourceEventId: event.id, source: 'manual' } });
await shell.invoke('work_record_save', { input: { caseId: active.id, title: names.record, body: '核对借条与转账对应关系。',
  visibility: 'internal', status: 'confirmed' } });
const now = Date.now();
const preview = await shell.invoke('report_preview', { input: { caseId: active.id, kind: 'work_log',
  from: new Date(now - 24 * hour).toISOString(), to: new Date(now + hour).toISOString(),
  options: { includeInternal: false, includeContacts: false, includeAttachments: false, stage: '', eventTypes: [] } } });
await shell.invoke('report_save', { input: { caseId: active.id, kind: 'work_log', title: preview.title,
  periodStart: preview.periodStart, periodEnd: preview.periodEnd, body: preview.body, format: 'markdown',
  options: {}, sourceRefs: preview.sourceRefs } });
return active.id;
"""


class QuitAndStartAgain(EndToEnd):
    def test_a_new_start_lists_everything_with_no_case_selected(self):
        app = self.app
        scan = app.user_file(FILE, b"%PDF-1.4\n" + bytes(range(256)) * 8)
        case_input = {"title": "", "caseNumber": "（2026）青0102民初1187号", "cause": "民间借贷纠纷", "stage": "庭前准备",
                      "representation": "原告代理人", "clientName": "王晓明", "opponentName": "李建国",
                      "court": "青禾市东城区人民法院", "lawyer": "苏言川", "amountCents": 45000000,
                      "commissionedOn": "2026-09-01", "summary": "借款 45 万元到期未还。"}
        names = {"active": ACTIVE, "archived": ARCHIVED, "event": EVENT, "task": TASK, "record": RECORD}

        # -- First run: write a little of everything, select a case, then quit.
        app.start()
        case_id = app.session.run(SEED, case_input, [scan], names)
        app.click_module("材料归档")
        app.click_module("案件台账")
        app.click(".zk-case-item", ACTIVE)
        app.wait_text(".zk-document-title", ACTIVE)
        first_pids = app.session.app_pids
        app.quit()
        self.assertFalse(any(os.path.exists(f"/proc/{pid}") for pid in first_pids))

        # -- Second run on the same folder.
        app.start()
        self.assertNotEqual(app.session.app_pids, first_pids)
        app.wait_text(".zk-case-list-title", "案件 1 件")
        self.assertEqual(app.texts(".zk-case-item-title"), [ACTIVE])
        self.assertFalse(app.present(".zk-case-item.active"))
        self.assertEqual(app.text(".zk-empty-document h2"), "未选择案卷")
        self.assertEqual(app.text(".status-case"), "当前案卷：未选择案卷")
        self.assertEqual(app.status(), ["本地工作区就绪", False])
        self.assertEqual((app.rail_count("cases"), app.rail_count("materials"), app.rail_count("schedule")), (1, 1, 1))
        self.assertIn("下一期限", app.text(".zk-case-item-date"))
        app.screenshot("restart-1-second-start")

        app.click(".zk-case-archive-toggle input")
        app.wait_text(".zk-case-list-title", "案件 2 件（含归档）")
        self.assertEqual(sorted(app.texts(".zk-case-item-title")), sorted([ACTIVE, ARCHIVED]))
        self.assertFalse(app.present(".zk-case-item.active"))
        self.assertEqual(app.text(".zk-empty-document h2"), "未选择案卷")

        # The case's record, files, tasks and parties, as written.
        app.click(".zk-case-item", ACTIVE)
        app.wait_text(".zk-document-title", ACTIVE)
        self.assertIn("周敏", app.text(".zk-party-table"))
        self.assertIn("139****5678", app.text(".zk-party-table"))
        self.assertIn(RECORD, app.text(".record-item"))
        app.click(".zk-document-tab", "办案流水")
        app.wait_shown(".zk-event-table tbody tr", EVENT)
        self.assertEqual(app.texts(".zk-event-table .material-chip"), [FILE])
        app.click(".zk-document-tab", "材料索引")
        app.wait_shown(".zk-material-table tbody tr", FILE)
        app.click(".zk-document-tab", "待办期限")
        app.wait_shown(".zk-task", TASK)

        # The other modules read the same workspace.
        app.click_module("材料归档")
        app.wait_shown(".materials-table tbody tr", FILE)
        self.assertEqual(app.text(".materials-count"), "1 份材料")
        app.click_module("日程与期限")
        app.wait_text(".zk-toolbar", "共 1 项 · 未完成 1")
        app.click_module("办案日志")
        app.wait_shown(".report-list-item", "v1")
        self.assertEqual(app.value("#report-case-select"), case_id)
        app.click_module("工作区设置")
        app.wait_shown(".zk-settings-title")
        values = dict(zip(app.texts(".zk-settings-properties dt"), app.texts(".zk-settings-properties dd")))
        self.assertEqual([values[key] for key in ("案卷", "办案流水", "原始材料", "未完成待办")],
                         ["2 件", "1 条", "1 份", "1 项"])
        ((stored,),) = app.db("SELECT stored_path FROM materials")
        self.assertEqual(sha256_of(os.path.join(app.workspace, stored)), sha256_of(scan))


if __name__ == "__main__":
    main()
