// The injection probe: records whose every text is markup-looking are shown
// in every view, dialog and toast the page has so far. Each surface must show
// the literal text, build no element from it and run nothing: no `img[src=x]`
// anywhere, `window.__pwned` never set, and no CSP report (the harness fails
// the test on any console error). Later views add their surfaces here.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { INJECTION_TEXT as PAYLOAD, browserSuite } from './harness.mjs';
import { dialog, queuePick, recordingShell, showTab, waitForToast } from './cases-support.mjs';

const suite = browserSuite('injection');

/** Fills the mock with a case, party, event, material, task, work record and deliverable made of the payload. */
function seedPayload([{ mock }, text]) {
  const { workspace, cases } = mock.mockStore;
  Object.assign(workspace, {
    rootPath: `/home/${text}/${text}`,
    dbPath: `/home/${text}/${text}/workspace.db`,
    attachmentsPath: `/home/${text}/${text}/attachments`,
    exportsPath: `/home/${text}/${text}/exports`,
  });
  cases[0].title = text;
  const everyText = (keys) => Object.fromEntries(keys.map((key) => [key, text]));
  const caseInput = everyText(['title', 'caseNumber', 'cause', 'stage', 'representation', 'clientName', 'opponentName', 'court', 'lawyer', 'commissionedOn', 'summary']);
  return (async () => {
    const created = await mock.mockInvoke('case_create', { input: { ...caseInput, amountCents: null } });
    const caseId = created.id;
    await mock.mockInvoke('party_save', { input: { caseId, ...everyText(['name', 'role', 'phone', 'organization', 'note']) } });
    const event = await mock.mockInvoke('event_create', {
      input: { caseId, ...everyText(['eventType', 'title', 'summary', 'participants', 'source']), occurredAt: new Date().toISOString() },
    });
    await mock.mockInvoke('material_archive', {
      input: { caseId, eventId: event.id, paths: [`C:\\${text}`], ...everyText(['category', 'source', 'note']) },
    });
    await mock.mockInvoke('task_create', {
      input: { caseId, ...everyText(['kind', 'title', 'assignee', 'note', 'basis']), dueAt: new Date(Date.now() + 86_400_000).toISOString() },
    });
    await mock.mockInvoke('work_record_save', { input: { caseId, ...everyText(['title', 'body', 'visibility', 'status']) } });
    await mock.mockInvoke('report_save', {
      input: { caseId, ...everyText(['kind', 'title', 'body', 'periodStart', 'periodEnd']) },
    });
    return caseId;
  })();
}

/**
 * Before the page starts: a stand-in for the window's script object whose
 * commands go to the mock backend and whose file dialog answers from
 * `window.__picks`, so that picked paths can carry the payload.
 */
function desktopShell(app) {
  return app.page.evaluate(() => {
    window.__picks = [];
    window.qingheShell = {
      invoke: async (command, args) => (await import('/js/mock-api.js')).mockInvoke(command, args),
      open: async () => window.__picks.shift() ?? null,
    };
  });
}

describe('markup-looking texts stay text', () => {
  test('in the shell, every module, the about dialog, dialogs and toasts', async (t) => {
    const app = await suite.open(t, { beforeBoot: (opened) => opened.run(seedPayload, PAYLOAD) });
    const { page } = app;
    await app.assertInert('first paint');
    assert.equal(await page.locator('.zk-case-item-title').first().textContent(), PAYLOAD);
    assert.equal(await page.locator('.app-root-command').textContent(), `${PAYLOAD}\\${PAYLOAD}`);
    assert.equal(await page.locator('.app-root-command').getAttribute('title'), `/home/${PAYLOAD}/${PAYLOAD}`);
    assert.equal((await app.statusTexts())[1], `${PAYLOAD}\\${PAYLOAD}`);

    // The new case: top bar, status bar, every document tab and the inspector.
    await page.locator('.zk-case-item').first().click();
    await page.waitForSelector('.zk-case-item.active');
    assert.equal(await page.locator('.app-context').textContent(), PAYLOAD);
    assert.equal((await app.statusTexts())[2], `当前案卷：${PAYLOAD}`);
    await app.command('案件面板').click();
    await page.waitForSelector('.zk-inspector');
    for (const tab of ['办案流水', '材料索引', '待办期限', '案卷概览']) {
      await page.locator('.zk-document-tab', { hasText: tab }).click();
      await page.waitForSelector(`.zk-document-tab.active >> text=${tab}`);
      await app.assertInert(tab);
    }

    // A dialog whose subtitle is the case title.
    await page.keyboard.press('Control+Shift+KeyR');
    assert.equal(await page.locator('.modal-subtitle').textContent(), PAYLOAD);
    await app.assertInert('quick record dialog');
    await page.keyboard.press('Escape');

    // The other modules.
    for (const [label, body] of [['材料归档', '.materials-view'], ['日程与期限', '.schedule-view'], ['办案日志', '.reports-view'], ['工作区设置', '.zk-settings']]) {
      await page.locator('.zk-module', { hasText: label }).click();
      await page.waitForSelector(body);
      await app.assertInert(label);
    }
    const settingsValues = await page.locator('.zk-settings dd').allTextContents();
    assert.ok(settingsValues.includes(`/home/${PAYLOAD}/${PAYLOAD}/workspace.db`));
    assert.ok(settingsValues.includes(PAYLOAD), 'the current case');
    await app.screenshot('injection-settings');

    // The about dialog.
    await page.locator('.app-topbar .zk-command', { hasText: '离线 · 本地' }).click();
    assert.equal(await page.locator('.about-properties dd.mono').textContent(), `/home/${PAYLOAD}/${PAYLOAD}`);
    await app.assertInert('about dialog');
    await page.keyboard.press('Escape');

    // An error whose message is the payload: status bar and error toast.
    await app.run(([{ mock }, text]) => mock.mockFailNext('workspace_open', { code: 'internal', message: text }), PAYLOAD);
    app.expectConsoleError(/AppError/);
    await page.locator('.app-root-command').click();
    await page.waitForSelector('.status-error');
    assert.equal(await page.locator('.status-text').textContent(), PAYLOAD);
    assert.deepEqual(await page.locator('#toast-root .toast').allTextContents(), [PAYLOAD]);
    await app.assertInert('error toast and status');
    await app.screenshot('injection-error-toast');
  });

  test('in the deliverables view: list, editor, sources, dialog, preview, confirmation and toasts', async (t) => {
    const app = await suite.open(t, { beforeBoot: (opened) => opened.run(seedPayload, PAYLOAD) });
    const { page } = app;
    // A saved version whose options and source references are the payload too.
    const caseId = await app.run(([{ mock, store }, text]) => {
      const id = mock.mockStore.cases.find((item) => item.caseNumber === text).id;
      return mock
        .mockInvoke('report_save', {
          input: {
            caseId: id,
            kind: text,
            title: text,
            periodStart: text,
            periodEnd: text,
            body: text,
            options: { includeAttachments: true, stage: text, eventTypes: [text], excluded: { internalNoteCount: 1, contactCount: 1, attachmentCount: 1 } },
            sourceRefs: [{ kind: text, id: text, title: text, version: text }],
          },
        })
        .then(async (saved) => {
          await store.selectCase(id);
          return saved.caseId;
        });
    }, PAYLOAD);
    await page.locator('.zk-module', { hasText: '办案日志' }).click();
    await page.waitForSelector('.report-list-item');
    assert.deepEqual(await page.locator('.report-list-title').allTextContents(), [PAYLOAD, PAYLOAD]);
    assert.equal(await page.locator('#report-case-select').inputValue(), caseId);
    await page.locator('#report-case-select').focus();
    assert.ok((await page.locator('#report-case-select option').allTextContents()).includes(PAYLOAD));
    await app.assertInert('saved list and case select');

    await page.locator('.report-list-item').first().click();
    await page.waitForSelector('#report-body');
    assert.equal(await page.locator('#report-body').inputValue(), PAYLOAD);
    assert.equal(await page.locator('.reports-editor-title').textContent(), PAYLOAD);
    assert.equal(await page.locator('.reports-editor-meta .tag').textContent(), PAYLOAD);
    assert.deepEqual(
      await page.locator('.report-ref').evaluate((ref) => [
        ref.querySelector('.report-ref-kind').textContent,
        ref.querySelector('.report-ref-version').textContent,
        ref.querySelector('.report-source-title').textContent,
        ref.querySelector('.report-source-id').title,
      ]),
      [PAYLOAD, PAYLOAD, PAYLOAD, `来源 ${PAYLOAD}`],
    );
    assert.ok((await page.locator('.reports-side-scope dd').allTextContents()).includes(PAYLOAD), 'stage and event type');
    assert.equal((await app.statusTexts())[3], `已加载「${PAYLOAD}」v2`);
    await app.assertInert('saved version in the editor');

    // The confirmation and the export's toast, status and path.
    await page.locator('[data-action="report:export"][data-format="markdown"]').click();
    assert.match(await page.locator('.confirm-message').textContent(), new RegExp(`^${PAYLOAD.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}「`));
    await app.assertInert('export confirmation');
    await page.locator('.modal [data-confirm]').click();
    await page.waitForSelector('.reports-export-path');
    assert.equal(await page.locator('.reports-export-path').textContent(), `/home/${PAYLOAD}/${PAYLOAD}/exports\\${PAYLOAD}-v2.md`);
    assert.equal((await app.toastsShown()).at(-1), `已导出 Markdown：${PAYLOAD}-v2.md`);
    await app.assertInert('exported version');

    // The generate dialog seeded from it, and the preview of the payload case.
    await page.locator('[data-action="report:regenerate"]').click();
    assert.equal(await page.locator('.modal-subtitle').textContent(), PAYLOAD);
    assert.equal(await page.locator('.modal select[name="stage"]').inputValue(), PAYLOAD);
    await app.assertInert('generate dialog');
    await page.locator('.modal input[name="from"]').fill('2020-01-01');
    await page.locator('.modal input[name="to"]').fill('2030-12-31');
    await page.locator('.modal input[value="other"]').check();
    await page.evaluate((text) => {
      // An event type of the payload, as the record carries it.
      const box = document.querySelector('.modal input[value="other"]');
      box.value = text;
    }, PAYLOAD);
    await page.locator('.modal [data-submit]').click();
    await page.waitForSelector('.report-source:not(.report-ref)');
    const source = page.locator('.report-source').first();
    assert.equal(await source.locator('.report-source-title').textContent(), PAYLOAD);
    assert.equal(await source.locator('.tag').first().textContent(), PAYLOAD);
    assert.equal(await source.locator('.report-source-summary').textContent(), PAYLOAD);
    assert.equal(await source.locator('.report-source-files').textContent(), `附件：${PAYLOAD}`);
    assert.ok((await page.locator('#report-body').inputValue()).includes(PAYLOAD));
    await app.assertInert('preview');
    await app.screenshot('injection-deliverables');
  });

  test('in the case ledger: every tab, the inspector, the dialogs, confirmations, errors and toasts', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: async (opened) => {
        await recordingShell(opened);
        const caseId = await opened.run(seedPayload, PAYLOAD);
        // A candidate besides the open task, and the party's number shown in full later.
        await opened.run(([{ mock }, [id, text]]) => {
          const { tasks } = mock.mockStore;
          const open = tasks.find((task) => task.caseId === id);
          tasks.push({ ...open, id: 'task-payload-candidate', status: 'candidate', source: 'ai_candidate' });
        }, [caseId, PAYLOAD]);
      },
    });
    const { page } = app;
    const modal = dialog(app);
    await page.locator('.zk-case-item').first().click();
    await page.locator('.case-document .zk-document-title').waitFor();
    assert.equal(await page.locator('.zk-document-title').textContent(), PAYLOAD);
    assert.equal(await page.locator('.zk-document-kicker').textContent(), `案卷 / ${PAYLOAD}`);
    assert.equal(await page.locator('.zk-case-item.active .zk-case-item-meta .tag').textContent(), PAYLOAD);
    assert.equal(await page.locator('.record-item .record-body').textContent(), PAYLOAD);
    // The party saved with every text the payload; the client and opponent parties come with the case.
    const party = page.locator('.zk-party-table tbody tr', { has: page.locator('[data-action="party:reveal"]') });
    await party.locator('[data-action="party:reveal"]').click();
    await page.locator('[data-action="party:reveal"]', { hasText: '隐藏' }).waitFor();
    assert.equal(await party.locator('.mono').textContent(), PAYLOAD);
    await app.assertInert('overview');

    await showTab(app, '办案流水');
    assert.equal(await page.locator('.zk-event-table tbody strong').first().textContent(), `${PAYLOAD} · ${PAYLOAD}`);
    assert.equal(await page.locator('.material-chip').textContent(), PAYLOAD);
    await app.assertInert('events tab');
    await showTab(app, '材料索引');
    assert.equal(await page.locator('.zk-file-link strong').textContent(), PAYLOAD);
    await app.assertInert('materials tab');
    await showTab(app, '待办期限');
    assert.deepEqual(await page.locator('.task-label strong').allTextContents(), [PAYLOAD, PAYLOAD]);
    await app.assertInert('tasks tab');
    await app.command('案件面板').click();
    await page.locator('.zk-inspector-tabs').waitFor();
    await app.assertInert('inspector properties');
    await page.locator('.zk-inspector-tab', { hasText: '期限与待办' }).click();
    await page.locator('.zk-inspector-tab.active', { hasText: '期限与待办' }).waitFor();
    await app.assertInert('inspector tasks');
    await app.screenshot('injection-case-tasks');

    // Every dialog of the ledger, filled with the payload.
    await page.locator('.zk-inspector-tab', { hasText: '案件属性' }).click();
    await page.locator('.zk-inspector [aria-label="编辑案件"]').click();
    assert.equal(await modal.subtitle(), PAYLOAD);
    assert.equal(await modal.field('title').inputValue(), PAYLOAD);
    assert.equal(await modal.field('stage').inputValue(), PAYLOAD);
    assert.equal(await modal.field('summary').inputValue(), PAYLOAD);
    await app.assertInert('master-data dialog');
    await page.keyboard.press('Escape');

    await showTab(app, '办案流水');
    await page.locator('[data-action="case:event-edit"]').first().click();
    assert.equal(await modal.field('title').inputValue(), PAYLOAD);
    assert.equal(await modal.field('participants').inputValue(), PAYLOAD);
    await app.assertInert('event edit dialog');
    await page.keyboard.press('Escape');

    await showTab(app, '案卷概览');
    await party.locator('[data-action="party:edit"]').click();
    assert.equal(await modal.field('note').inputValue(), PAYLOAD);
    await app.run(([{ mock }, text]) => mock.mockFailNext('party_save', { code: 'validation', message: text }), PAYLOAD);
    await modal.button('保存').click();
    await page.locator('[data-form-error]:not([hidden])').waitFor();
    assert.equal(await modal.error().textContent(), PAYLOAD);
    await app.assertInert('party dialog and its error line');
    await page.keyboard.press('Escape');

    await page.locator('[data-action="record:edit"]').click();
    assert.equal(await modal.field('body').inputValue(), PAYLOAD);
    await app.assertInert('work-record dialog');
    await page.keyboard.press('Escape');

    await party.locator('[data-action="party:delete"]').click();
    assert.equal(await modal.root.locator('.confirm-message').textContent(), `确定删除「${PAYLOAD}」？历史流水不受影响。`);
    await app.assertInert('party deletion');
    await page.keyboard.press('Escape');
    await page.locator('[data-action="case:archive"]').click();
    assert.equal(await modal.root.locator('.confirm-message').textContent(), `归档「${PAYLOAD}」后不能再追加流水与材料，历史记录仍可查看和导出。`);
    await app.assertInert('archive confirmation');
    await page.keyboard.press('Escape');

    // The quick record: a picked file named like markup, and a failure message that is.
    await page.keyboard.press('Control+Shift+KeyR');
    await queuePick(app, [`C:\\${PAYLOAD}`]);
    await modal.root.locator('[data-pick-files]').click();
    await modal.root.locator('.attachment-chip').waitFor();
    assert.equal(await modal.root.locator('.attachment-name').textContent(), PAYLOAD);
    assert.equal(await modal.root.locator('.attachment-chip').getAttribute('title'), `C:\\${PAYLOAD}`);
    await app.assertInert('quick record with a picked file');
    await modal.field('title').fill(PAYLOAD);
    await app.run(([{ mock }, text]) => mock.mockFailNext('material_archive', { code: 'io', message: text }), PAYLOAD);
    await modal.button('保存到办案流水').click();
    await waitForToast(app, `记录已保存，但附件归档失败：${PAYLOAD}`);
    await app.assertInert('archive failure toast');
    await app.screenshot('injection-case-quick-record');
  });

  test('in the material library, the schedule and their dialogs', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: async (opened) => {
        await desktopShell(opened);
        const caseId = await opened.run(seedPayload, PAYLOAD);
        await opened.run(([{ mock }, id]) => {
          mock.mockStore.materials.find((item) => item.caseId === id).status = 'missing';
        }, caseId);
      },
    });
    const { page } = app;

    // The library: row, filters, search field.
    await page.locator('.zk-module', { hasText: '材料归档' }).click();
    await page.waitForSelector('.materials-table');
    const row = page.locator('.materials-table tbody tr').first();
    assert.equal(await row.locator('.material-file strong').textContent(), PAYLOAD);
    assert.equal(await row.locator('.material-file strong').getAttribute('title'), PAYLOAD);
    assert.equal(await row.locator('.material-note').textContent(), PAYLOAD);
    assert.deepEqual(await row.locator('td').evaluateAll((cells) => cells.slice(1, 4).map((cell) => cell.innerText.split('\n'))), [
      [PAYLOAD, `事件：${PAYLOAD}`],
      [PAYLOAD],
      [PAYLOAD],
    ]);
    await page.locator('.materials-case').focus();
    assert.ok((await page.locator('.materials-case option').allTextContents()).includes(PAYLOAD));
    await page.locator('#material-search').fill(PAYLOAD);
    await page.waitForFunction(() => document.querySelectorAll('.materials-table tbody tr').length === 1);
    assert.equal(await page.locator('#material-search').inputValue(), PAYLOAD);
    await app.assertInert('material library');

    // Relocation refused with a markup-looking message.
    await app.run(([{ mock }, text]) => mock.mockFailNext('material_relocate', { code: 'conflict', message: text }), PAYLOAD);
    await page.evaluate(() => window.__picks.push('/home/su/copy.docx'));
    await row.locator('button', { hasText: '重新定位' }).click();
    await page.waitForSelector('.status-error');
    assert.equal(await page.locator('.status-text').textContent(), `重新定位失败：${PAYLOAD}`);
    await app.assertInert('relocation error');

    // The archive dialog: case option, event options, a picked file, the error line, the toast.
    await app.command('归入材料').click();
    const form = page.locator('.materials-archive-form');
    const caseId = await form.locator('select[name="caseId"] option', { hasText: PAYLOAD }).first().getAttribute('value');
    await form.locator('select[name="caseId"]').selectOption(caseId);
    await form.locator('input[name="relation"][value="existing"]').check();
    await page.waitForFunction(() => document.querySelectorAll('select[name="eventId"] option').length === 2);
    const eventLabel = await form.locator('select[name="eventId"] option').nth(1).textContent();
    assert.ok(eventLabel.endsWith(` · ${PAYLOAD} · ${PAYLOAD}`), eventLabel);
    await form.locator('select[name="eventId"]').selectOption({ index: 1 });
    await page.evaluate((text) => window.__picks.push([`/home/su/${text}`]), PAYLOAD);
    await form.locator('[data-archive-pick]').click();
    await page.waitForSelector('.archive-file-chip');
    assert.equal(await form.locator('.archive-file-chip strong').textContent(), PAYLOAD);
    assert.equal(await form.locator('.archive-file-chip button').getAttribute('aria-label'), `移除${PAYLOAD}`);
    await app.run(([{ mock }, text]) => mock.mockFailNext('material_archive', { code: 'validation', message: text }), PAYLOAD);
    await page.locator('.modal-footer [data-submit]').click();
    await page.waitForFunction((text) => document.querySelector('.materials-archive-form [data-form-error]').textContent === text, PAYLOAD);
    await app.assertInert('archive dialog');
    await page.locator('.modal-footer [data-submit]').click();
    await page.waitForSelector('#toast-root .toast >> text=已归入 1 份材料');
    assert.equal(await page.locator('#toast-root .toast').last().textContent(), `已归入 1 份材料到「${PAYLOAD}」，并关联既有事件`);
    await app.assertInert('archive toast');

    // The schedule: calendar chip, day list, agenda, case filter.
    await page.locator('.zk-module', { hasText: '日程与期限' }).click();
    await page.waitForSelector('.schedule-grid');
    const chip = page.locator('.calendar-event', { hasText: PAYLOAD });
    assert.equal(await chip.textContent(), `09:30${PAYLOAD}`);
    assert.equal(await chip.getAttribute('title'), `2026-03-03 09:30 ${PAYLOAD}：${PAYLOAD} · 负责人 ${PAYLOAD} · 依据 ${PAYLOAD}`);
    await page.locator('#schedule-case-filter').focus();
    assert.ok((await page.locator('#schedule-case-filter option').allTextContents()).includes(PAYLOAD));
    await page.locator('.calendar-cell[data-date="2026-03-03"] .calendar-number').click();
    const item = page.locator('.schedule-task').filter({ has: page.locator('.schedule-task-title', { hasText: PAYLOAD }) });
    assert.equal(await item.locator('.schedule-task-title').textContent(), PAYLOAD);
    assert.equal(await item.locator('input').getAttribute('aria-label'), `完成或恢复「${PAYLOAD}」`);
    await app.assertInert('schedule month');
    await app.screenshot('injection-schedule');

    // The task dialog on the payload task: subtitle, case option, source events.
    await chip.click();
    await page.waitForSelector('.schedule-task-form');
    assert.equal(await page.locator('.modal-subtitle').textContent(), PAYLOAD);
    assert.equal(await page.locator('input[name="title"]').inputValue(), PAYLOAD);
    assert.equal(await page.locator('textarea[name="note"]').inputValue(), PAYLOAD);
    await page.waitForFunction(() => document.querySelectorAll('select[name="sourceEventId"] option').length === 2);
    assert.match(await page.locator('select[name="sourceEventId"] option').nth(1).textContent(), /^2026-03-02 /);
    await app.assertInert('task dialog');
    await page.keyboard.press('Escape');

    // The cancellation question names the task.
    await item.locator('button', { hasText: '取消' }).click();
    assert.equal(await page.locator('.confirm-message').textContent(), `取消「${PAYLOAD}」后不再计入未完成提醒，记录仍保留在案卷待办中。`);
    await app.assertInert('cancel confirmation');
    await page.keyboard.press('Escape');

    await page.locator('.schedule-mode-switch button', { hasText: '议程' }).click();
    await page.waitForSelector('.schedule-agenda-table');
    const agendaRow = page.locator('.schedule-agenda-table tbody tr').filter({ has: page.locator('.schedule-agenda-title', { hasText: PAYLOAD }) });
    assert.equal(await agendaRow.locator('.schedule-case-link').textContent(), PAYLOAD);
    assert.equal(await agendaRow.locator('.tag').first().textContent(), PAYLOAD);
    await app.assertInert('schedule agenda');
  });

  test('in the start-up failure panel', async (t) => {
    const app = await suite.open(t, {
      ready: '.fatal-error',
      beforeBoot: (opened) => {
        opened.expectConsoleError(/AppError/);
        return opened.run(([{ mock }, text]) => mock.mockFailNext('workspace_info', { code: 'db', message: text }), PAYLOAD);
      },
    });
    assert.equal(await app.page.locator('.fatal-error p').first().textContent(), PAYLOAD);
    await app.assertInert('failure panel');
  });
});
