// The schedule in a real browser on the mock backend, in a zone whose date
// lags Shanghai's: the month grid across a year end and a crowded day, the
// status filter that never queries, the agenda, the task dialog (new from a
// day, edit, checks and failures), cancelling, ticking and confirming, and
// the jump to a task's case with the way back.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { CASE_ONE, CASE_TWO, browserSuite, clickProbe, eventually, toastTexts } from './harness.mjs';

const suite = browserSuite('schedule');

const DEADLINE_HINT = '期限按截止时间进入日程，请核对依据与来源事件。';

const toasts = (app) => toastTexts(app);
const cell = (app, date) => app.page.locator(`.calendar-cell[data-date="${date}"]`);
const chipTexts = (app, date) => cell(app, date).locator('.calendar-event').allTextContents();
const dayTitles = (app) => app.page.locator('.schedule-day-list .schedule-task-title').allTextContents();
const dayHead = (app) => app.page.locator('.schedule-day-head').evaluate((head) => [...head.children].map((part) => part.textContent));
const monthLabel = (app) => app.page.locator('.schedule-month-label').textContent();
const formError = (app) => app.page.locator('.schedule-task-form [data-form-error]');
const scheduleState = (app) =>
  app.run(([{ store }]) => {
    const { year, month, mode, selectedDate, caseId, status } = store.state.schedule;
    return { year, month, mode, selectedDate, caseId, status };
  });

async function openSchedule(app) {
  await app.page.locator('.zk-module', { hasText: '日程与期限' }).click();
  await app.page.waitForSelector('.schedule-view');
}

/**
 * Replaces the mock's tasks with `rows` (id, caseId, kind, title, dueAt and
 * optionally status and source), all created a week before `now`.
 */
function seedTasks(app, rows) {
  return app.run(([{ mock }, list]) => {
    const tasks = mock.mockStore.tasks;
    tasks.length = 0;
    for (const row of list) {
      const createdAt = new Date(Date.now() - 7 * 86_400_000).toISOString();
      tasks.push({
        reminderAt: null, assignee: '', note: '', basis: '', status: 'open', source: 'manual', sourceEventId: null,
        createdAt, updatedAt: createdAt, completedAt: null, ...row,
      });
    }
  }, rows);
}

describe('month calendar', () => {
  const YEAR_END = [
    { id: 'nov-last', caseId: 'case-1', kind: 'todo', title: '十一月最后一刻', dueAt: '2026-11-30T15:59:00.000Z' },
    { id: 'dec-first', caseId: 'case-1', kind: 'todo', title: '月初核对账目', dueAt: '2026-11-30T16:00:00.000Z' },
    { id: 'dec31-a', caseId: 'case-1', kind: 'hearing', title: '年末庭审', dueAt: '2026-12-31T06:00:00.000Z', assignee: '苏言川', basis: '开庭传票' },
    { id: 'dec31-b', caseId: 'case-2', kind: 'todo', title: '零点后提交材料', dueAt: '2026-12-30T16:30:00.000Z' },
    { id: 'dec31-c', caseId: 'case-1', kind: 'deadline', title: '上诉期届满', dueAt: '2026-12-31T15:59:00.000Z' },
    { id: 'dec31-d', caseId: 'case-2', kind: 'appointment', title: '与委托人见面', dueAt: '2026-12-31T01:00:00.000Z', status: 'done' },
    { id: 'dec31-e', caseId: 'case-1', kind: 'todo', title: '整理年度卷宗', dueAt: '2026-12-31T10:30:00.000Z', status: 'cancelled' },
    { id: 'dec-candidate', caseId: 'case-1', kind: 'deadline', title: '候选期限', dueAt: '2026-12-20T02:00:00.000Z', status: 'candidate', source: 'ai_candidate' },
    { id: 'jan-first', caseId: 'case-1', kind: 'todo', title: '新年第一项', dueAt: '2026-12-31T16:00:00.000Z' },
    { id: 'jan-4', caseId: 'case-2', kind: 'deadline', title: '举证期限', dueAt: '2027-01-04T02:00:00.000Z' },
  ];

  test('across a year end, with a day of five tasks, grey days and the status filter', async (t) => {
    const app = await suite.open(t, {
      now: '2026-12-15T02:00:00.000Z',
      beforeBoot: (opened) => seedTasks(opened, YEAR_END),
    });
    const { page } = app;
    await openSchedule(app);

    assert.equal(await monthLabel(app), '2026年12月');
    assert.equal(await page.locator('.schedule-title').textContent(), '2026年12月');
    assert.equal(await page.locator('.schedule-head-count').textContent(), '本月 6 项');
    assert.deepEqual(await page.locator('.schedule-legend > span').allTextContents(), ['待办', '期限', '开庭', '日程']);
    assert.deepEqual(await page.locator('.schedule-legend .legend-dot').evaluateAll((dots) => dots.map((dot) => dot.className)), [
      'legend-dot', 'legend-dot warning', 'legend-dot danger', 'legend-dot blue',
    ]);
    assert.equal(await page.locator('.schedule-count').textContent(), '共 6 项 · 未完成 4');
    assert.deepEqual(await page.locator('.schedule-weekdays .calendar-weekday').allTextContents(), ['一', '二', '三', '四', '五', '六', '日']);
    const cells = await page.locator('.schedule-grid .calendar-cell').evaluateAll((items) => items.map((item) => item.dataset.date));
    assert.equal(cells.length, 42);
    assert.deepEqual([cells[0], cells[41]], ['2026-11-30', '2027-01-10']);
    assert.equal(await cell(app, '2026-11-30').getAttribute('class'), 'calendar-cell outside');
    assert.equal(await cell(app, '2026-12-15').getAttribute('class'), 'calendar-cell today selected');

    // Days are +08:00 days: the month's query holds 00:00 on the 1st and 23:59 on the 31st, nothing outside.
    assert.deepEqual(await chipTexts(app, '2026-11-30'), []);
    assert.equal(await cell(app, '2026-11-30').getAttribute('aria-label'), '2026-11-30 周一，无事项');
    assert.deepEqual(await chipTexts(app, '2026-12-01'), ['00:00月初核对账目']);
    assert.deepEqual(await chipTexts(app, '2026-12-20'), [], 'a candidate is never shown');
    assert.deepEqual(await chipTexts(app, '2027-01-01'), []);

    // Five tasks on one day: three chips in due order and the rest counted.
    const crowded = cell(app, '2026-12-31');
    assert.deepEqual(await chipTexts(app, '2026-12-31'), ['00:30零点后提交材料', '09:00与委托人见面', '14:00年末庭审']);
    assert.deepEqual(await crowded.locator('.calendar-event').evaluateAll((chips) => chips.map((chip) => chip.className)), [
      'calendar-event',
      'calendar-event blue done',
      'calendar-event danger',
    ]);
    assert.equal(await crowded.locator('.calendar-event').nth(2).getAttribute('title'), '2026-12-31 14:00 开庭：年末庭审 · 负责人 苏言川 · 依据 开庭传票');
    assert.equal(await crowded.locator('.calendar-more').textContent(), '还有 2 项');
    assert.equal(await crowded.getAttribute('aria-label'), '2026-12-31 周四，共 5 项事项');

    await crowded.locator('.calendar-number').click();
    await page.waitForSelector('.calendar-cell.selected[data-date="2026-12-31"]');
    assert.deepEqual(await dayHead(app), ['12月31日', '周四', '5 项 · 未完成 3']);
    assert.deepEqual(await dayTitles(app), ['零点后提交材料', '与委托人见面', '年末庭审', '整理年度卷宗', '上诉期届满']);
    await app.screenshot('schedule-year-end-crowded-day');

    // A chip opens its task and leaves the selected day alone.
    await crowded.locator('.calendar-event', { hasText: '年末庭审' }).click();
    await page.waitForSelector('.schedule-task-form');
    assert.equal(await page.locator('.modal-title').textContent(), '编辑待办或期限');
    await page.keyboard.press('Escape');
    assert.equal((await scheduleState(app)).selectedDate, '2026-12-31');

    // The status filter filters the month in the page; it never queries again.
    await app.run(([{ mock }]) => {
      mock.mockStore.tasks.push({ ...mock.mockStore.tasks.find((task) => task.id === 'dec31-e'), id: 'late-arrival', dueAt: '2026-12-10T02:00:00.000Z' });
    });
    await page.locator('#schedule-status-filter').selectOption('cancelled');
    await eventually(async () => assert.equal(await page.locator('.schedule-count').textContent(), '共 1 项 · 未完成 0'));
    assert.deepEqual(await page.locator('.schedule-grid .calendar-event').allTextContents(), ['18:30整理年度卷宗']);
    assert.equal(await page.locator('.schedule-head-count').textContent(), '本月 1 项');
    assert.deepEqual(await dayHead(app), ['12月31日', '周四', '1 项']);
    assert.deepEqual(await dayTitles(app), ['整理年度卷宗']);
    assert.equal(await page.locator('.schedule-task.cancelled input').isDisabled(), true);
    await page.locator('#schedule-status-filter').selectOption('');

    // Next month: January of the next year; today is elsewhere, so the 1st is selected.
    await page.locator('[data-action="schedule:next"]').click();
    await eventually(async () => assert.equal(await monthLabel(app), '2027年1月'));
    assert.equal((await scheduleState(app)).selectedDate, '2027-01-01');
    assert.equal(await page.locator('.schedule-grid .calendar-cell').first().getAttribute('data-date'), '2026-12-28');
    assert.deepEqual(await chipTexts(app, '2027-01-01'), ['00:00新年第一项']);
    assert.deepEqual(await chipTexts(app, '2026-12-31'), [], 'December\'s tasks are not January\'s');
    assert.deepEqual(await chipTexts(app, '2027-01-04'), ['10:00举证期限']);
    assert.equal(await page.locator('.schedule-grid .calendar-cell.today').count(), 0);

    // Back into the current month selects today; a grey day moves to its month.
    await page.locator('[data-action="schedule:prev"]').click();
    await eventually(async () => assert.equal(await monthLabel(app), '2026年12月'));
    assert.equal((await scheduleState(app)).selectedDate, '2026-12-15');
    await cell(app, '2027-01-02').click();
    await eventually(async () => assert.equal(await monthLabel(app), '2027年1月'));
    assert.equal(await cell(app, '2027-01-02').getAttribute('class'), 'calendar-cell selected');
    await page.locator('[data-action="schedule:today"]').click();
    await eventually(async () => assert.equal(await monthLabel(app), '2026年12月'));
    assert.equal((await scheduleState(app)).selectedDate, '2026-12-15');

    // A failed query keeps the month that is shown.
    await app.run(([{ mock }]) => mock.mockFailNext('task_list', { code: 'db', message: '数据库操作失败：database is locked' }));
    app.expectConsoleError(/database is locked/);
    await page.locator('[data-action="schedule:next"]').click();
    await page.waitForSelector('.status-error');
    assert.equal(await page.locator('.status-text').textContent(), '数据库操作失败：database is locked');
    assert.equal(await monthLabel(app), '2026年12月');
    assert.deepEqual(await scheduleState(app), { year: 2026, month: 12, mode: 'month', selectedDate: '2026-12-15', caseId: '', status: '' });
  });

  test('the agenda lists the filtered month by due time, or invites a new task', async (t) => {
    const app = await suite.open(t, {
      now: '2026-12-15T02:00:00.000Z',
      beforeBoot: (opened) => seedTasks(opened, YEAR_END),
    });
    const { page } = app;
    await openSchedule(app);
    await page.locator('.schedule-mode-switch button', { hasText: '议程' }).click();
    await page.waitForSelector('.schedule-agenda-table');
    assert.equal(await page.locator('.schedule-mode-switch button.active').textContent(), '议程');
    assert.equal(await page.locator('.schedule-head-count').textContent(), '整月议程 · 共 6 项 · 未完成 4');
    const rows = await page.locator('.schedule-agenda-table tbody tr').evaluateAll((items) =>
      items.map((row) => [row.className, ...[...row.cells].slice(0, 5).map((item) => item.innerText.replace(/\n/g, ' / '))]),
    );
    assert.deepEqual(rows, [
      ['', '2026-12-01 / 00:00 · 已逾期', '月初核对账目', '待办', CASE_ONE, '未完成'],
      ['', '2026-12-31 / 00:30 · 16 天后', '零点后提交材料', '待办', CASE_TWO, '未完成'],
      ['is-done', '2026-12-31 / 09:00 · 16 天后', '与委托人见面', '日程', CASE_TWO, '已完成'],
      ['', '2026-12-31 / 14:00 · 16 天后', '年末庭审 / 负责人 苏言川 · 依据 开庭传票', '开庭', CASE_ONE, '未完成'],
      ['is-cancelled', '2026-12-31 / 18:30 · 16 天后', '整理年度卷宗', '待办', CASE_ONE, '已取消'],
      ['', '2026-12-31 / 23:59 · 16 天后', '上诉期届满', '期限', CASE_ONE, '未完成'],
    ]);
    const actions = await page.locator('.schedule-agenda-actions').evaluateAll((items) =>
      items.map((item) => [item.querySelector('input').id, item.querySelector('input').checked, item.querySelector('input').disabled, [...item.querySelectorAll('button')].map((button) => button.textContent)]),
    );
    assert.deepEqual(actions[2], ['schedule-agenda-task-dec31-d', true, false, ['编辑']]);
    assert.deepEqual(actions[4], ['schedule-agenda-task-dec31-e', false, true, ['编辑']]);
    assert.deepEqual(actions[5], ['schedule-agenda-task-dec31-c', false, false, ['取消', '编辑']]);
    await app.screenshot('schedule-agenda');

    await page.locator('#schedule-status-filter').selectOption('done');
    await page.locator('[data-action="schedule:next"]').click();
    await page.waitForSelector('.schedule-view .empty-state');
    const empty = await page.locator('.schedule-view .empty-state').evaluate((box) => ['h3', 'p', 'button'].map((tag) => box.querySelector(tag).textContent));
    assert.deepEqual(empty, ['本月没有符合条件的事项', '调整案件或状态筛选，或直接新建一条待办。', '新建待办或期限']);
    await page.locator('.schedule-view .empty-state button').click();
    assert.equal(await page.locator('.modal-title').textContent(), '新建待办或期限');
    assert.equal(await page.locator('input[name="dueAt"]').inputValue(), '2027-01-01T09:00');
  });

  test('a done or cancelled task past its due date is not overdue: it shows the date, muted', async (t) => {
    const app = await suite.open(t, {
      now: '2026-12-15T02:00:00.000Z',
      beforeBoot: (opened) =>
        seedTasks(opened, [
          { id: 'late-open', caseId: 'case-1', kind: 'todo', title: '逾期未办', dueAt: '2026-12-01T01:00:00.000Z' },
          { id: 'late-done', caseId: 'case-1', kind: 'todo', title: '按时办结', dueAt: '2026-12-01T02:00:00.000Z', status: 'done' },
          { id: 'late-cancelled', caseId: 'case-2', kind: 'todo', title: '已经取消', dueAt: '2026-12-01T03:00:00.000Z', status: 'cancelled' },
        ]),
    });
    const { page } = app;
    await openSchedule(app);
    await cell(app, '2026-12-01').locator('.calendar-number').click();
    await eventually(async () => assert.deepEqual(await dayTitles(app), ['逾期未办', '按时办结', '已经取消']));
    const dues = await page.locator('.schedule-day-list .schedule-due').evaluateAll((items) => items.map((item) => `${item.textContent} ${item.className}`));
    assert.deepEqual(dues, ['已逾期 schedule-due danger', '2026-12-01 schedule-due', '2026-12-01 schedule-due']);

    await page.locator('.schedule-mode-switch button', { hasText: '议程' }).click();
    await page.waitForSelector('.schedule-agenda-table');
    assert.deepEqual(await page.locator('.schedule-agenda-time small').allTextContents(), ['09:00 · 已逾期', '10:00 · 2026-12-01', '11:00 · 2026-12-01']);
  });

  test('in Los Angeles at 2026-03-01T16:30Z the schedule opens on Monday 2 March', async (t) => {
    const app = await suite.open(t, {
      now: '2026-03-01T16:30:00.000Z',
      beforeBoot: (opened) =>
        seedTasks(opened, [
          { id: 'feb-end', caseId: 'case-1', kind: 'todo', title: '二月底', dueAt: '2026-02-28T15:59:59.999Z' },
          { id: 'march-first', caseId: 'case-1', kind: 'todo', title: '三月第一刻', dueAt: '2026-02-28T16:00:00.000Z' },
          { id: 'early', caseId: 'case-2', kind: 'deadline', title: '凌晨截止', dueAt: '2026-03-01T16:10:00.000Z' },
        ]),
    });
    const { page } = app;
    assert.equal(await page.evaluate(() => new Date().getDate()), 1, 'the machine\'s own date is still 1 March');
    await openSchedule(app);
    assert.deepEqual(await scheduleState(app), { year: 2026, month: 3, mode: 'month', selectedDate: '2026-03-02', caseId: '', status: '' });
    assert.equal(await monthLabel(app), '2026年3月');
    assert.equal(await cell(app, '2026-03-02').getAttribute('class'), 'calendar-cell today selected');
    assert.deepEqual(await chipTexts(app, '2026-03-02'), ['00:10凌晨截止']);
    assert.deepEqual(await chipTexts(app, '2026-03-01'), ['00:00三月第一刻']);
    assert.deepEqual(await chipTexts(app, '2026-02-28'), []);
    assert.deepEqual(await dayHead(app), ['3月2日', '周一', '1 项 · 未完成 1']);
    assert.equal(await page.locator('.schedule-task-meta').textContent(), `2026-03-02 00:10 · 期限 · ${CASE_TWO}`);
    assert.equal(await page.locator('.schedule-due').textContent(), '今天');
    await app.screenshot('schedule-los-angeles');

    await page.locator('.schedule-day-foot button', { hasText: '新建' }).click();
    assert.equal(await page.locator('input[name="dueAt"]').inputValue(), '2026-03-02T09:00');
    await page.keyboard.press('Escape');

    // Outside the schedule a new task proposes the current +08:00 time.
    await page.locator('.zk-module', { hasText: '案件台账' }).click();
    await page.waitForSelector('.zk-case-list');
    await clickProbe(app, '<button type="button" data-action="task:new" data-case-id="case-2">x</button>');
    assert.equal(await page.locator('input[name="dueAt"]').inputValue(), '2026-03-02T00:30');
    assert.equal(await page.locator('select[name="caseId"]').inputValue(), 'case-2');
    assert.equal(await page.locator('.modal-subtitle').textContent(), CASE_TWO);
  });
});

describe('task dialog', () => {
  test('a new task from a selected day: its checks, its source events and what it sends', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: (opened) => opened.run(([{ mock }]) => mock.mockInvoke('case_create', { input: { title: '张三劳动争议案' } })),
    });
    const { page } = app;
    await openSchedule(app);
    await cell(app, '2026-03-06').click();
    await page.waitForSelector('.calendar-cell.selected[data-date="2026-03-06"]');
    assert.equal(await page.locator('.schedule-day-empty').textContent(), '当天没有事项。新建待办');
    await page.locator('.schedule-day-foot button', { hasText: '新建' }).click();
    await page.waitForSelector('.schedule-task-form');

    assert.equal(await page.locator('.modal-title').textContent(), '新建待办或期限');
    assert.equal(await page.locator('.modal-subtitle').count(), 0);
    const caseSelect = page.locator('select[name="caseId"]');
    assert.equal(await caseSelect.inputValue(), '');
    assert.deepEqual(await caseSelect.locator('option').allTextContents(), ['请选择案卷', '张三劳动争议案', CASE_ONE, CASE_TWO]);
    assert.equal(await caseSelect.isEnabled(), true);
    assert.equal(await page.locator('select[name="kind"]').inputValue(), 'todo');
    assert.deepEqual(await page.locator('select[name="kind"] option').allTextContents(), ['待办', '期限', '开庭', '日程']);
    assert.equal(await page.locator('[data-kind-hint]').textContent(), '');
    assert.equal(await page.locator('input[name="dueAt"]').inputValue(), '2026-03-06T09:00');
    const eventSelect = page.locator('select[name="sourceEventId"]');
    assert.deepEqual(await eventSelect.locator('option').allTextContents(), ['请先选择案卷']);
    assert.equal(await eventSelect.isDisabled(), true);

    const submit = page.locator('.modal-footer [data-submit]');
    assert.equal(await submit.textContent(), '创建事项');
    await submit.click();
    assert.equal(await formError(app).textContent(), '请选择案卷');

    // A case without events, then one whose events cannot be read: the dialog stays usable.
    await caseSelect.selectOption('case-101');
    await eventually(async () => assert.equal(await page.locator('[data-source-hint]').textContent(), '该案卷还没有办案事件，可暂不关联。'));
    assert.deepEqual(await eventSelect.locator('option').allTextContents(), ['不关联事件']);
    await app.run(([{ mock }]) => mock.mockFailNext('event_list', { code: 'db', message: '数据库操作失败：database is locked' }));
    await caseSelect.selectOption('case-2');
    await eventually(async () => assert.deepEqual(await eventSelect.locator('option').allTextContents(), ['事件读取失败']));
    assert.equal(await page.locator('[data-source-hint]').textContent(), '数据库操作失败：database is locked');
    assert.equal(await eventSelect.isEnabled(), true);

    await caseSelect.selectOption('case-1');
    await eventually(async () =>
      assert.deepEqual(await eventSelect.locator('option').allTextContents(), [
        '不关联事件',
        '2026-03-02 电话 · 与委托人电话核对借条原件与转账记录',
        '2026-03-01 材料收发 · 收到委托人提交的借条扫描件与微信记录',
        '2026-02-27 会谈 · 与委托人会谈梳理借款经过',
      ]),
    );
    assert.equal(await page.locator('[data-source-hint]').textContent(), '');

    await page.locator('input[name="title"]').fill('  ');
    await submit.click();
    assert.equal(await formError(app).textContent(), '请填写事项标题');
    await page.locator('select[name="kind"]').selectOption('deadline');
    assert.equal(await page.locator('[data-kind-hint]').textContent(), DEADLINE_HINT);
    await page.locator('input[name="title"]').fill(' 提交证据目录 ');
    await page.locator('input[name="dueAt"]').fill('');
    await submit.click();
    assert.equal(await formError(app).textContent(), '请选择正确的截止时间');

    await page.locator('input[name="dueAt"]').fill('2026-03-06T17:30');
    await page.locator('input[name="assignee"]').fill('  周敏 ');
    await page.locator('input[name="basis"]').fill('举证通知书');
    await eventSelect.selectOption('event-2');
    await page.locator('textarea[name="note"]').fill('带原件');
    await app.screenshot('schedule-new-task-dialog');

    // A refusal of the backend stays in the dialog.
    await app.run(([{ mock }]) => mock.mockFailNext('task_create', { code: 'validation', message: '来源事件不属于当前案卷' }));
    await submit.click();
    await eventually(async () => assert.equal(await formError(app).textContent(), '来源事件不属于当前案卷'));
    assert.equal(await submit.textContent(), '创建事项');

    await submit.click();
    await page.waitForSelector('.modal-backdrop', { state: 'detached' });
    await eventually(async () => assert.deepEqual(await toasts(app), ['已新建待办或期限']));
    const created = await app.run(([{ mock }]) => {
      const { id, caseId, kind, title, dueAt, reminderAt, assignee, basis, note, status, source, sourceEventId } = mock.mockStore.tasks.at(-1);
      return { id, caseId, kind, title, dueAt, reminderAt, assignee, basis, note, status, source, sourceEventId };
    });
    assert.deepEqual(created, {
      id: 'task-102', caseId: 'case-1', kind: 'deadline', title: '提交证据目录', dueAt: '2026-03-06T09:30:00.000Z', reminderAt: null,
      assignee: '周敏', basis: '举证通知书', note: '带原件', status: 'open', source: 'manual', sourceEventId: 'event-2',
    });
    assert.deepEqual(await dayTitles(app), ['提交证据目录']);
    assert.equal(await page.locator('.schedule-task-meta').textContent(), `2026-03-06 17:30 · 期限 · 周敏 · 依据：举证通知书 · ${CASE_ONE}`);
    assert.equal(await page.locator('.schedule-task-source').textContent(), '来源：收到委托人提交的借条扫描件与微信记录');
    assert.deepEqual(await chipTexts(app, '2026-03-06'), ['17:30提交证据目录']);
    assert.equal(await page.locator('.zk-module', { hasText: '日程与期限' }).locator('.zk-module-count').textContent(), '4');
  });

  test('editing: the case is fixed, the source event and reminder are kept, an unlisted case is its own option', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await openSchedule(app);
    await cell(app, '2026-03-05').locator('.calendar-event').click();
    await page.waitForSelector('.schedule-task-form');
    assert.equal(await page.locator('.modal-title').textContent(), '编辑待办或期限');
    assert.equal(await page.locator('.modal-subtitle').textContent(), CASE_ONE);
    const caseSelect = page.locator('select[name="caseId"]');
    assert.equal(await caseSelect.inputValue(), 'case-1');
    assert.equal(await caseSelect.isDisabled(), true);
    assert.equal(await page.locator('.schedule-task-form .form-hint').first().textContent(), '事项归属案卷不可更改。');
    assert.equal(await page.locator('select[name="kind"]').inputValue(), 'hearing');
    assert.equal(await page.locator('input[name="title"]').inputValue(), '庭前证据交换');
    assert.equal(await page.locator('input[name="dueAt"]').inputValue(), '2026-03-05T09:30');
    assert.equal(await page.locator('input[name="basis"]').inputValue(), '证据交换通知书');
    await eventually(async () => assert.equal(await page.locator('select[name="sourceEventId"]').inputValue(), 'event-1'));
    assert.equal(await page.locator('.modal-footer [data-submit]').textContent(), '保存修改');

    await page.locator('input[name="title"]').fill('庭前证据交换（改期）');
    await page.locator('input[name="dueAt"]').fill('2026-03-05T14:00');
    await page.locator('.modal-footer [data-submit]').click();
    await eventually(async () => assert.deepEqual(await toasts(app), ['待办或期限已保存']));
    const saved = await app.run(([{ mock }]) => {
      const { title, dueAt, reminderAt, sourceEventId, source, status } = mock.mockStore.tasks.find((task) => task.id === 'task-1');
      return { title, dueAt, reminderAt, sourceEventId, source, status };
    });
    // The dialog has no reminder field; the reminder set elsewhere survives the edit.
    assert.deepEqual(saved, {
      title: '庭前证据交换（改期）', dueAt: '2026-03-05T06:00:00.000Z', reminderAt: '2026-03-04T01:30:00.000Z',
      sourceEventId: 'event-1', source: 'manual', status: 'open',
    });
    assert.deepEqual(await chipTexts(app, '2026-03-05'), ['14:00庭前证据交换（改期）']);

    // A task of a case the list no longer holds (archived while archived cases are hidden).
    await app.seed(async ([{ mock }]) => {
      await mock.mockInvoke('case_archive', { caseId: 'case-2' });
    });
    await cell(app, '2026-03-07').locator('.calendar-event').click();
    await page.waitForSelector('.schedule-task-form');
    assert.equal(await page.locator('.modal-subtitle').count(), 0);
    const options = await caseSelect.locator('option').evaluateAll((items) => items.map((item) => [item.value, item.textContent, item.selected]));
    assert.deepEqual(options, [['', '请选择案卷', false], ['case-1', CASE_ONE, false], ['case-2', CASE_TWO, true]]);
    assert.equal(await caseSelect.isDisabled(), true);
    await app.screenshot('schedule-edit-unlisted-case');
  });
});

describe('status changes', () => {
  test('cancel with confirmation, tick and untick, and confirm a candidate', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: (opened) =>
        opened.run(async ([{ mock }]) => {
          await mock.mockInvoke('task_create', {
            input: { caseId: 'case-1', kind: 'deadline', title: '候选：上诉期', dueAt: '2026-03-09T02:00:00.000Z', source: 'ai_candidate' },
          });
        }),
    });
    const { page } = app;
    await openSchedule(app);
    assert.deepEqual(await chipTexts(app, '2026-03-09'), [], 'the candidate waits for its confirmation');
    await cell(app, '2026-03-03').click();
    await page.waitForSelector('.calendar-cell.selected[data-date="2026-03-03"]');
    const item = page.locator('.schedule-task', { hasText: '请委托人补充银行流水' });
    assert.equal(await item.locator('.schedule-task-links').textContent(), '取消编辑打开案件');

    // Declining the confirmation changes nothing.
    await item.locator('button', { hasText: '取消' }).click();
    assert.equal(await page.locator('.confirm-message').textContent(), '取消「请委托人补充银行流水」后不再计入未完成提醒，记录仍保留在案卷待办中。');
    assert.equal(await page.locator('.modal-title').textContent(), '取消事项');
    await page.locator('.modal-footer .btn-secondary').click();
    await page.waitForTimeout(50);
    assert.equal(await app.run(([{ mock }]) => mock.mockStore.tasks.find((task) => task.id === 'task-2').status), 'open');

    await item.locator('button', { hasText: '取消' }).click();
    await page.locator('.modal-footer .btn-danger', { hasText: '确认取消' }).click();
    await eventually(async () => assert.deepEqual(await toasts(app), ['事项已取消']));
    assert.equal(await item.getAttribute('class'), 'schedule-task cancelled');
    assert.equal(await item.locator('input[type="checkbox"]').isDisabled(), true);
    assert.equal(await item.locator('.tag').textContent(), '已取消');
    assert.equal(await item.locator('.schedule-task-links').textContent(), '编辑打开案件');
    assert.equal(await page.locator('.zk-module', { hasText: '日程与期限' }).locator('.zk-module-count').textContent(), '2');

    // The check box is the shell's toggle; the month is read again.
    await cell(app, '2026-03-05').click();
    const hearing = page.locator('.schedule-task', { hasText: '庭前证据交换' });
    await hearing.locator('input[type="checkbox"]').click();
    await eventually(async () => assert.equal((await toasts(app)).at(-1), '待办已完成'));
    assert.equal(await hearing.getAttribute('class'), 'schedule-task done');
    assert.equal(await hearing.locator('input[type="checkbox"]').isChecked(), true);
    assert.equal(await hearing.locator('.tag').textContent(), '已完成');
    await hearing.locator('.schedule-task-label').click();
    await eventually(async () => assert.equal((await toasts(app)).at(-1), '待办已恢复'));
    assert.equal(await hearing.getAttribute('class'), 'schedule-task');

    // The ledger's "确认" on a candidate: the month and the case are read again.
    await page.locator('.zk-module', { hasText: '案件台账' }).click();
    await page.locator('.zk-case-item', { hasText: '王晓明' }).click();
    await page.waitForSelector('.zk-case-item.active');
    await clickProbe(app, '<button type="button" data-action="task:confirm" data-task-id="task-101">x</button>');
    await eventually(async () => assert.equal((await toasts(app)).at(-1), '候选事项已确认，进入正式提醒'));
    const after = await app.run(([{ store }]) => [
      store.state.caseTasks.find((task) => task.id === 'task-101').status,
      store.state.schedule.tasks.some((task) => task.id === 'task-101'),
    ]);
    assert.deepEqual(after, ['open', true]);
    await openSchedule(app);
    assert.deepEqual(await chipTexts(app, '2026-03-09'), ['10:00候选：上诉期']);
  });
});

describe('opening a task\'s case', () => {
  test('returns to the same month, mode, day and filters', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await openSchedule(app);
    await page.locator('[data-action="schedule:next"]').click();
    await eventually(async () => assert.equal(await monthLabel(app), '2026年4月'));
    await page.locator('[data-action="schedule:prev"]').click();
    await eventually(async () => assert.equal(await monthLabel(app), '2026年3月'));
    await cell(app, '2026-03-05').click();
    await page.locator('#schedule-case-filter').focus();
    await page.locator('#schedule-case-filter').selectOption('case-1');
    await eventually(async () => assert.equal(await page.locator('.schedule-count').textContent(), '共 2 项 · 未完成 2'));
    await page.locator('#schedule-status-filter').selectOption('open');
    await page.locator('.schedule-mode-switch button', { hasText: '议程' }).click();
    await page.waitForSelector('.schedule-agenda-table');
    const snapshot = { year: 2026, month: 3, mode: 'agenda', selectedDate: '2026-03-05', caseId: 'case-1', status: 'open' };
    assert.deepEqual(await scheduleState(app), snapshot);

    await page.locator('.schedule-case-link').first().click();
    await page.waitForSelector('.zk-case-item.active');
    assert.equal(await page.locator('.zk-case-item.active .zk-case-item-title').textContent(), CASE_ONE);
    assert.equal(await page.locator('.zk-module.active .zk-module-label').textContent(), '案件台账');
    assert.equal(await page.locator('.app-context').textContent(), CASE_ONE);
    assert.deepEqual(await app.run(([{ store }]) => store.state.returnContext), { label: '日程', schedule: snapshot });
    await app.screenshot('schedule-opened-case');

    await app.command('返回日程').click();
    await page.waitForSelector('.schedule-agenda-table');
    assert.deepEqual(await scheduleState(app), snapshot);
    assert.equal(await monthLabel(app), '2026年3月');
    assert.equal(await page.locator('#schedule-case-filter').inputValue(), 'case-1');
    assert.equal(await page.locator('#schedule-status-filter').inputValue(), 'open');
    assert.equal(await page.locator('.schedule-agenda-table tbody tr').count(), 2);
    assert.equal(await app.command('返回').count(), 0);
    await page.locator('.schedule-mode-switch button', { hasText: '月历' }).click();
    assert.equal(await cell(app, '2026-03-05').getAttribute('class'), 'calendar-cell selected');
  });
});
