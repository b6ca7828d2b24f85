// The deliverables module in a real browser on the mock backend: generating
// from the ledger and within the view (the dialog's checks and choices), the
// preview with its sources and excluded counts, editing without a repaint,
// saving versions (trimmed bodies, double clicks, typing during a save),
// loading saved versions, exporting with the confirmation's scope line, the
// toolbar's case choice, and the failures that go to the status bar.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { browserSuite, toastTexts } from './harness.mjs';

const suite = browserSuite('reports');

const CASE_1 = '王晓明诉李建国民间借贷纠纷案';
const CASE_2 = '北辰创投诉远山科技股权转让纠纷案';
const MARCH_TITLE = `办案日志 · ${CASE_1}（2026-03-01 至 2026-03-31）`;
const EXPORTS = 'C:\\Users\\suyanchuan\\AppData\\Local\\cn.qinghe.casebook\\workspace\\exports';
const ALL_TYPES = ['phone', 'meeting', 'wechat', 'material', 'document', 'hearing', 'other'];

const lastToast = async (app) => (await toastTexts(app)).at(-1);
const statusText = async (app) => (await app.statusTexts())[3];
const draftOf = (app) => app.run(([{ store }]) => store.state.reportDraft);
const storedVersions = (app) =>
  app.run(([{ mock }]) => mock.mockStore.deliverables.map(({ caseId, kind, version, body, options }) => ({ caseId, kind, version, body, options })));

/** The saved list as [title, meta, export status] rows, and the active row's title. */
async function savedList(app) {
  return app.page.locator('.report-list-item').evaluateAll((items) =>
    items.map((item) => [
      item.querySelector('.report-list-title').textContent,
      item.querySelector('.report-list-meta').textContent,
      item.querySelector('.report-list-export').textContent,
      item.classList.contains('active'),
    ]),
  );
}

/** The right pane's rows of one section as [label, value] pairs. */
function statRows(app, section) {
  return app.page.locator(`.reports-side-${section} .reports-stat`).evaluateAll((rows) =>
    rows.map((row) => [row.querySelector('dt').textContent, row.querySelector('dd').textContent]),
  );
}

async function selectCase(app, title) {
  await app.page.locator('.zk-case-item', { hasText: title }).click();
  await app.page.waitForSelector(`.zk-case-item.active >> text=${title}`);
}

async function openModule(app) {
  await app.page.locator('.zk-module', { hasText: '办案日志' }).click();
  await app.page.waitForSelector('.reports-view');
}

/** Opens the generate dialog from `opener` (a locator) and returns the dialog. */
async function openDialog(app, opener) {
  await opener.click();
  const dialog = app.page.locator('.modal');
  await dialog.locator('[data-report-form]').waitFor();
  return dialog;
}

/** Generates a preview: opens the dialog, lets `fill` change it, and waits for the editor. */
async function generate(app, fill = async () => {}, opener = app.command('生成输出物')) {
  const dialog = await openDialog(app, opener);
  await fill(dialog);
  await dialog.locator('[data-submit]').click();
  await app.page.waitForSelector('.modal', { state: 'detached' });
  await app.page.waitForSelector('#report-body');
}

/** Saves the draft in the editor and waits until it reads as saved. */
async function saveDraft(app) {
  await app.page.locator('[data-action="report:save"]').click();
  await app.page.waitForSelector('#report-save-state.saved');
}

/** Case 1's report generated with the dialog's defaults and saved as a version. */
async function savedFirstVersion(app) {
  await selectCase(app, CASE_1);
  await openModule(app);
  await generate(app);
  await saveDraft(app);
}

/** Answers the export confirmation: returns its message after clicking confirm or cancel. */
async function answerExport(app, format, confirm) {
  await app.page.locator(`[data-action="report:export"][data-format="${format}"]`).click();
  const dialog = app.page.locator('.modal');
  const message = await dialog.locator('.confirm-message').textContent();
  const title = await dialog.locator('.modal-title').textContent();
  const button = await dialog.locator('[data-confirm]').textContent();
  await dialog.locator(confirm ? '[data-confirm]' : '[data-modal-close]').first().click();
  await app.page.waitForSelector('.modal', { state: 'detached' });
  return { title, message, button };
}

describe('generating', () => {
  test('without a case the view says so and the generate action refuses', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await openModule(app);
    const generateCommand = app.command('生成输出物');
    assert.equal(await generateCommand.getAttribute('disabled'), '');
    assert.equal(await generateCommand.getAttribute('aria-disabled'), 'true');
    assert.equal(await generateCommand.getAttribute('title'), '请先选择案卷');
    assert.deepEqual(await page.locator('#report-case-select option').allTextContents(), ['选择案卷'], 'closed, only its choice');
    await page.locator('#report-case-select').focus();
    assert.deepEqual(await page.locator('#report-case-select option').allTextContents(), ['选择案卷', CASE_1, CASE_2]);
    assert.equal(await page.locator('#report-case-select').inputValue(), '');
    assert.equal(await page.locator('#report-case-select').getAttribute('aria-label'), '选择案卷');
    assert.equal(await page.locator('.reports-list-count').textContent(), '未选择案卷');
    assert.equal(await page.locator('.reports-list-empty').textContent(), '先在命令栏选择案卷。');
    assert.equal(await page.locator('.reports-editor h3').textContent(), '未选择案卷');
    assert.equal(await page.locator('.reports-editor p').textContent(), '在命令栏选择案卷后，可生成办案日志、客户汇报或复盘总结。');
    assert.equal(await page.locator('.reports-editor [data-action]').count(), 0);

    // Raised anyway (as a shortcut or another module could), it opens nothing.
    await page.evaluate(() => {
      const holder = document.getElementById('modal-root');
      holder.insertAdjacentHTML('beforeend', '<button type="button" data-action="report:generate">x</button>');
      holder.lastElementChild.click();
      holder.lastElementChild.remove();
    });
    assert.equal(await page.locator('.modal').count(), 0);
    assert.equal(await lastToast(app), '请先选择案卷');
    assert.equal(await page.locator('#toast-root .toast.error').count(), 1);
    await app.screenshot('reports-no-case');

    await app.seed(([{ mock }]) => {
      mock.mockStore.cases.splice(0);
    });
    assert.deepEqual(await page.locator('#report-case-select option').allTextContents(), ['暂无案卷']);
    assert.equal(await page.locator('#report-case-select').isDisabled(), true);
  });

  test('from the ledger: the dialog proposes this month and every type, and the preview opens in the module', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await selectCase(app, CASE_1);
    await app.command('案件面板').click();
    const dialog = await openDialog(app, app.command('生成日志'));
    assert.equal(await dialog.locator('.modal-title').textContent(), '生成输出物');
    assert.equal(await dialog.locator('.modal-subtitle').textContent(), CASE_1);
    assert.deepEqual(
      await dialog.locator('[data-report-form]').evaluate((form) => ({
        kind: form.elements.kind.value,
        kinds: [...form.elements.kind.options].map((option) => [option.value, option.text]),
        stage: form.elements.stage.value,
        stages: [...form.elements.stage.options].map((option) => option.text),
        from: form.elements.from.value,
        to: form.elements.to.value,
        types: [...form.querySelectorAll('input[name="eventTypes"]')].map((box) => [box.value, box.checked]),
        switches: ['includeInternal', 'includeContacts', 'includeAttachments'].map((name) => form.elements[name].checked),
      })),
      {
        kind: 'work_log',
        kinds: [['work_log', '办案日志'], ['client_report', '客户汇报'], ['review_summary', '复盘总结']],
        stage: '',
        stages: ['沿用案件阶段', '咨询', '立案', '庭前准备', '开庭', '判决', '执行', '结案', '归档'],
        from: '2026-03-01',
        to: '2026-03-31',
        types: ALL_TYPES.map((type) => [type, true]),
        switches: [false, false, false],
      },
    );
    assert.deepEqual(await dialog.locator('.reports-dialog-check').allTextContents(), [
      '电话', '会谈', '微信沟通', '材料收发', '文书', '开庭', '其他', '包含内部备注', '包含联系方式', '包含原始附件',
    ]);
    assert.equal(await dialog.locator('.form-hint').textContent(), '默认不包含；勾选后才会写入正文并计入导出范围。');
    await dialog.locator('[data-submit]').click();
    await page.waitForSelector('#report-body');

    assert.equal(await page.locator('.zk-module.active .zk-module-label').textContent(), '办案日志');
    assert.equal(await app.run(([{ store }]) => store.state.inspector), false);
    assert.equal(await statusText(app), '报告预览已生成，尚未保存');
    assert.equal(await lastToast(app), '已生成预览，可编辑正文并保存版本');
    const draft = await draftOf(app);
    // The month's bounds at +08:00, whatever the machine's zone.
    assert.deepEqual([draft.periodStart, draft.periodEnd], ['2026-02-28T16:00:00.000Z', '2026-03-31T15:59:59.999Z']);
    assert.deepEqual(draft.options, { includeInternal: false, includeContacts: false, includeAttachments: false, stage: '', eventTypes: ALL_TYPES });
    assert.equal(await page.locator('#report-body').inputValue(), draft.body);
    assert.match(draft.body, /^# 办案日志 · /);

    assert.equal(await page.locator('.reports-editor-title').textContent(), MARCH_TITLE);
    assert.deepEqual(await page.locator('.reports-editor-meta > *').allTextContents(), ['办案日志', '预览', '2026-03-01 至 2026-03-31', '未保存版本']);
    assert.equal(await page.locator('#report-save-state').getAttribute('class'), 'report-save-state');
    assert.deepEqual(await page.locator('.reports-editor-actions button').allTextContents(), ['重新生成', '保存版本', '导出 Markdown', '导出 DOCX']);
    assert.deepEqual(await page.locator('.reports-pane-head span').allTextContents(), ['正文 · Markdown 可编辑', '来源 2 项']);
    assert.deepEqual(
      await page.locator('#report-body').evaluate((area) => [area.spellcheck, area.getAttribute('aria-label')]),
      [false, '报告正文'],
    );

    // Sources: the two confirmed events of March, newest first.
    assert.deepEqual(
      await page.locator('.reports-side-sources .report-source').evaluateAll((items) =>
        items.map((item) => ({
          top: [...item.querySelectorAll('.report-source-top > *')].map((part) => [part.textContent, part.className]),
          title: item.querySelector('.report-source-title').textContent,
          id: [item.querySelector('.report-source-id').textContent, item.querySelector('.report-source-id').title],
          files: item.querySelector('.report-source-files')?.textContent ?? null,
        })),
      ),
      [
        {
          top: [['2026-03-02 07:30', 'report-source-time'], ['电话', 'tag tag-brand'], ['补记', 'tag tag-outline']],
          title: '与委托人电话核对借条原件与转账记录',
          id: ['event-1', '来源事件 event-1'],
          files: null,
        },
        {
          top: [['2026-03-01 09:30', 'report-source-time'], ['材料收发', 'tag tag-warning']],
          title: '收到委托人提交的借条扫描件与微信记录',
          id: ['event-2', '来源事件 event-2'],
          files: null,
        },
      ],
    );
    assert.equal(await page.locator('.reports-side-sources .reports-side-head span').textContent(), '2 项');
    assert.equal(await page.locator('.reports-side-excluded .reports-side-head span').textContent(), '共 6 项');
    assert.deepEqual(await statRows(app, 'excluded'), [['内部备注', '1 条'], ['联系人', '3 位'], ['原始附件', '2 份']]);
    assert.equal(await page.locator('.reports-side-excluded .reports-side-note').textContent(), '仅统计未写入正文的内容。');
    assert.deepEqual(await statRows(app, 'scope'), [['内部备注', '未包含'], ['联系方式', '未包含'], ['原始附件', '未包含'], ['事件类型', '全部类型']]);
    assert.equal(await page.locator('.reports-side-export .reports-side-head span').textContent(), '尚未导出');
    assert.equal(await page.locator('.reports-side-export .reports-side-note').textContent(), '导出文件写入本地 exports 目录。');
    assert.equal(await page.locator('.reports-list-empty').textContent(), '还没有保存过输出物。生成并保存后会出现在这里。');
    await app.screenshot('reports-preview');
  });

  test('the dialog refuses incomplete choices and keeps backend errors inside', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await selectCase(app, CASE_1);
    await openModule(app);
    const refusals = [
      ['no event type', (dialog) => dialog.locator('input[name="eventTypes"]').evaluateAll((boxes) => boxes.forEach((box) => { box.checked = false; })), '至少选择一种事件类型'],
      ['no start date', (dialog) => dialog.locator('input[name="from"]').fill(''), '请选择完整的统计时间范围'],
      ['no end date', (dialog) => dialog.locator('input[name="to"]').fill(''), '请选择完整的统计时间范围'],
      ['a date that does not exist', (dialog) => dialog.locator('input[name="to"]').evaluate((input) => { input.type = 'text'; input.value = '2026-02-30'; }), '统计时间格式不正确'],
      [
        'a start after the end',
        async (dialog) => {
          await dialog.locator('input[name="from"]').fill('2026-03-20');
          await dialog.locator('input[name="to"]').fill('2026-03-10');
        },
        '开始日期不能晚于结束日期',
      ],
      [
        'a refusal of the backend',
        () => app.run(([{ mock }]) => mock.mockFailNext('report_preview', { code: 'not_found', message: '案件不存在：case-1' })),
        '案件不存在：case-1',
      ],
    ];
    for (const [name, change, message] of refusals) {
      const dialog = await openDialog(app, app.command('生成输出物'));
      assert.equal(await dialog.locator('.form-error').isHidden(), true, name);
      await change(dialog);
      await dialog.locator('[data-submit]').click();
      await dialog.locator('.form-error:not([hidden])').waitFor();
      assert.equal(await dialog.locator('.form-error').textContent(), message, name);
      assert.equal(await dialog.locator('[data-submit]').textContent(), '生成预览', name);
      assert.equal(await draftOf(app), null, name);
      if (name === 'a start after the end') await app.screenshot('reports-dialog-error');
      await dialog.locator('.modal-footer [data-modal-close]').click();
    }
    assert.equal(await page.locator('#report-body').count(), 0);
    assert.equal(await app.run(([{ store }]) => store.state.status.tone), '', 'dialog errors stay in the dialog');
  });

  test('kind, stage, types and switches reach the preview; the next dialog and 重新生成 start from them', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await selectCase(app, CASE_1);
    await openModule(app);
    // An empty editor offers its own way in.
    assert.equal(await page.locator('.reports-editor h3').textContent(), CASE_1);
    await generate(
      app,
      async (dialog) => {
        await dialog.locator('select[name="kind"]').selectOption('client_report');
        await dialog.locator('select[name="stage"]').selectOption('开庭');
        for (const type of ['meeting', 'wechat', 'document', 'hearing', 'other']) await dialog.locator(`input[value="${type}"]`).uncheck();
        await dialog.locator('.reports-dialog-check', { hasText: '包含原始附件' }).click();
        await dialog.locator('input[name="from"]').fill('2026-03-01');
        await dialog.locator('input[name="to"]').fill('2026-03-01');
      },
      page.locator('.reports-editor .btn-primary', { hasText: '生成输出物' }),
    );
    const draft = await draftOf(app);
    // One day runs from 00:00 to 23:59:59.999 at +08:00.
    assert.deepEqual([draft.kind, draft.periodStart, draft.periodEnd], ['client_report', '2026-02-28T16:00:00.000Z', '2026-03-01T15:59:59.999Z']);
    assert.deepEqual(draft.options, { includeInternal: false, includeContacts: false, includeAttachments: true, stage: '开庭', eventTypes: ['phone', 'material'] });
    assert.deepEqual(draft.excluded, { internalNoteCount: 1, contactCount: 3, attachmentCount: 0 });
    assert.deepEqual(await page.locator('.reports-editor-meta > *').allTextContents(), ['客户汇报', '预览', '2026-03-01 至 2026-03-01', '未保存版本']);
    assert.deepEqual(await page.locator('.report-source-title').allTextContents(), ['收到委托人提交的借条扫描件与微信记录']);
    assert.equal(await page.locator('.report-source-files').textContent(), '附件：微信聊天记录导出.txt、借条扫描件.pdf');
    assert.deepEqual(await statRows(app, 'scope'), [
      ['内部备注', '未包含'],
      ['联系方式', '未包含'],
      ['原始附件', '已包含'],
      ['事件类型', '电话、材料收发'],
      ['阶段', '开庭'],
    ]);

    // The confirmation's scope line names what is left out with its counts.
    const { message } = await answerExport(app, 'markdown', false);
    assert.equal(
      message,
      `客户汇报「客户汇报 · ${CASE_1}（2026-03-01 至 2026-03-01）」；期间 2026-03-01 至 2026-03-01；格式 Markdown；` +
        '尚未保存，将先保存当前正文为新版本；范围：未包含 内部备注 1 条、联系方式 3 位；已包含 原始附件；事件类型 2 类；导出文件写入本地 exports 目录。',
    );

    const formState = (dialog) =>
      dialog.locator('[data-report-form]').evaluate((form) => ({
        kind: form.elements.kind.value,
        stage: form.elements.stage.value,
        from: form.elements.from.value,
        to: form.elements.to.value,
        types: [...form.querySelectorAll('input[name="eventTypes"]:checked')].map((box) => box.value),
        switches: ['includeInternal', 'includeContacts', 'includeAttachments'].map((name) => form.elements[name].checked),
      }));
    let dialog = await openDialog(app, page.locator('[data-action="report:regenerate"]'));
    assert.deepEqual(await formState(dialog), {
      kind: 'client_report', stage: '开庭', from: '2026-03-01', to: '2026-03-01', types: ['phone', 'material'], switches: [false, false, true],
    });
    await page.keyboard.press('Escape');
    dialog = await openDialog(app, app.command('生成输出物'));
    assert.deepEqual(await formState(dialog), {
      kind: 'client_report', stage: '', from: '2026-03-01', to: '2026-03-31', types: ALL_TYPES, switches: [false, false, false],
    });
    await page.keyboard.press('Escape');
  });
});

describe('editing and saving', () => {
  test('typing changes the draft and its badge without repainting; a repaint keeps text, focus and caret', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await savedFirstVersion(app);

    const area = page.locator('#report-body');
    await area.evaluate((element) => {
      element.dataset.probe = 'before typing';
      element.focus();
      element.setSelectionRange(2, 2);
    });
    await page.keyboard.type('本周');
    assert.equal(await page.locator('#report-save-state').textContent(), '有未保存修改');
    assert.equal(await page.locator('#report-save-state').getAttribute('class'), 'report-save-state dirty');
    const typed = await area.evaluate((element) => ({
      same: element.dataset.probe === 'before typing',
      focused: document.activeElement === element,
      caret: [element.selectionStart, element.selectionEnd],
      value: element.value,
    }));
    assert.deepEqual({ ...typed, value: undefined }, { same: true, focused: true, caret: [4, 4], value: undefined }, 'no repaint while typing');
    assert.equal((await draftOf(app)).body, typed.value);
    assert.ok(typed.value.startsWith('# 本周办案日志'));

    // Typing back to the saved text reads as saved again.
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    assert.equal(await page.locator('#report-save-state').textContent(), '已保存 v1');

    // A body that starts with empty lines survives a whole-page repaint, and so do focus and caret.
    await area.fill('\n\n开头空行的正文');
    await area.evaluate((element) => element.setSelectionRange(3, 3));
    await app.repaint();
    assert.deepEqual(
      await page.locator('#report-body').evaluate((element) => ({
        repainted: element.dataset.probe === undefined,
        focused: document.activeElement === element,
        caret: [element.selectionStart, element.selectionEnd],
        value: element.value,
      })),
      { repainted: true, focused: true, caret: [3, 3], value: '\n\n开头空行的正文' },
    );
    assert.equal(await page.locator('#report-save-state').textContent(), '有未保存修改');
    await app.screenshot('reports-editing');
  });

  test('each save is a new version; the stored body is trimmed; a double click saves once', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await selectCase(app, CASE_1);
    await openModule(app);
    await generate(app);
    const save = page.locator('[data-action="report:save"]');

    await save.click();
    await page.waitForSelector('#report-save-state.saved');
    assert.equal(await lastToast(app), '已保存版本 v1');
    assert.equal(await statusText(app), `已保存「${MARCH_TITLE}」v1`);
    assert.deepEqual(await page.locator('.reports-editor-meta > *').allTextContents(), ['办案日志', 'v1', '2026-03-01 至 2026-03-31', '已保存 v1']);
    assert.deepEqual(await savedList(app), [[MARCH_TITLE, 'v1 · 2026-03-02 09:30', '未导出', true]]);
    assert.equal(await page.locator('.reports-list-count').textContent(), '1 份');
    assert.equal(await page.locator('.zk-module.active .zk-module-count').textContent(), '1');
    assert.equal((await app.statusTexts()).at(-1), '已保存 09:30');
    const [first] = await storedVersions(app);
    assert.deepEqual(first.options, {
      includeInternal: false, includeContacts: false, includeAttachments: false, stage: '', eventTypes: ALL_TYPES,
      excluded: { internalNoteCount: 1, contactCount: 3, attachmentCount: 2 },
    });
    assert.deepEqual(
      await app.run(([{ mock }]) => mock.mockStore.deliverables[0].sourceRefs.map((ref) => [ref.kind, ref.id])),
      [['event', 'event-1'], ['event', 'event-2']],
    );

    // Blank lines around the body are dropped by the save; the editor shows what was stored.
    const area = page.locator('#report-body');
    await area.fill(`\n\n${first.body}\n补充一行\n\n  \n`);
    await save.click();
    await page.waitForSelector('#report-save-state.saved >> text=已保存 v2');
    assert.equal(await area.inputValue(), `${first.body}\n补充一行`);
    assert.equal((await storedVersions(app))[1].body, `${first.body}\n补充一行`);

    // Unchanged, a second save still makes a new version.
    await save.click();
    await page.waitForSelector('#report-save-state >> text=已保存 v3');
    // A double click makes one.
    await save.dblclick();
    await page.waitForSelector('#report-save-state >> text=已保存 v4');
    await page.waitForTimeout(100);
    assert.deepEqual((await storedVersions(app)).map(({ version }) => version), [1, 2, 3, 4]);
    assert.deepEqual((await savedList(app)).map(([, meta, , active]) => [meta.split(' · ')[0], active]), [['v4', true], ['v3', false], ['v2', false], ['v1', false]]);
  });

  test('text typed while a save is on its way stays and reads as an unsaved change', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await selectCase(app, CASE_1);
    await openModule(app);
    await generate(app);
    const sent = await page.locator('#report-body').inputValue();
    // The click starts the save; the typing lands before its reply does.
    await page.evaluate(() => {
      const area = document.getElementById('report-body');
      document.querySelector('[data-action="report:save"]').click();
      area.value += '\n保存途中补的一句';
      area.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await page.waitForSelector('.report-list-item');
    assert.equal(await page.locator('#report-body').inputValue(), `${sent}\n保存途中补的一句`);
    assert.equal(await page.locator('#report-save-state').textContent(), '有未保存修改');
    assert.equal((await storedVersions(app))[0].body, sent);
  });

  test('an empty body never reaches the backend', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await selectCase(app, CASE_1);
    await openModule(app);
    await generate(app);
    for (const blank of ['   ', '\n\u3000\n']) {
      await page.locator('#report-body').fill(blank);
      await page.locator('[data-action="report:save"]').click();
      assert.equal(await lastToast(app), '正文不能为空，无法保存版本');
      await page.locator('[data-action="report:export"][data-format="docx"]').click();
      assert.equal(await lastToast(app), '正文不能为空，无法导出');
      assert.equal(await page.locator('.modal').count(), 0, 'no confirmation');
    }
    assert.deepEqual(await storedVersions(app), []);
    assert.equal(await page.locator('#toast-root .toast.error').count(), 4);
  });
});

describe('exporting', () => {
  test('an unsaved preview is saved first; a saved version exports as it is; an edited one as the next version', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await selectCase(app, CASE_1);
    await openModule(app);
    await generate(app);

    // Cancelling writes nothing.
    const asked = await answerExport(app, 'docx', false);
    assert.deepEqual(asked, {
      title: '确认导出范围',
      button: '导出 DOCX',
      message:
        `办案日志「${MARCH_TITLE}」；期间 2026-03-01 至 2026-03-31；格式 DOCX；尚未保存，将先保存当前正文为新版本；` +
        '范围：未包含 内部备注 1 条、联系方式 3 位、原始附件 2 份；导出文件写入本地 exports 目录。',
    });
    assert.deepEqual(await storedVersions(app), []);

    await answerExport(app, 'docx', true);
    await page.waitForSelector('.report-list-export.exported');
    const docxPath = `${EXPORTS}\\${MARCH_TITLE}-v1.docx`;
    assert.equal(await lastToast(app), `已导出 DOCX：${MARCH_TITLE}-v1.docx`);
    assert.equal(await statusText(app), `已导出 DOCX：${docxPath}`);
    assert.deepEqual(await savedList(app), [[MARCH_TITLE, 'v1 · 2026-03-02 09:30', '已导出 2026-03-02 09:30', true]]);
    assert.equal(await page.locator('.reports-side-export .reports-side-head span').textContent(), '2026-03-02 09:30');
    assert.equal(await page.locator('.reports-export-path').textContent(), docxPath);
    assert.equal(await page.locator('#report-save-state').textContent(), '已保存 v1');
    await app.screenshot('reports-exported');

    // Saved and unedited: no new version.
    const again = await answerExport(app, 'markdown', true);
    assert.match(again.message, /；格式 Markdown；已保存 v1；范围：/);
    await page.waitForSelector(`.reports-export-path >> text=${MARCH_TITLE}-v1.md`);
    assert.equal((await storedVersions(app)).length, 1);
    assert.equal(await lastToast(app), `已导出 Markdown：${MARCH_TITLE}-v1.md`);

    // Edited: saved as version 2, which is the one exported.
    await page.locator('#report-body').press('Control+End');
    await page.locator('#report-body').type('。');
    const edited = await answerExport(app, 'markdown', true);
    assert.match(edited.message, /；将先保存当前修改为新版本；/);
    await page.waitForSelector(`.reports-export-path >> text=${MARCH_TITLE}-v2.md`);
    assert.deepEqual((await storedVersions(app)).map(({ version }) => version), [1, 2]);
    assert.deepEqual(
      (await savedList(app)).map(([, meta, exported, active]) => [meta.split(' · ')[0], exported, active]),
      [['v2', '已导出 2026-03-02 09:30', true], ['v1', '已导出 2026-03-02 09:30', false]],
    );
    assert.equal(await page.locator('#report-save-state').textContent(), '已保存 v2');
    assert.ok(!(await page.locator('#toast-root').textContent()).includes('已保存版本'), 'the save inside an export has no toast of its own');
  });
});

describe('saved versions', () => {
  /** A version saved by an earlier session: its own options, no excluded counts, references of every kind. */
  function seedOlderVersion([{ mock }]) {
    return mock.mockInvoke('report_save', {
      input: {
        caseId: 'case-1',
        kind: 'client_report',
        title: '客户汇报 · 二月进展',
        periodStart: '2026-01-31T16:00:00.000Z',
        periodEnd: '2026-02-28T15:59:59.999Z',
        body: '# 客户汇报\n\n二月进展。',
        format: 'markdown',
        options: { includeInternal: false, includeContacts: true, includeAttachments: false, stage: '开庭', eventTypes: ['phone', 'hearing'] },
        sourceRefs: [
          { kind: 'event', id: 'event-3', title: '与委托人会谈梳理借款经过', version: '2026-02-27T01:30:00.000Z' },
          { kind: 'work_record', id: 'record-2', title: '已提交起诉材料', version: 'v1' },
          { kind: 'material', id: 'material-2', title: '借条扫描件.pdf', version: 'archived' },
          { kind: '', id: 'ref-x', title: '无类型的来源', version: '' },
        ],
      },
    });
  }

  test('opening a version shows its references, options and missing counts; saving it carries its frozen counts', async (t) => {
    const app = await suite.open(t, { beforeBoot: (opened) => opened.run(seedOlderVersion) });
    const { page } = app;
    await savedFirstVersion(app);
    assert.deepEqual((await savedList(app)).map(([title, meta, , active]) => [title, meta, active]), [
      [MARCH_TITLE, 'v1 · 2026-03-02 09:30', true],
      ['客户汇报 · 二月进展', 'v1 · 2026-03-02 09:30', false],
    ]);
    assert.equal(await page.locator('.report-list-item').nth(1).getAttribute('title'), '客户汇报 · 二月进展');

    await page.locator('.report-list-item', { hasText: '二月进展' }).click();
    await page.waitForSelector('.report-list-item.active >> text=二月进展');
    assert.equal(await statusText(app), '已加载「客户汇报 · 二月进展」v1');
    assert.equal(await page.locator('#report-body').inputValue(), '# 客户汇报\n\n二月进展。');
    assert.deepEqual(await page.locator('.reports-editor-meta > *').allTextContents(), ['客户汇报', 'v1', '2026-02-01 至 2026-02-28', '已保存 v1']);
    assert.deepEqual(await page.locator('.reports-pane-head span').allTextContents(), ['正文 · Markdown 可编辑', '来源 4 项']);
    assert.deepEqual(
      await page.locator('.report-ref').evaluateAll((refs) =>
        refs.map((ref) => [
          ref.querySelector('.report-ref-kind').textContent,
          ref.querySelector('.report-ref-version')?.textContent ?? null,
          ref.querySelector('.report-source-title').textContent,
          ref.querySelector('.report-source-id').title,
        ]),
      ),
      [
        ['事件', '2026-02-27 09:30', '与委托人会谈梳理借款经过', '来源 event-3'],
        ['工作记录', 'v1', '已提交起诉材料', '来源 record-2'],
        ['材料', 'archived', '借条扫描件.pdf', '来源 material-2'],
        ['来源', null, '无类型的来源', '来源 ref-x'],
      ],
    );
    assert.equal(await page.locator('.reports-side-excluded .reports-side-empty').textContent(), '该版本未记录排除统计。');
    assert.deepEqual(await statRows(app, 'scope'), [
      ['内部备注', '未包含'],
      ['联系方式', '已包含'],
      ['原始附件', '未包含'],
      ['事件类型', '电话、开庭'],
      ['阶段', '开庭'],
    ]);
    await app.screenshot('reports-saved-version');
    // Without counts the scope line names the left-out items by label alone.
    const { message } = await answerExport(app, 'docx', false);
    assert.match(message, /；格式 DOCX；已保存 v1；范围：未包含 内部备注、原始附件；已包含 联系方式；事件类型 2 类；导出文件写入本地 exports 目录。$/);

    // 重新生成 starts from the version's choices.
    const dialog = await openDialog(app, page.locator('[data-action="report:regenerate"]'));
    assert.deepEqual(
      await dialog.locator('[data-report-form]').evaluate((form) => [
        form.elements.kind.value,
        form.elements.stage.value,
        form.elements.from.value,
        form.elements.to.value,
        [...form.querySelectorAll('input[name="eventTypes"]:checked')].map((box) => box.value),
        form.elements.includeContacts.checked,
      ]),
      ['client_report', '开庭', '2026-02-01', '2026-02-28', ['phone', 'hearing'], true],
    );
    await page.keyboard.press('Escape');

    // The version saved from the preview, opened and saved again, keeps its counts.
    await page.locator('.report-list-item', { hasText: MARCH_TITLE }).click();
    await page.waitForSelector(`.report-list-item.active >> text=${MARCH_TITLE}`);
    assert.deepEqual(await statRows(app, 'excluded'), [['内部备注', '1 条'], ['联系人', '3 位'], ['原始附件', '2 份']]);
    assert.equal(await page.locator('.reports-side-sources .reports-side-empty').count(), 0);
    await page.locator('[data-action="report:save"]').click();
    await page.waitForSelector('#report-save-state >> text=已保存 v2');
    const versions = await storedVersions(app);
    assert.deepEqual(versions.at(-1).options, versions[1].options);
    assert.deepEqual(versions.at(-1).options.excluded, { internalNoteCount: 1, contactCount: 3, attachmentCount: 2 });
  });

  test('a version with every type listed shows 全部类型 and no type count; stored oddities read as defaults', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: (opened) =>
        opened.run(([{ mock }, types]) =>
          mock.mockInvoke('report_save', {
            input: {
              caseId: 'case-1', kind: 'review_summary', title: '复盘', periodStart: '2026-03-01T00:00:00.000Z', periodEnd: '2026-03-02T00:00:00.000Z', body: '复盘正文',
              options: { includeInternal: 'yes', includeContacts: null, stage: 3, eventTypes: types, excluded: { internalNoteCount: 2, contactCount: 'x' } },
              sourceRefs: {},
            },
          }), ALL_TYPES),
    });
    const { page } = app;
    await selectCase(app, CASE_1);
    await openModule(app);
    await page.locator('.report-list-item').click();
    await page.waitForSelector('#report-body');
    assert.deepEqual(await statRows(app, 'scope'), [['内部备注', '未包含'], ['联系方式', '未包含'], ['原始附件', '未包含'], ['事件类型', '全部类型']]);
    assert.deepEqual(await statRows(app, 'excluded'), [['内部备注', '2 条'], ['联系人', '0 位'], ['原始附件', '0 份']]);
    assert.equal(await page.locator('.reports-side-sources .reports-side-empty').textContent(), '该版本没有记录事件来源。');
    assert.deepEqual(await page.locator('.reports-pane-head span').allTextContents(), ['正文 · Markdown 可编辑', '来源 0 项']);
    const { message } = await answerExport(app, 'markdown', false);
    assert.match(message, /^复盘总结「复盘」；期间 2026-03-01 至 2026-03-02；.*；范围：未包含 内部备注 2 条、联系方式、原始附件；导出文件/);
  });
});

describe('the case of the view', () => {
  test('a draft shows only for its case; the toolbar choice drops it and the ledger follows', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: (opened) =>
        opened.run(([{ mock }]) =>
          mock.mockInvoke('report_save', {
            input: { caseId: 'case-2', kind: 'work_log', title: '答辩准备日志', periodStart: '2026-03-01T00:00:00.000Z', periodEnd: '2026-03-02T00:00:00.000Z', body: '正文' },
          }),
        ),
    });
    const { page } = app;
    await selectCase(app, CASE_1);
    await openModule(app);
    await generate(app);

    // Another case chosen in the ledger hides the draft without dropping it.
    await page.locator('.zk-module', { hasText: '案件台账' }).click();
    await selectCase(app, CASE_2);
    await openModule(app);
    assert.equal(await page.locator('#report-body').count(), 0);
    assert.equal(await page.locator('.reports-editor h3').textContent(), CASE_2);
    assert.equal(await page.locator('#report-case-select').inputValue(), 'case-2');
    await page.locator('.zk-module', { hasText: '案件台账' }).click();
    await selectCase(app, CASE_1);
    await openModule(app);
    assert.equal(await page.locator('.reports-editor-title').textContent(), MARCH_TITLE);

    // The toolbar's choice drops it.
    await page.locator('#report-case-select').focus();
    await page.locator('#report-case-select').selectOption('case-2');
    await page.waitForSelector('.report-list-item >> text=答辩准备日志');
    assert.equal(await statusText(app), '已切换报告案卷');
    assert.equal(await draftOf(app), null);
    assert.equal(await page.locator('.reports-editor h3').textContent(), CASE_2);
    assert.equal(await page.locator('.reports-list-count').textContent(), '1 份');
    assert.equal(await app.run(([{ store }]) => store.state.caseDetail.id), 'case-2');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'report-case-select', 'the select keeps the focus');
    await page.locator('#report-case-select').focus();
    await page.locator('#report-case-select').selectOption('case-1');
    await page.waitForSelector(`.reports-editor h3 >> text=${CASE_1}`);
    assert.equal(await page.locator('.reports-list-empty').textContent(), '还没有保存过输出物。生成并保存后会出现在这里。');

    await page.locator('#report-case-select').focus();
    await page.locator('#report-case-select').selectOption('');
    await page.waitForSelector('.reports-list-count >> text=未选择案卷');
    assert.equal(await statusText(app), '未选择案卷');
    assert.deepEqual(await app.run(([{ store }]) => [store.state.selectedCaseId, store.state.caseDetail, store.state.reports]), [null, null, []]);
    assert.equal(await app.command('生成输出物').isDisabled(), true);

    await page.locator('#report-case-select').focus();
    await page.locator('#report-case-select').selectOption('case-2');
    await page.waitForSelector('.report-list-item');
    await page.locator('.zk-module', { hasText: '案件台账' }).click();
    await page.waitForSelector(`.zk-case-item.active >> text=${CASE_2}`);
  });

  test('an archived case hidden by the list filter stays the chosen one', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: (opened) =>
        opened.run(async ([{ mock, store }]) => {
          await mock.mockInvoke('case_archive', { caseId: 'case-1' });
          store.state.caseFilter.includeArchived = true;
        }),
    });
    const { page } = app;
    await selectCase(app, CASE_1);
    await app.run(([{ store }]) => {
      store.state.caseFilter.includeArchived = false;
    });
    await openModule(app);
    await page.locator('#report-case-select').focus();
    assert.deepEqual(await page.locator('#report-case-select option').allTextContents(), ['选择案卷', CASE_2, CASE_1]);
    assert.equal(await page.locator('#report-case-select').inputValue(), 'case-1');
    // An archived case still takes reports.
    await generate(app);
    await saveDraft(app);
  });
});

describe('unsaved edits', () => {
  const EDIT = '\n律师补记的一句';

  /** A saved v1 of case 1 in the editor, then an edit typed after its text. */
  async function editedVersion(app) {
    await savedFirstVersion(app);
    await typeEdit(app);
  }

  async function typeEdit(app) {
    await app.page.locator('#report-body').press('Control+End');
    await app.page.keyboard.type(EDIT);
  }

  const question = (app) => app.page.locator('.modal', { hasText: '正文有未保存的修改' });

  /** Answers the question: 保存版本, 放弃修改 or 取消. */
  async function answer(app, label) {
    const asked = question(app);
    await asked.waitFor();
    assert.match(await asked.locator('.confirm-message').textContent(), /^「办案日志 · .*」的正文有未保存的修改。保存为新版本，还是放弃这些修改？$/);
    if (label === '取消') await asked.locator('.modal-footer [data-modal-close]').click();
    else await asked.locator('[data-choice]', { hasText: label }).click();
    await asked.waitFor({ state: 'detached' });
  }

  const where = (app) =>
    app.run(([{ store }]) => ({
      module: store.state.module,
      caseId: store.state.selectedCaseId,
      picked: document.getElementById('report-case-select')?.value ?? null,
      dialogs: document.querySelectorAll('.modal-backdrop').length,
      body: store.state.reportDraft?.body ?? null,
    }));
  const STAYED = { module: 'reports', caseId: 'case-1', picked: 'case-1', dialogs: 0 };

  /**
   * The four ways of leaving the draft: how to trigger one, and whether it
   * went on. `back` returns to an edited v1 of case 1 afterwards.
   */
  const TRIGGERS = [
    {
      name: 'opening a version',
      act: (app) => app.page.locator('.report-list-item').last().click(),
      wentOn: async (app) => {
        await app.page.waitForSelector('.status-text >> text=已加载「');
        assert.equal(await app.page.locator('#report-save-state').textContent(), '已保存 v1');
      },
      back: (app) => typeEdit(app),
    },
    {
      name: '重新生成',
      act: (app) => app.page.locator('[data-action="report:regenerate"]').click(),
      wentOn: (app) => app.page.locator('.modal [data-report-form]').waitFor(),
      back: async (app) => {
        await app.page.locator('.modal .modal-footer [data-modal-close]').click();
        await typeEdit(app);
      },
    },
    {
      name: 'another case in the toolbar',
      act: async (app) => {
        await app.page.locator('#report-case-select').focus();
        await app.page.locator('#report-case-select').selectOption('case-2');
      },
      wentOn: async (app) => {
        await app.page.waitForSelector('.status-text >> text=已切换报告案卷');
        assert.equal(await app.run(([{ store }]) => store.state.reportDraft), null);
      },
      back: async (app) => {
        await app.page.locator('#report-case-select').focus();
        await app.page.locator('#report-case-select').selectOption('case-1');
        await app.page.locator('.report-list-item').last().click();
        await app.page.waitForSelector('#report-save-state.saved');
        await typeEdit(app);
      },
    },
    {
      name: 'another module',
      act: (app) => app.page.locator('.zk-module', { hasText: '案件台账' }).click(),
      wentOn: (app) => app.page.waitForSelector('.zk-case-list'),
      back: async (app) => {
        await openModule(app);
        await typeEdit(app);
      },
    },
  ];

  test('each way of leaving the draft asks first; 取消 keeps the text and stays', async (t) => {
    const app = await suite.open(t);
    await editedVersion(app);
    const edited = (await where(app)).body;
    assert.ok(edited.endsWith(EDIT));
    for (const { name, act } of TRIGGERS) {
      await act(app);
      await question(app).waitFor();
      if (name === 'another module') await app.screenshot('reports-unsaved-question');
      await answer(app, '取消');
      assert.deepEqual(await where(app), { ...STAYED, body: edited }, name);
      assert.equal(await app.page.locator('#report-body').inputValue(), edited, name);
      assert.equal(await app.page.locator('#report-save-state').textContent(), '有未保存修改', name);
    }
    assert.deepEqual((await storedVersions(app)).map(({ version }) => version), [1], 'nothing was saved');
  });

  test('放弃修改 lets each go on; leaving the module sets the text back', async (t) => {
    const app = await suite.open(t);
    await editedVersion(app);
    for (const { name, act, wentOn, back } of TRIGGERS) {
      await act(app);
      await answer(app, '放弃修改');
      await wentOn(app);
      if (name === 'another module') {
        await openModule(app);
        assert.equal(await app.page.locator('#report-save-state').textContent(), '已保存 v1', name);
        assert.ok(!(await app.page.locator('#report-body').inputValue()).endsWith(EDIT), name);
      }
      await back(app);
    }
    assert.deepEqual((await storedVersions(app)).map(({ version }) => version), [1], 'nothing was saved');
  });

  test('保存版本 saves the text as a new version, then goes on', async (t) => {
    const app = await suite.open(t);
    await editedVersion(app);
    let version = 1;
    for (const { name, act, wentOn, back } of TRIGGERS) {
      const edited = (await where(app)).body;
      await act(app);
      await answer(app, '保存版本');
      version += 1;
      await wentOn(app);
      const stored = await storedVersions(app);
      assert.equal(stored.length, version, name);
      assert.equal(stored.at(-1).body, edited, `${name}: the text as typed is stored`);
      if (name === '重新生成') assert.equal(await app.page.locator('#report-save-state').textContent(), `已保存 v${version}`);
      await back(app);
    }
  });

  test('the window asks the page before it closes', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    const closing = () => page.evaluate(() => window.qingheConfirmClose());
    const startClosing = () => page.evaluate(() => {
      window.closing = window.qingheConfirmClose();
    });
    const closingAnswer = () => page.evaluate(() => window.closing);

    // Nothing to lose: true at once, no question.
    assert.equal(await closing(), true, 'no draft');
    await selectCase(app, CASE_1);
    await openModule(app);
    await generate(app);
    assert.equal(await closing(), true, 'an untouched preview');
    assert.equal(await page.locator('.modal').count(), 0);

    await typeEdit(app);
    const edited = (await where(app)).body;
    await startClosing();
    await answer(app, '取消');
    assert.equal(await closingAnswer(), false, '取消');
    assert.equal(await page.locator('#report-body').inputValue(), edited);

    // A save that fails keeps the window open and says why.
    await app.run(([{ mock }]) => mock.mockFailNext('report_save', { code: 'db', message: '数据库操作失败：磁盘已满' }));
    app.expectConsoleError(/磁盘已满/);
    await startClosing();
    await answer(app, '保存版本');
    assert.equal(await closingAnswer(), false, 'a failed save');
    await page.waitForSelector('.status-error >> text=数据库操作失败：磁盘已满');
    assert.deepEqual(await storedVersions(app), []);

    await startClosing();
    await answer(app, '保存版本');
    assert.equal(await closingAnswer(), true, '保存版本');
    assert.deepEqual((await storedVersions(app)).map(({ body }) => body), [edited]);
    assert.equal(await closing(), true, 'saved');

    await typeEdit(app);
    await startClosing();
    await answer(app, '放弃修改');
    assert.equal(await closingAnswer(), true, '放弃修改');
    assert.equal((await storedVersions(app)).length, 1);

    // An export on its way (its save, then the export itself): the window
    // closes once both are written, and asks nothing about the text it saves.
    await typeEdit(app);
    await app.run(([{ mock }]) => {
      window.releaseSave = mock.mockHoldNext('report_save');
    });
    await answerExport(app, 'markdown', true);
    await page.evaluate(() => {
      window.closingNow = 'pending';
      window.qingheConfirmClose().then((answer) => (window.closingNow = answer));
    });
    assert.equal(await page.evaluate(() => window.closingNow), 'pending');
    assert.equal(await page.locator('.modal').count(), 0, 'no question while the export is on its way');
    await page.evaluate(() => window.releaseSave());
    await page.waitForFunction(() => window.closingNow !== 'pending');
    assert.equal(await page.evaluate(() => window.closingNow), true);
    const exported = await app.run(([{ mock }]) => mock.mockStore.deliverables.map(({ version, exportedAt }) => [version, Boolean(exportedAt)]));
    assert.deepEqual(exported, [[1, false], [2, true]]);
  });
});

describe('failures', () => {
  test('errors of opening, saving and exporting go to the status bar and keep the draft', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await selectCase(app, CASE_1);
    await openModule(app);
    await generate(app);
    const fail = (command, message) => app.run(([{ mock }, [name, text]]) => mock.mockFailNext(name, { code: 'db', message: text }), [command, message]);
    const errorShown = async (message) => {
      await page.waitForSelector(`.status-error >> text=${message}`);
      assert.equal(await lastToast(app), message);
    };

    await fail('report_save', '数据库操作失败：磁盘已满');
    app.expectConsoleError(/AppError|磁盘已满/);
    await page.locator('[data-action="report:save"]').click();
    await errorShown('数据库操作失败：磁盘已满');
    assert.equal(await page.locator('#report-save-state').textContent(), '未保存版本');
    assert.deepEqual(await storedVersions(app), []);

    // A save that runs inside an export and succeeds stays, even when the export fails.
    await fail('report_export', '文件操作失败：权限不足');
    app.expectConsoleError(/AppError|权限不足/);
    await answerExport(app, 'docx', true);
    await errorShown('文件操作失败：权限不足');
    assert.deepEqual(await savedList(app), [[MARCH_TITLE, 'v1 · 2026-03-02 09:30', '未导出', true]]);
    assert.equal(await page.locator('#report-save-state').textContent(), '已保存 v1');
    assert.equal(await page.locator('.reports-side-export .reports-side-head span').textContent(), '尚未导出');

    await fail('report_get', '输出物不存在：deliverable-101');
    app.expectConsoleError(/AppError|输出物不存在/);
    await page.locator('#report-body').press('Control+End');
    await page.keyboard.type('补');
    await page.locator('.report-list-item').click();
    // The unsaved edit is asked about first; a failed open then keeps it.
    await page.locator('.modal [data-choice]', { hasText: '放弃修改' }).click();
    await errorShown('输出物不存在：deliverable-101');
    assert.equal(await page.locator('#report-save-state').textContent(), '有未保存修改');
    assert.ok((await page.locator('#report-body').inputValue()).endsWith('补'));
    await app.screenshot('reports-failure');
  });
});

describe('layout', () => {
  test('a narrow window narrows the list, the right pane and the paddings', async (t) => {
    const app = await suite.open(t, { viewport: { width: 1200, height: 760 } });
    const { page } = app;
    await selectCase(app, CASE_1);
    await openModule(app);
    await generate(app);
    const columns = await page.evaluate(() => [
      getComputedStyle(document.querySelector('.reports-body')).gridTemplateColumns.split(' ')[0],
      getComputedStyle(document.querySelector('.reports-editor-body')).gridTemplateColumns.split(' ').at(-1),
      getComputedStyle(document.querySelector('.reports-editor-head')).padding,
    ]);
    assert.deepEqual(columns, ['260px', '232px', '10px 12px 8px']);
    // The view never scrolls as a whole.
    assert.equal(await page.evaluate(() => document.querySelector('.zk-document-body').scrollHeight <= document.querySelector('.zk-document-body').clientHeight), true);
  });
});
