"""The injection probe in the real window: a workspace folder, a picked
file and every free text of a case's records are markup that would run if
it were ever parsed. They travel through the real bridge and backend, and
every module, tab, dialog and toast must show them as text: no element is
built from them, nothing of them runs, and the window's policy reports no
violation (the page watch fails the test on one). And a page script that
lays traps on the objects the bridge uses never learns the bridge's token."""

import os

from e2e_app import EndToEnd, main

PAYLOAD = """<img src=x onerror="window.__pwned=1">"'&"""
CTRL, SHIFT = "\ue009", "\ue008"

SEED = """
const shell = window.qingheShell;
const [text, file] = args;
const texts = (keys) => Object.fromEntries(keys.map((key) => [key, text]));
const hour = 3600000;
const today = new Date(Date.now() + 8 * hour).toISOString().slice(0, 10);
const created = await shell.invoke('case_create', { input: { ...texts(['title', 'caseNumber', 'cause', 'stage',
  'representation', 'clientName', 'opponentName', 'court', 'lawyer', 'summary']), amountCents: 100, commissionedOn: '' } });
const caseId = created.id;
await shell.invoke('party_save', { input: { caseId, role: 'contact', ...texts(['name', 'phone', 'organization', 'note']) } });
const event = await shell.invoke('event_create', { input: { caseId, eventType: 'other', source: 'manual',
  ...texts(['title', 'summary', 'participants']), occurredAt: new Date(Date.now() - 60000).toISOString() } });
await shell.invoke('material_archive', { input: { caseId, eventId: event.id, source: 'file', paths: [file],
  ...texts(['category', 'note']) } });
await shell.invoke('task_create', { input: { caseId, kind: 'todo', source: 'manual', sourceEventId: event.id,
  ...texts(['title', 'assignee', 'note', 'basis']), dueAt: new Date(`${today}T12:00:00+08:00`).toISOString() } });
await shell.invoke('work_record_save', { input: { caseId, visibility: 'client', status: 'confirmed', ...texts(['title', 'body']) } });
await shell.invoke('report_save', { input: { caseId, kind: 'work_log', ...texts(['title', 'body']), format: 'markdown',
  periodStart: new Date(Date.now() - 24 * hour).toISOString(), periodEnd: new Date(Date.now() + hour).toISOString(),
  options: { stage: text, eventTypes: [text], excluded: { internalNoteCount: 1, contactCount: 1, attachmentCount: 1 } },
  sourceRefs: [{ kind: text, id: text, title: text, version: text }] } });
return caseId;
"""

INERT = """
return { pwned: window.__pwned === undefined ? null : String(window.__pwned),
         images: document.querySelectorAll('img').length,
         handlers: [...document.querySelectorAll('*')].filter((element) =>
           [...element.attributes].some((attribute) => attribute.name.startsWith('on'))).length };
"""


# Traps on everything a careless bridge script would run while it builds and
# sends a message: a `token` setter and getter on Object.prototype, and
# replaced Object.assign and Object.defineProperty. Each records what it saw.
TOKEN_TRAPS = """
const seen = [];
const assign = Object.assign, define = Object.defineProperty;
define(Object.prototype, 'token', { configurable: true,
  set(value) { seen.push('set ' + value); }, get() { seen.push('get'); return undefined; } });
Object.assign = (...values) => { seen.push('assign ' + JSON.stringify(values.slice(1))); return assign(...values); };
Object.defineProperty = (target, key, descriptor) => { seen.push('define ' + String(key)); return define(target, key, descriptor); };
try {
  const info = await window.qingheShell.invoke('workspace_info', {});
  const opened = await window.qingheShell.open({ title: '选择文件' });
  return { seen, answered: typeof info.appVersion === 'string', opened,
           frozen: [Object.isFrozen(window.qingheShell.invoke), Object.isFrozen(window.qingheShell.open)] };
} finally {
  Object.assign = assign;
  Object.defineProperty = define;
  delete Object.prototype.token;
}
"""


class InjectionProbe(EndToEnd):
    workspace_name = PAYLOAD

    def assert_inert(self, where):
        self.assertEqual(self.app.js(INERT), {"pwned": None, "images": 0, "handlers": 0}, where)

    def escape(self):
        """Closes the dialog with Escape; one holding changes asks first, and is answered 放弃修改."""
        self.app.shortcut("\ue00c")
        if self.app.present(".modal-discard"):
            self.app.click(self.app.in_modal("[data-discard-confirm]"))
        self.app.wait_gone(".modal-backdrop")

    def test_markup_in_every_text_stays_text(self):
        app = self.app
        file = app.user_file(PAYLOAD, "证据".encode() * 100)
        missing = os.path.join(app.files, "不在了", PAYLOAD)
        app.start(answers=[[missing], [file]])
        case_id = app.session.run(SEED, PAYLOAD, file)
        root = app.workspace

        # -- The shell: top bar, rail, status bar, the case list.
        app.click_module("材料归档")
        app.click_module("案件台账")
        app.wait_shown(".zk-case-item-title", PAYLOAD, exact=True)
        short = f"{os.path.basename(os.path.dirname(root))}\\{PAYLOAD}"
        self.assertEqual(app.text(".app-root-command"), short)
        self.assertEqual(app.js("return document.querySelector('.app-root-command').title;"), root)
        self.assertEqual(app.text(".status-path"), short)
        self.assert_inert("first paint")

        # -- The case: overview, tabs, inspector.
        app.click(".zk-case-item", PAYLOAD)
        app.wait_text(".zk-document-title", PAYLOAD)
        self.assertEqual(app.text(".app-context"), PAYLOAD)
        self.assertEqual(app.text(".zk-document-kicker"), f"案卷 / {PAYLOAD}")
        self.assertEqual(app.text(".record-item .record-body"), PAYLOAD)
        app.click('[data-action="party:reveal"]')
        app.wait_shown('[data-action="party:reveal"]', "隐藏")
        self.assertIn(PAYLOAD, app.texts(".zk-party-table .mono"))
        self.assert_inert("overview")
        for tab, selector in (("办案流水", ".zk-event-table"), ("材料索引", ".zk-material-table"),
                              ("待办期限", ".task-group")):
            app.click(".zk-document-tab", tab)
            app.wait_shown(selector)
            self.assert_inert(tab)
        self.assertEqual(app.text(".zk-task .task-label strong"), PAYLOAD)
        app.command("案件面板")
        app.wait_shown(".zk-inspector-tabs")
        self.assert_inert("inspector properties")
        app.click(".zk-inspector-tab", "期限与待办")
        app.wait_shown(".zk-inspector-tab.active", "期限与待办")
        self.assert_inert("inspector tasks")

        # -- Dialogs filled with the texts.
        app.click('.zk-inspector-tab', "案件属性")
        app.click('.zk-inspector [aria-label="编辑案件"]')
        app.wait_text(".modal-title", "编辑案件主档")
        self.assertEqual(app.text(".modal-subtitle"), PAYLOAD)
        self.assertEqual(app.value(app.in_modal('input[name="title"]')), PAYLOAD)
        self.assertEqual(app.value(app.in_modal('textarea[name="summary"]')), PAYLOAD)
        self.assert_inert("master-data dialog")
        self.escape()

        # The quick record with a picked file that has gone: the event is kept and
        # the backend's refusal, which names the path, is shown as text.
        app.shortcut(CTRL, SHIFT, "r")
        app.wait_text(".modal-subtitle", PAYLOAD)
        app.click(app.in_modal("[data-pick-files]"))
        app.wait_shown(app.in_modal(".attachment-name"), PAYLOAD, exact=True)
        self.assert_inert("quick record with a picked file")
        app.fill(app.in_modal('input[name="title"]'), PAYLOAD)
        app.click(app.in_modal("[data-submit]"), "保存到办案流水")
        app.wait_toast(f"记录已保存，但附件归档失败：文件不存在或不是普通文件：{missing}", tone="error")
        app.wait_gone(".modal-backdrop")
        self.assert_inert("archive failure toast")
        app.screenshot("injection-1-case")

        # -- The material library and its archive dialog.
        app.click_module("材料归档")
        app.wait_shown(".materials-table .material-file strong", PAYLOAD, exact=True)
        self.assertEqual(app.text(".materials-table .material-note"), PAYLOAD)
        self.assert_inert("material library")
        app.command("归入材料")
        app.click(app.in_modal("[data-archive-pick]"))
        app.wait_shown(app.in_modal(".archive-file-chip strong"), PAYLOAD, exact=True)
        self.assertEqual(app.js("return document.querySelector('.archive-file-chip button').getAttribute('aria-label');"),
                         f"移除{PAYLOAD}")
        app.click(app.in_modal('input[name="relation"][value="existing"]'))
        app.wait_shown(app.in_modal('select[name="eventId"] option'), f" · 其他 · {PAYLOAD}")
        self.assert_inert("archive dialog")
        self.escape()

        # -- The schedule: month, day list, agenda, the task dialog.
        app.click_module("日程与期限")
        app.wait_shown(".calendar-event", PAYLOAD)
        self.assertEqual(app.text(".schedule-day-panel .schedule-task-title"), PAYLOAD)
        self.assert_inert("schedule month")
        app.click(".calendar-event", PAYLOAD)
        app.wait_text(".modal-title", "编辑待办或期限")
        self.assertEqual(app.value(app.in_modal('textarea[name="note"]')), PAYLOAD)
        self.assert_inert("task dialog")
        self.escape()
        app.click('[data-action="schedule:mode"][data-mode="agenda"]')
        app.wait_shown(".schedule-agenda-table .schedule-case-link", PAYLOAD, exact=True)
        self.assert_inert("schedule agenda")

        # -- Deliverables: list, editor, references, the export and its path.
        app.click_module("办案日志")
        app.wait_shown(".report-list-title", PAYLOAD, exact=True)
        app.click(".report-list-item")
        app.wait_text(".reports-editor-title", PAYLOAD)
        self.assertEqual(app.value("#report-body"), PAYLOAD)
        self.assertEqual(app.text(".report-ref .report-source-title"), PAYLOAD)
        self.assert_inert("saved version in the editor")
        app.click('[data-action="report:export"]', "导出 Markdown")
        app.wait_text(".confirm-message", f"「{PAYLOAD}」")
        self.assert_inert("export confirmation")
        app.confirm("导出 Markdown")
        path = app.wait_text(".reports-export-path", os.path.join(root, "exports"))
        self.assertTrue(os.path.isfile(path), path)
        self.assertTrue(path.startswith(os.path.join(root, "exports") + "/"), path)
        self.assertNotIn("<", os.path.basename(path))
        self.assert_inert("exported version")
        app.screenshot("injection-2-deliverables")

        # -- Settings and the about dialog show the root as text.
        app.click_module("工作区设置")
        app.wait_shown(".zk-settings dd", os.path.join(root, "workspace.db"))
        self.assertIn(PAYLOAD, app.texts(".zk-settings dd"))
        self.assert_inert("settings")
        app.click('.app-topbar [data-action="app:about"]')
        app.wait_text(".about-properties dd.mono", root)
        self.assert_inert("about dialog")
        self.escape()
        self.assertEqual(app.db("SELECT title FROM cases WHERE id = ?", case_id), [(PAYLOAD,)])


    def test_a_trap_on_object_prototype_never_sees_the_token(self):
        app = self.app
        app.start(answers=[None])
        result = app.session.run(TOKEN_TRAPS)
        self.assertEqual(result, {"seen": [], "answered": True, "opened": None, "frozen": [True, True]})


if __name__ == "__main__":
    main()
