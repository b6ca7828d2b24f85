// The injection probe: records whose every text is markup-looking are shown
// in every view, dialog and toast the page has so far. Each surface must show
// the literal text, build no element from it and run nothing: no `img[src=x]`
// anywhere, `window.__pwned` never set, and no CSP report (the harness fails
// the test on any console error). Later views add their surfaces here.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { INJECTION_TEXT as PAYLOAD, browserSuite } from './harness.mjs';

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
