// Every form dialog of the page in a real browser on the mock backend: what
// was typed is not thrown away by Escape or a stray press on the backdrop
// without a question, an untouched dialog still closes at once, a window
// closed while a save is on its way waits for it before it asks, and no form
// stores a date whose year lies outside 1900 to 9999 (what a date typed in
// another locale's month/day/year layout can turn into), nor sends a date
// field left half typed as if it were empty.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { CASE_ONE, browserSuite, clickProbe } from './harness.mjs';
import { clearCommands, commandNames, dialog, openCase, openRecorded, showTab } from './cases-support.mjs';

const suite = browserSuite('forms');

/** Clicks `selector` on the case overview. */
async function onOverview(app, selector) {
  await showTab(app, '案卷概览');
  await app.page.locator(selector).click();
}

/**
 * The form dialogs: how to open one on the selected case, a change of its
 * input, and its date fields (none for dialogs without a date), each with its
 * label, a value out of range, a whole value, and the message that refuses
 * it half typed.
 */
const DIALOGS = [
  {
    name: 'the new case',
    open: (app) => app.command('新建案件').click(),
    change: (modal) => modal.field('title').fill('新案'),
    dates: [{ name: 'commissionedOn', label: '委托日期', value: '0001-12-12', whole: '2026-03-05', unreadable: '委托日期必须是完整的日期' }],
  },
  {
    name: 'the case master data',
    open: (app) => onOverview(app, '.case-document [data-action="case:edit"]'),
    change: (modal) => modal.field('stage').selectOption('开庭'),
    dates: [{ name: 'commissionedOn', label: '委托日期', value: '1899-12-31', whole: '2026-03-05', unreadable: '委托日期必须是完整的日期' }],
  },
  {
    name: 'the quick record',
    open: (app) => app.command('快速记录').click(),
    change: (modal) => modal.field('summary').fill('补充'),
    dates: [
      { name: 'occurredAt', label: '实际发生时间', value: '0001-12-12T10:00', whole: '2026-03-01T10:00', unreadable: '实际发生时间必须是完整的日期和时间' },
    ],
  },
  {
    name: 'an event',
    open: async (app) => {
      await showTab(app, '办案流水');
      await app.page.locator('[data-action="case:event-edit"]').first().click();
    },
    change: (modal) => modal.field('participants').fill('苏言川'),
    dates: [
      { name: 'occurredAt', label: '实际发生时间', value: '0001-01-01T00:00', whole: '2026-03-01T10:00', unreadable: '实际发生时间必须是完整的日期和时间' },
    ],
  },
  {
    name: 'a party',
    open: (app) => onOverview(app, '[data-action="party:new"]'),
    change: (modal) => modal.field('name').fill('韩朔'),
  },
  {
    name: 'a work record',
    open: (app) => onOverview(app, '[data-action="record:new"]'),
    change: (modal) => modal.field('body').fill('判断'),
  },
  {
    name: 'a task',
    open: (app) => app.command('新建待办').click(),
    change: (modal) => modal.field('kind').selectOption('deadline'),
    dates: [{ name: 'dueAt', label: '截止时间', value: '0001-12-12T09:00', whole: '2026-03-09T09:00', unreadable: '截止时间必须是完整的日期和时间' }],
  },
  {
    name: 'the archive',
    open: (app) => app.command('归入材料').click(),
    change: (modal) => modal.field('note').fill('委托人微信提交'),
    dates: [
      {
        name: 'eventOccurredAt',
        label: '发生时间',
        value: '0001-12-12T10:00',
        whole: '2026-03-01T10:00',
        unreadable: '发生时间必须是完整的日期和时间',
        // The field belongs to the new event, shown in that link mode only.
        before: (modal) => modal.root.locator('.archive-relation-option', { hasText: '新建材料收发事件' }).click(),
      },
    ],
  },
  {
    name: 'the report to generate',
    open: (app) => app.command('生成日志').click(),
    change: (modal) => modal.root.locator('.reports-dialog-check', { hasText: '包含联系方式' }).click(),
    dates: [
      { name: 'from', label: '开始日期', value: '0001-12-12', whole: '2026-03-01', unreadable: '开始日期必须是完整的日期' },
      { name: 'to', label: '结束日期', value: '10000-01-01', whole: '2026-03-31', unreadable: '结束日期必须是完整的日期' },
    ],
  },
];

/** Reads only: opening and dismissing a dialog writes nothing. */
const READS = new Set(['event_list']);

async function openOnCase(t) {
  const app = await openRecorded(suite, t);
  await openCase(app, CASE_ONE);
  return app;
}

describe('a form dialog with typed input', () => {
  test('closes at once while untouched, and asks before Escape or the backdrop discard a change', async (t) => {
    const app = await openOnCase(t);
    const { page } = app;
    const modal = dialog(app);
    const question = modal.root.locator('.modal-discard');
    const footerButtons = () => modal.root.locator('.modal-footer > button').evaluateAll((buttons) => buttons.filter((button) => button.checkVisibility()).length);

    for (const { name, open, change } of DIALOGS) {
      await clearCommands(app);
      await open(app);
      await page.keyboard.press('Escape');
      await modal.closed();

      await open(app);
      await page.mouse.click(4, 4);
      await modal.closed();

      await open(app);
      await change(modal);
      await page.keyboard.press('Escape');
      await question.waitFor();
      assert.equal(await question.locator('.modal-discard-text').textContent(), '填写的内容尚未保存，关闭将放弃这些修改。', name);
      assert.equal(await footerButtons(), 0, `${name}: the question takes the footer's place`);
      if (name === 'the quick record') await app.screenshot('forms-discard-question');
      await modal.root.locator('[data-discard-keep]').click();
      assert.equal(await question.count(), 0, name);
      assert.ok((await footerButtons()) >= 2, `${name}: the footer is back`);

      await page.mouse.click(4, 4);
      await question.waitFor();
      await page.keyboard.press('Escape');
      assert.equal(await question.count(), 0, `${name}: Escape keeps editing`);
      assert.equal(await modal.root.count(), 1, name);

      await page.mouse.click(4, 4);
      await modal.root.locator('[data-discard-confirm]').click();
      await modal.closed();
      assert.deepEqual((await commandNames(app)).filter((command) => !READS.has(command)), [], `${name} writes nothing`);
    }
  });
});

describe('a changed form dialog in the way of another', () => {
  test('whatever opens the next dialog, or the window closing, asks the same question first; an untouched dialog gives way at once', async (t) => {
    const app = await openOnCase(t);
    await clearCommands(app);
    const { page } = app;
    const modal = dialog(app);
    const question = modal.root.locator('.modal-discard');
    const closing = () => page.evaluate(() => window.qingheConfirmClose());
    const startClosing = () =>
      page.evaluate(() => {
        window.closing = window.qingheConfirmClose();
      });
    const closingAnswer = () => page.evaluate(() => window.closing);

    // Untouched: the shortcut's dialog takes its place, the window may close.
    await app.command('快速记录').click();
    await page.keyboard.press('Control+KeyN');
    assert.equal(await modal.title(), '新建案件');
    assert.equal(await closing(), true);
    assert.equal(await modal.root.count(), 1, 'the close request leaves an untouched dialog to the window');
    await page.keyboard.press('Escape');
    await modal.closed();

    // Changed: each way in asks; 继续编辑 (or Escape) keeps the dialog and its input.
    const partyId = await page.locator('.case-document [data-action="party:delete"]').first().getAttribute('data-party-id');
    const ways = [
      ['Ctrl+N', () => page.keyboard.press('Control+KeyN'), '新建案件'],
      ['Ctrl+Shift+R', () => page.keyboard.press('Control+Shift+KeyR'), '快速记录'],
      // As Enter on a control that the focus reached behind the backdrop.
      ['a control behind the backdrop', () => page.evaluate(() => document.querySelector('.case-document [data-action="case:edit"]').click()), '编辑案件主档'],
      // A confirmation, raised from markup outside the page's own regions.
      ['another module\'s action', () => clickProbe(app, `<button data-action="party:delete" data-party-id="${partyId}"></button>`), '删除联系人'],
    ];
    for (const [way, act, opened] of ways) {
      await app.command('快速记录').click();
      await modal.field('summary').fill('补充');
      await act();
      await question.waitFor();
      assert.equal(await question.locator('.modal-discard-text').textContent(), '填写的内容尚未保存，关闭将放弃这些修改。', way);
      await modal.root.locator('[data-discard-keep]').click();
      assert.equal(await question.count(), 0, way);
      assert.deepEqual([await modal.title(), await modal.field('summary').inputValue()], ['快速记录', '补充'], `${way}: 继续编辑`);

      await act();
      await question.waitFor();
      await page.keyboard.press('Escape');
      assert.equal(await question.count(), 0, `${way}: Escape keeps editing`);
      assert.equal(await modal.field('summary').inputValue(), '补充');

      await act();
      await modal.root.locator('[data-discard-confirm]').click();
      await modal.root.locator('.modal-title', { hasText: opened }).waitFor();
      assert.equal(await modal.root.count(), 1, way);
      assert.equal(await question.count(), 0, `${way}: the new dialog opens untouched`);
      await page.keyboard.press('Escape');
      await modal.closed();
    }

    await app.command('快速记录').click();
    await modal.field('summary').fill('补充');
    await startClosing();
    await question.waitFor();
    await modal.root.locator('[data-discard-keep]').click();
    assert.equal(await closingAnswer(), false, 'the window stays on 继续编辑');
    assert.equal(await modal.field('summary').inputValue(), '补充');

    await startClosing();
    await modal.root.locator('[data-discard-confirm]').click();
    assert.equal(await closingAnswer(), true, 'the window closes on 放弃修改');
    await modal.closed();
    assert.deepEqual((await commandNames(app)).filter((command) => !READS.has(command)), [], 'nothing is written');
  });
});

describe('the window closing while a save is on its way', () => {
  test('waits without a question and closes once it is written; a refused save leaves the question of the unsaved input', async (t) => {
    const app = await openOnCase(t);
    const { page } = app;
    const modal = dialog(app);
    const question = modal.root.locator('.modal-discard');
    const startClosing = () =>
      page.evaluate(() => {
        window.closing = 'pending';
        window.qingheConfirmClose().then((answer) => (window.closing = answer));
      });
    const closingAnswer = () => page.evaluate(() => window.closing);
    const stored = () => app.run(([{ mock }]) => mock.mockStore.events.filter((event) => event.title === '与委托人核对证据').length);

    for (const refused of [true, false]) {
      const what = refused ? 'refused' : 'written';
      await app.command('快速记录').click();
      await modal.field('title').fill('与委托人核对证据');
      await app.run(([{ mock }, refuse]) => {
        if (refuse) mock.mockFailNext('event_create', { code: 'io', message: '磁盘已满' });
        window.releaseSave = mock.mockHoldNext('event_create');
      }, refused);
      await modal.root.locator('[data-submit]').click();
      await modal.root.locator('[data-submit]', { hasText: '保存中…' }).waitFor();
      await startClosing();
      assert.equal(await closingAnswer(), 'pending', what);
      assert.equal(await question.count(), 0, `${what}: no question while the save is on its way`);
      await page.evaluate(() => window.releaseSave());
      if (refused) {
        await question.waitFor();
        assert.equal(await modal.error().textContent(), '磁盘已满');
        assert.equal(await modal.field('title').inputValue(), '与委托人核对证据');
        await modal.root.locator('[data-discard-keep]').click();
        await page.waitForFunction(() => window.closing !== 'pending');
        assert.equal(await closingAnswer(), false, 'the window stays on 继续编辑');
        assert.equal(await stored(), 0);
        await modal.root.locator('.modal-footer [data-modal-close]').click();
        await modal.closed();
      } else {
        await page.waitForFunction(() => window.closing !== 'pending');
        assert.equal(await closingAnswer(), true, what);
        await modal.closed();
        assert.equal(await stored(), 1);
      }
    }
  });
});

/** Every date field of every dialog, as [dialog entry, date field]. */
const DATE_FIELDS = DIALOGS.flatMap((entry) => (entry.dates ?? []).map((date) => [entry, date]));

describe('dates', () => {
  test('every form refuses a year before 1900 or after 9999 with the field named, and sends nothing', async (t) => {
    const app = await openOnCase(t);
    const modal = dialog(app);
    for (const [{ name, open }, date] of DATE_FIELDS) {
      await open(app);
      await clearCommands(app);
      if (date.before) await date.before(modal);
      await modal.field(date.name).fill(date.value);
      await modal.root.locator('[data-submit]').click();
      await modal.error().waitFor();
      assert.equal(await modal.error().textContent(), `${date.label}须在 1900 年至 9999 年之间`, `${name}, ${date.name}`);
      assert.equal(await modal.root.locator('[data-submit]').isEnabled(), true, name);
      if (name === 'the quick record') await app.screenshot('forms-year-refused');
      assert.deepEqual(await commandNames(app), [], `${name}, ${date.name} sends nothing`);
      await modal.root.locator('.modal-footer [data-modal-close]').click();
      await modal.closed();
    }
  });

  test('every form refuses a date field left half typed with the field named, and sends nothing', async (t) => {
    const app = await openOnCase(t);
    const { page } = app;
    const modal = dialog(app);
    for (const [{ name, open }, date] of DATE_FIELDS) {
      const where = `${name}, ${date.name}`;
      await open(app);
      await clearCommands(app);
      if (date.before) await date.before(modal);
      // A whole value, then one part of it cleared from the keyboard: the
      // field still shows the other parts, and reads as no value at all.
      const field = modal.field(date.name);
      await field.fill(date.whole);
      await field.focus();
      await page.keyboard.press('Backspace');
      assert.deepEqual(await field.evaluate((input) => [input.value, input.validity.badInput]), ['', true], where);

      await modal.root.locator('[data-submit]').click();
      await modal.error().waitFor();
      assert.equal(await modal.error().textContent(), date.unreadable, where);
      assert.equal(await modal.root.locator('[data-submit]').isEnabled(), true, where);
      if (name === 'the case master data') await app.screenshot('forms-date-half-typed');
      assert.deepEqual(await commandNames(app), [], `${where} sends nothing`);
      await modal.root.locator('.modal-footer [data-modal-close]').click();
      await modal.closed();
    }
    // The case keeps its stored date.
    assert.equal(await app.run(([{ mock }]) => mock.mockStore.cases.find((row) => row.id === 'case-1').commissionedOn), '2026-09-01');
  });
});
