// The case ledger in a real browser on the mock backend: the case list panel
// (counts, lines, tags, filters, search), the master-data dialog (new and
// edit, its money field, its checks and Escape), archiving and restoring
// with the read-only case and its disabled commands.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { CASE_ONE, CASE_TWO, FIXED_NOW, afterFrames, browserSuite } from './harness.mjs';
import {
  argsOf,
  clearCommands,
  commandNames,
  dialog,
  eventually,
  openCase,
  openRecorded,
  showTab,
  toasts,
  waitForToast,
} from './cases-support.mjs';

const suite = browserSuite('cases');


/** Each listed case as [title, meta line, number line, date line, tag classes]. */
const listRows = (app) =>
  app.page.locator('.zk-case-item').evaluateAll((items) =>
    items.map((item) => [
      item.querySelector('.zk-case-item-title').textContent,
      item.querySelector('.zk-case-item-meta').textContent,
      item.querySelector('.zk-case-item-number').textContent,
      item.querySelector('.zk-case-item-date').textContent,
      item.querySelector('.zk-case-item-meta .tag').className,
    ]),
  );
const listTitle = (app) => app.page.locator('.zk-case-list-title').textContent();

/** A case without number, cause, representation or any record, updated at load time. */
function seedBareCase([{ mock }]) {
  return mock.mockInvoke('case_create', { input: { title: '空白案卷' } });
}

describe('case list panel', () => {
  test('lists each case with its cause, number, status tag and next due date, and counts them', async (t) => {
    const app = await openRecorded(suite, t, {
      beforeBoot: (opened) =>
        opened.run(async ([{ mock }]) => {
          const { cases, tasks } = mock.mockStore;
          cases[1].stage = '开庭';
          // The earliest open task of the first case is overdue.
          tasks.find((task) => task.id === 'task-2').dueAt = new Date(Date.now() - 86_400_000).toISOString();
          const bare = await mock.mockInvoke('case_create', { input: { title: '空白案卷' } });
          cases.find((row) => row.id === bare.id).stage = '';
          const old = await mock.mockInvoke('case_create', { input: { title: '已归档的旧案', cause: '劳动争议', caseNumber: '（2025）青0102民初9号' } });
          await mock.mockInvoke('case_archive', { caseId: old.id });
        }),
    });
    const { page } = app;
    assert.equal(await listTitle(app), '案件 3 件');
    assert.deepEqual(await listRows(app), [
      ['空白案卷', '未填案由在办', '未填写案号', '0 条流水 · 0 项待办', 'tag tag-brand'],
      [CASE_ONE, '民间借贷纠纷庭前准备', '（2026）青0102民初1187号', '下一期限 已逾期', 'tag tag-brand'],
      [CASE_TWO, '股权转让纠纷开庭', '（2026）青01民初652号', '下一期限 5 天后', 'tag tag-warning'],
    ]);
    assert.deepEqual(
      await page.locator('.zk-case-item-date').evaluateAll((lines) => lines.map((line) => line.classList.contains('urgent'))),
      [false, true, false],
    );
    assert.equal(await page.locator('.zk-list-footer').textContent(), '更新于 09:30新建');
    assert.equal(await page.locator('.zk-case-item.active').count(), 0);

    // Archived cases join the list (and its count) only when asked for.
    await clearCommands(app);
    await page.locator('.zk-case-archive-toggle input').check();
    await eventually(async () => assert.equal(await listTitle(app), '案件 4 件（含归档）'));
    assert.deepEqual(await argsOf(app, 'case_list'), [{ filter: { query: '', stage: '', includeArchived: true } }]);
    const archived = (await listRows(app)).find(([title]) => title === '已归档的旧案');
    assert.deepEqual(archived, ['已归档的旧案', '劳动争议已归档', '（2025）青0102民初9号', '已归档', 'tag tag-outline']);
    assert.equal(await page.locator('.zk-case-archive-toggle input').isChecked(), true);
    assert.equal(await page.locator('.zk-module.active .zk-module-count').textContent(), '3', 'the rail counts active cases only');
    await app.screenshot('cases-list-with-archived');
  });

  test('the stage filter and the search narrow the list; an empty list offers a new case', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    await clearCommands(app);
    await page.locator('#case-stage-filter').selectOption('立案');
    await eventually(async () => assert.equal(await listTitle(app), '案件 1 件'));
    assert.deepEqual(await argsOf(app, 'case_list'), [{ filter: { query: '', stage: '立案', includeArchived: false } }]);
    assert.equal(await page.locator('#case-stage-filter').inputValue(), '立案');
    assert.deepEqual(
      await page.locator('#case-stage-filter option').allTextContents(),
      ['全部阶段', '咨询', '立案', '庭前准备', '开庭', '判决', '执行', '结案', '归档'],
    );
    assert.equal(await page.locator('.zk-case-item-title').textContent(), CASE_TWO);

    await page.locator('#case-stage-filter').selectOption('');
    await eventually(async () => assert.equal(await listTitle(app), '案件 2 件'));

    // Typing waits for a pause of 260 ms, reads the list once and keeps the caret.
    await page.clock.pauseAt(new Date(FIXED_NOW));
    await clearCommands(app);
    await page.locator('#case-search').click();
    await page.keyboard.type('民初11');
    await page.clock.runFor(259);
    assert.deepEqual(await commandNames(app), [], 'nothing is read while typing');
    await page.clock.runFor(1);
    await afterFrames(page, async () => assert.equal(await listTitle(app), '案件 1 件'));
    await page.clock.runFor(1000);
    assert.deepEqual(await argsOf(app, 'case_list'), [{ filter: { query: '民初11', stage: '', includeArchived: false } }]);
    assert.equal(await page.locator('.zk-case-item-title').textContent(), CASE_ONE);
    assert.deepEqual(
      await page.evaluate(() => [document.activeElement.id, document.activeElement.value, document.activeElement.selectionStart]),
      ['case-search', '民初11', 4],
    );

    await page.keyboard.type('99');
    await page.clock.runFor(260);
    await afterFrames(page, async () => assert.equal(await listTitle(app), '案件 0 件'));
    assert.equal(await page.locator('.zk-case-empty').innerText(), '暂无案件\n新建第一件案卷');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'case-search');
    await app.screenshot('cases-list-empty');
    await page.locator('.zk-case-empty .link').click();
    assert.equal(await dialog(app).title(), '新建案件');
  });

  test('a repaint in a later minute shows its time in the footer and keeps the panel', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    assert.equal(await page.locator('.zk-list-footer').textContent(), '更新于 09:30新建');
    await page.locator('.zk-case-list').evaluate((panel) => {
      panel.probe = 'kept';
    });
    await page.clock.setFixedTime(new Date(Date.parse(FIXED_NOW) + 60_000));
    await app.repaint();
    assert.equal(await page.locator('.zk-list-footer').textContent(), '更新于 09:31新建');
    assert.equal(await page.locator('.zk-case-list').evaluate((panel) => panel.probe ?? null), 'kept');
  });

  test('a repaint keeps every unchanged item and the scroll; a changed item alone is drawn afresh', async (t) => {
    const app = await openRecorded(suite, t, {
      beforeBoot: (opened) =>
        opened.run(([{ mock }]) => {
          const [first] = mock.mockStore.cases;
          for (let index = 0; index < 60; index += 1) {
            mock.mockStore.cases.push({ ...first, id: `bulk-${index}`, title: `批量案卷 ${index}` });
          }
        }),
    });
    const { page } = app;
    await openCase(app, CASE_ONE);
    const scroll = page.locator('.zk-case-scroll');
    // The scroll's own drawing comes at a frame after its event; the marks are
    // set once it is on the page.
    await scroll.evaluate(
      (region) =>
        new Promise((resolve) => {
          region.addEventListener('scroll', () => requestAnimationFrame(() => requestAnimationFrame(resolve)), { once: true });
          region.scrollTop = 900;
        }),
    );
    await app.repaint();
    // Every item on the page is marked; a repaint that draws it afresh loses the mark.
    const mark = () =>
      page.evaluate(() => {
        for (const item of document.querySelectorAll('.zk-case-item')) item.probe = item.dataset.caseId;
      });
    const unmarked = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('.zk-case-item')].filter((item) => item.probe !== item.dataset.caseId).map((item) => item.dataset.caseId),
      );
    const scrollTop = () => scroll.evaluate((region) => region.scrollTop);
    await mark();

    // Other parts of the window change; the list and where it stood stay.
    await showTab(app, '办案流水');
    assert.deepEqual(await unmarked(), []);
    assert.equal(await scrollTop(), 900);

    // Another selection draws afresh only the items that changed: the new
    // one, and the old one where it is drawn (in the margin above the view).
    const other = page.locator('.zk-case-item', { hasText: '批量案卷 12' });
    const otherId = await other.getAttribute('data-case-id');
    const oldId = await page.locator('.zk-case-item.active').evaluateAll((items) => items.map((item) => item.dataset.caseId));
    await other.click();
    await page.locator('.zk-case-item.active', { hasText: '批量案卷 12' }).waitFor();
    assert.deepEqual((await unmarked()).sort(), [...oldId, otherId].sort());
    assert.equal(await page.locator('.zk-case-item.active').count(), 1);
    assert.equal(await scrollTop(), 900);
    await mark();

    // A kept panel still shows what its markup says: a filter control changed
    // without its action is set back, while text being typed is left alone.
    await page.locator('#case-archived-filter').evaluate((box) => {
      box.checked = true;
    });
    await page.locator('#case-stage-filter').evaluate((select) => {
      select.value = '开庭';
    });
    await page.locator('#case-search').click();
    await page.keyboard.type('批量');
    await app.repaint();
    assert.deepEqual(
      await page.evaluate(() => [
        document.querySelector('#case-archived-filter').checked,
        document.querySelector('#case-stage-filter').value,
        document.querySelector('#case-search').value,
        document.activeElement.id,
      ]),
      [false, '', '批量', 'case-search'],
    );
    await eventually(async () => assert.equal(await listTitle(app), '案件 60 件'));
    await page.locator('#case-search').fill('');
    await eventually(async () => assert.equal(await listTitle(app), '案件 62 件'));
    assert.equal(await scrollTop(), 900);

    // A change to a listed case draws that item alone afresh.
    await mark();
    const renamed = await page.locator('.zk-case-item', { hasText: '批量案卷 14' }).getAttribute('data-case-id');
    await app.seed(([{ mock }, id]) => {
      mock.mockStore.cases.find((row) => row.id === id).title = '改名后的案卷';
    }, renamed);
    assert.equal(await page.locator(`.zk-case-item[data-case-id="${renamed}"] .zk-case-item-title`).textContent(), '改名后的案卷');
    assert.deepEqual(await unmarked(), [renamed]);

    // Away to another module and back: the list stands where it stood.
    await page.locator('.zk-module', { hasText: '材料归档' }).click();
    await page.waitForSelector('.materials-view');
    assert.equal(await page.locator('.zk-case-item').count(), 0);
    await page.locator('.zk-module', { hasText: '案件台账' }).click();
    await page.waitForSelector('.zk-case-item');
    assert.equal(await scrollTop(), 900);
    assert.equal(await page.locator('.zk-case-item.active .zk-case-item-title').textContent(), '批量案卷 12');
  });
});

describe('master-data dialog', () => {
  test('a case created by shortcut sends the twelve fields, is selected and shows its amount rounded', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const modal = dialog(app);
    await page.keyboard.press('Control+KeyN');
    assert.equal(await modal.title(), '新建案件');
    assert.equal(await modal.subtitle(), '案卷身份信息，可在建案后继续补充');
    assert.equal(await page.evaluate(() => document.activeElement.name), 'title', 'the first field takes the focus');
    const defaults = {};
    for (const name of ['title', 'caseNumber', 'cause', 'stage', 'representation', 'clientName', 'opponentName', 'court', 'lawyer', 'amount', 'commissionedOn', 'summary']) {
      defaults[name] = await modal.field(name).inputValue();
    }
    assert.deepEqual(defaults, {
      title: '', caseNumber: '', cause: '', stage: '咨询', representation: '原告代理人', clientName: '', opponentName: '',
      court: '', lawyer: '苏言川', amount: '', commissionedOn: '', summary: '',
    });
    assert.deepEqual(await modal.field('stage').locator('option').allTextContents(), ['咨询', '立案', '庭前准备', '开庭', '判决', '执行', '结案', '归档']);
    assert.deepEqual(await modal.root.locator('.form-label.required').allTextContents(), ['案件名称']);
    assert.deepEqual(await modal.root.locator('.modal-footer button').allTextContents(), ['取消', '建立案卷']);

    await modal.field('amount').fill('12.345');
    await modal.field('clientName').fill('韩朔');
    await modal.field('commissionedOn').fill('2026-02-20');
    await modal.field('summary').fill('借款到期未还\n需核对转账记录');
    await modal.field('title').fill('韩朔诉许砚秋民间借贷纠纷');
    await app.screenshot('cases-new-dialog');
    await clearCommands(app);
    await modal.field('title').press('Enter');
    await modal.closed();
    await waitForToast(app, '案卷已建立');

    assert.deepEqual(await argsOf(app, 'case_create'), [
      {
        input: {
          title: '韩朔诉许砚秋民间借贷纠纷', caseNumber: '', cause: '', stage: '咨询', representation: '原告代理人',
          clientName: '韩朔', opponentName: '', court: '', lawyer: '苏言川', amountCents: 1235,
          commissionedOn: '2026-02-20', summary: '借款到期未还\n需核对转账记录',
        },
      },
    ]);
    const sent = await commandNames(app);
    assert.deepEqual(sent.slice(0, 2), ['case_create', 'case_list']);
    assert.deepEqual([...sent.slice(2)].sort(), ['case_get', 'event_list', 'material_list', 'task_list', 'work_record_list']);

    const createdId = await app.run(([{ store }]) => store.state.selectedCaseId);
    assert.equal(createdId, 'case-101');
    assert.equal(await page.locator('.zk-case-item.active .zk-case-item-title').textContent(), '韩朔诉许砚秋民间借贷纠纷');
    assert.equal(await page.locator('.zk-document-title').textContent(), '韩朔诉许砚秋民间借贷纠纷');
    const properties = await page.locator('.case-properties .zk-property').allInnerTexts();
    assert.ok(properties.includes('标的额\n¥ 12.35'), properties.join(' / '));
    assert.ok(properties.includes('委托日期\n2026-02-20'));
    // The summary is running text: its line break is not kept.
    assert.equal(await page.locator('.zk-case-summary').innerText(), '借款到期未还 需核对转账记录');
    assert.equal((await app.statusTexts())[5], '已保存 09:30');
    assert.equal(await page.locator('.zk-document-tab.active').textContent(), '案卷概览');
  });

  test('the amount check, the backend refusal and Escape keep the store unchanged', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const modal = dialog(app);
    await app.command('新建案件').click();
    await modal.field('title').fill('试算案件');
    await modal.field('summary').fill('保留的摘要');
    await clearCommands(app);

    for (const amount of ['-1', '-0.01']) {
      await modal.field('amount').fill(amount);
      await modal.button('建立案卷').click();
      assert.equal(await modal.error().textContent(), '标的额必须是非负数字');
      assert.equal(await modal.error().isVisible(), true);
    }
    // Text the number field cannot read is refused too, not sent as "no amount".
    await modal.field('amount').fill('');
    await modal.field('amount').pressSequentially('12e');
    assert.equal(await modal.field('amount').inputValue(), '');
    await modal.button('建立案卷').click();
    assert.equal(await modal.error().textContent(), '标的额必须是非负数字');
    assert.deepEqual(await commandNames(app), [], 'the amount is refused before anything is sent');

    await modal.field('amount').fill('0');
    await modal.field('title').fill('   ');
    await modal.button('建立案卷').click();
    await eventually(async () => assert.equal(await modal.error().textContent(), '案件名称不能为空'));
    assert.deepEqual(await argsOf(app, 'case_create').then((sent) => sent.map(({ input }) => [input.title, input.amountCents])), [['   ', 0]]);
    assert.equal(await modal.button('建立案卷').isEnabled(), true, 'the busy button returns to its label');
    assert.equal(await modal.field('summary').inputValue(), '保留的摘要', 'the inputs stay');
    await app.screenshot('cases-new-dialog-refused');

    // Escape asks before it discards what was typed.
    await page.keyboard.press('Escape');
    await modal.root.locator('.modal-discard [data-discard-confirm]').click();
    await modal.closed();
    assert.deepEqual(await commandNames(app), ['case_create']);
    assert.equal(await app.run(([{ mock }]) => mock.mockStore.cases.length), 2);
    assert.deepEqual(await toasts(app), []);
  });

  test('editing keeps a stage outside the suggestions, sends the amount and returns to the overview', async (t) => {
    const app = await openRecorded(suite, t, {
      beforeBoot: (opened) =>
        opened.run(([{ mock }]) => {
          mock.mockStore.cases[0].stage = '再审审查';
        }),
    });
    const { page } = app;
    const modal = dialog(app);
    await openCase(app, CASE_ONE);
    await app.command('案件面板').click();
    await showTab(app, '办案流水');
    await page.locator('.zk-inspector [aria-label="编辑案件"]').click();
    assert.equal(await modal.title(), '编辑案件主档');
    assert.equal(await modal.subtitle(), CASE_ONE);
    assert.equal(await modal.field('stage').inputValue(), '再审审查');
    assert.equal(await modal.field('stage').locator('option').last().textContent(), '再审审查');
    assert.equal(await modal.field('amount').inputValue(), '450000.00');
    assert.equal(await modal.field('commissionedOn').inputValue(), '2026-09-01');
    assert.deepEqual(await modal.root.locator('.modal-footer button').allTextContents(), ['取消', '保存修改']);

    await modal.field('amount').fill('');
    await modal.field('court').fill('青禾市中级人民法院');
    await clearCommands(app);
    await modal.button('保存修改').click();
    await modal.closed();
    await waitForToast(app, '案件主档已保存');
    const [sent] = await argsOf(app, 'case_update');
    assert.equal(sent.caseId, 'case-1');
    assert.deepEqual(Object.keys(sent.input), [
      'title', 'caseNumber', 'cause', 'stage', 'representation', 'clientName', 'opponentName', 'court', 'lawyer',
      'amountCents', 'commissionedOn', 'summary',
    ]);
    assert.equal(sent.input.stage, '再审审查');
    assert.equal(sent.input.amountCents, null);
    assert.equal(sent.input.court, '青禾市中级人民法院');

    assert.equal(await page.locator('.zk-document-tab.active').textContent(), '案卷概览');
    assert.equal(await page.locator('.zk-inspector').count(), 0, 'the inspector closes');
    const properties = await page.locator('.case-properties .zk-property').allInnerTexts();
    assert.ok(properties.includes('标的额\n—'));
    assert.match(await page.locator('.case-meta').textContent(), /青禾市中级人民法院/);
  });
});

describe('archiving and restoring', () => {
  test('an archived case stays open read-only with its commands disabled, until it is restored', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const modal = dialog(app);
    await openCase(app, CASE_ONE);

    await page.locator('[data-action="case:archive"]').click();
    assert.equal(await modal.title(), '归档案卷');
    assert.equal(
      await modal.root.locator('.confirm-message').textContent(),
      `归档「${CASE_ONE}」后不能再追加流水与材料，历史记录仍可查看和导出。`,
    );
    assert.equal(await modal.root.locator('.btn-danger').textContent(), '归档');
    assert.equal(await page.evaluate(() => document.activeElement.matches('.modal-backdrop section.modal')), true, 'the panel holds the focus, no button');
    await clearCommands(app);
    await modal.button('取消').click();
    await modal.closed();
    assert.deepEqual(await commandNames(app), []);

    await page.locator('[data-action="case:archive"]').click();
    await modal.button('归档').click();
    await waitForToast(app, '案卷已归档');
    const sent = await commandNames(app);
    assert.deepEqual(sent.slice(0, 2), ['case_archive', 'case_list']);
    assert.deepEqual(await argsOf(app, 'case_archive'), [{ caseId: 'case-1' }]);

    // Gone from the list of active cases, still open in the document.
    assert.deepEqual(await page.locator('.zk-case-item-title').allTextContents(), [CASE_TWO]);
    assert.equal(await page.locator('.zk-document-title').textContent(), CASE_ONE);
    assert.equal(await page.locator('.archived-banner').textContent(), '本案卷已归档，只读展示；恢复后才能继续追加记录。');
    assert.equal(await page.locator('[data-action="case:archive"]').count(), 0);
    assert.equal(await page.locator('.case-meta .tag').textContent(), '已归档');
    const disabled = async (selector) =>
      page.locator(selector).evaluate((button) => [button.disabled, button.getAttribute('aria-disabled')]);
    assert.deepEqual(await disabled('.case-document [data-action="record:new"]'), [true, 'true']);
    assert.equal(await app.command('快速记录').isDisabled(), true);
    assert.equal(await app.command('新建待办').isDisabled(), true);
    await app.screenshot('cases-archived-overview');
    await showTab(app, '办案流水');
    assert.deepEqual(await disabled('.case-document [data-action="case:quick-record"]'), [true, 'true']);
    assert.equal(await page.locator('[data-action="case:event-edit"]').count(), 3, 'editing stays offered');
    await page.locator('[data-action="case:event-edit"]').first().click();
    await waitForToast(app, '案卷已归档，恢复后才能继续记录');
    await showTab(app, '材料索引');
    assert.deepEqual(await disabled('.case-document [data-action="material:archive"]'), [true, 'true']);
    await showTab(app, '待办期限');
    assert.deepEqual(await disabled('.case-document [data-action="task:new"]'), [true, 'true']);
    await page.keyboard.press('Control+Shift+KeyR');
    await eventually(async () => assert.equal((await app.toastsShown()).filter((text) => text === '案卷已归档，恢复后才能继续记录').length, 2));
    assert.equal(await modal.root.count(), 0, 'no dialog opens');

    await showTab(app, '案卷概览');
    await clearCommands(app);
    await page.locator('[data-action="case:restore"]').click();
    await waitForToast(app, '案卷已恢复，可继续记录');
    assert.deepEqual((await commandNames(app)).slice(0, 2), ['case_restore', 'case_list']);
    assert.equal(await page.locator('.archived-banner').count(), 0);
    assert.equal(await page.locator('[data-action="case:archive"]').count(), 1);
    assert.deepEqual(await page.locator('.zk-case-item-title').allTextContents(), [CASE_ONE, CASE_TWO]);
    assert.equal(await page.locator('.zk-case-item.active .zk-case-item-title').textContent(), CASE_ONE);
    assert.equal(await app.command('快速记录').isDisabled(), false);
  });

  test('empty tabs say how to go on: a link while active, a sentence once archived', async (t) => {
    const app = await openRecorded(suite, t, { beforeBoot: (opened) => opened.run(seedBareCase) });
    const { page } = app;
    await openCase(app, '空白案卷');
    assert.equal(await page.locator('.zk-document-kicker').textContent(), '案卷 / 未编号');
    assert.equal(await page.locator('.case-meta').textContent(), '未填写委托人 · 未填写在案身份\u3000|\u3000未填写受理机构\u3000|\u3000咨询');
    const empties = () => page.locator('.case-document .inline-empty').allTextContents();
    const active = {
      案卷概览: ['尚未填写案情摘要。', '尚未登记当事人或联系人。', '本期还没有办案流水。立即记一条', '暂无未完成事项。', '尚未添加工作记录。内部备注默认不会进入客户汇报。'],
      办案流水: ['还没有办案流水。记录第一条'],
      材料索引: ['案卷还没有材料。选择文件归入案卷'],
      待办期限: ['暂无待办或期限。新建第一条'],
    };
    const archived = {
      案卷概览: ['尚未填写案情摘要。', '尚未登记当事人或联系人。', '本期还没有办案流水。案卷已归档，恢复后可继续记录。', '暂无未完成事项。', '尚未添加工作记录。内部备注默认不会进入客户汇报。'],
      办案流水: ['还没有办案流水。案卷已归档，恢复后可继续记录。'],
      材料索引: ['案卷还没有材料。案卷已归档，恢复后可继续归档。'],
      待办期限: ['暂无待办或期限。案卷已归档，恢复后可继续新建。'],
    };
    for (const [tab, texts] of Object.entries(active)) {
      await showTab(app, tab);
      assert.deepEqual(await empties(), texts, tab);
    }
    assert.equal(await page.locator('.inline-empty [data-action="task:new"]').getAttribute('data-case-id'), 'case-101');

    await showTab(app, '案卷概览');
    await page.locator('[data-action="case:archive"]').click();
    await dialog(app).button('归档').click();
    await page.locator('.archived-banner').waitFor();
    for (const [tab, texts] of Object.entries(archived)) {
      await showTab(app, tab);
      assert.deepEqual(await empties(), texts, tab);
      if (tab === '待办期限') await app.screenshot('cases-archived-empty-tasks');
    }
  });

  test('a refused archive shows the message in the status bar and as an error toast', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    await openCase(app, CASE_TWO);
    await app.run(([{ mock }]) => mock.mockFailNext('case_archive', { code: 'db', message: '数据库操作失败：database is locked' }));
    app.expectConsoleError(/database is locked/);
    await page.locator('[data-action="case:archive"]').click();
    await dialog(app).button('归档').click();
    await page.waitForSelector('.status-error');
    assert.equal(await page.locator('.status-text').textContent(), '数据库操作失败：database is locked');
    assert.deepEqual(await toasts(app), ['数据库操作失败：database is locked']);
    assert.equal(await page.locator('.archived-banner').count(), 0);
  });
});
