// The case document's tabs and the inspector in a real browser on the mock
// backend: what each tab shows of the case and its lists, the limits of the
// overview, the task rows of every state with their actions (a candidate
// confirmed from the tasks tab among them), the material actions the tabs
// raise, and the inspector's two tabs.
//
// The material and task actions belong to the material library and the
// schedule; these tests check the commands the ledger's buttons lead to and
// the lists read again afterwards, which hold for the placeholder handlers
// and the real views alike.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { CASE_ONE, CASE_TWO, browserSuite } from './harness.mjs';
import {
  argsOf,
  clearCommands,
  commandNames,
  dialog,
  eventually,
  openCase,
  openRecorded,
  showTab,
  waitForToast,
} from './cases-support.mjs';

const suite = browserSuite('cases-tabs');


/** Adds to the first case an AI candidate due tomorrow and a cancelled task. */
function seedCandidateAndCancelled([{ mock }]) {
  const { tasks } = mock.mockStore;
  const base = tasks.find((task) => task.id === 'task-2');
  tasks.push(
    { ...base, id: 'task-c', kind: 'deadline', title: '确认举证期限', status: 'candidate', source: 'ai_candidate', basis: '会谈纪要', assignee: '' },
    { ...base, id: 'task-x', title: '预约调解', status: 'cancelled', dueAt: new Date(Date.now() + 10 * 86_400_000).toISOString() },
  );
}

/** Each task row of the given container as [classes, marker, label text, due text and tone, action labels]. */
const taskRows = (locator) =>
  locator.locator('.zk-task').evaluateAll((rows) =>
    rows.map((row) => {
      const box = row.querySelector('input[type="checkbox"]');
      const marker = box ? `box${box.checked ? ' checked' : ''}${box.disabled ? ' disabled' : ''}` : row.querySelector('.tag').textContent;
      const due = row.querySelector('.task-due');
      return [
        row.className,
        marker,
        row.querySelector('.task-label').innerText,
        due ? `${due.textContent} ${due.className}` : null,
        [...row.querySelectorAll('.row-actions button')].map((button) => button.textContent),
      ];
    }),
  );

describe('overview', () => {
  test('heading, properties and sections; at most six events and five open tasks', async (t) => {
    const app = await openRecorded(suite, t, {
      beforeBoot: (opened) =>
        opened.run(([{ mock }]) => {
          const { events, tasks } = mock.mockStore;
          const event = events.find((item) => item.id === 'event-4');
          const task = tasks.find((item) => item.id === 'task-4');
          for (let index = 1; index <= 6; index += 1) {
            events.push({ ...event, id: `event-2${index}`, title: `往来函件 ${index}`, summary: '', occurredAt: new Date(Date.now() - (index + 6) * 3_600_000).toISOString() });
            tasks.push({ ...task, id: `task-2${index}`, title: `补充证据 ${index}`, basis: '', dueAt: new Date(Date.now() + (5 + index) * 86_400_000).toISOString() });
          }
        }),
    });
    const { page } = app;
    await openCase(app, CASE_TWO);
    assert.equal(await page.locator('.zk-document-kicker').textContent(), '案卷 / （2026）青01民初652号');
    assert.equal(await page.locator('.case-meta').textContent(), '远山科技有限公司 · 被告代理人\u3000|\u3000青禾市中级人民法院\u3000|\u3000立案');
    assert.deepEqual(await page.locator('.case-heading-actions button').allTextContents(), ['编辑主档', '归档案卷']);
    assert.deepEqual(await page.locator('.case-document .section-heading-row h3').allTextContents(), [
      '案件信息', '案情摘要', '当事人与联系人', '近期办案流水', '未完成待办与期限', '律师工作记录',
    ]);
    assert.deepEqual(await page.locator('.case-properties .zk-property').allInnerTexts(), [
      '委托人\n远山科技有限公司', '对方当事人\n北辰创业投资合伙企业', '案由\n股权转让纠纷', '案件阶段\n立案',
      '在案身份\n被告代理人', '承办律师\n苏言川', '委托日期\n2026-10-10', '标的额\n¥ 1,200,000.00',
    ]);

    const recent = page.locator('.zk-recent-table tbody tr');
    assert.equal(await recent.count(), 6);
    assert.deepEqual(await recent.first().evaluate((row) => [...row.cells].map((cell) => cell.innerText)), [
      '2026-03-02 03:30', '文书 · 完成答辩状初稿\n围绕付款条件未成就展开答辩，待委托人确认事实部分。', '手工记录 · 补记',
    ]);
    const overviewTasks = await taskRows(page.locator('.case-document'));
    assert.equal(overviewTasks.length, 5);
    assert.deepEqual(overviewTasks[0], ['zk-task', 'box', '提交答辩状\n2026-03-07 09:30 · 期限 · 苏言川 · 依据：应诉通知书载明的答辩期', '5 天后 task-due muted', []]);
    assert.equal(await page.locator('.record-item').count(), 0);
    await app.screenshot('cases-overview');

    await showTab(app, '待办期限');
    assert.equal(await page.locator('.task-group-title').first().textContent(), '未完成7');
    await showTab(app, '案卷概览');
    await page.locator('.section-heading-row', { hasText: '近期办案流水' }).getByRole('button', { name: '查看全部' }).click();
    await page.locator('.zk-document-tab.active', { hasText: '办案流水' }).waitFor();
    assert.equal(await page.locator('.zk-event-table tbody tr').count(), 7);
  });
});

describe('events and materials tabs', () => {
  test('events show times, sources and their materials; a chip opens the material', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    await openCase(app, CASE_ONE);
    await showTab(app, '办案流水');
    assert.deepEqual(await page.locator('.zk-event-table thead th').allTextContents(), ['发生时间', '事项', '参与人', '来源', '操作']);
    const rows = await page.locator('.zk-event-table tbody tr').evaluateAll((list) =>
      list.map((row) => [...row.cells].map((cell) => cell.innerText)),
    );
    assert.deepEqual(rows, [
      ['2026-03-02 07:30\n录入 2026-03-02 08:30', '电话 · 与委托人电话核对借条原件与转账记录\n委托人确认借条原件在手，另有三笔银行转账可对应借款。', '王晓明、苏言川', '手工记录 · 补记', '编辑'],
      ['2026-03-01 09:30\n录入 2026-03-01 09:30', '材料收发 · 收到委托人提交的借条扫描件与微信记录\n扫描件清晰，微信记录需补充对方账号信息截图。\n微信聊天记录导出.txt\n借条扫描件.pdf', '王晓明', '材料归档', '编辑'],
      ['2026-02-27 09:30\n录入 2026-02-27 09:30', '会谈 · 与委托人会谈梳理借款经过\n梳理借款时间线，确定以借条与转账记录为主要证据。', '王晓明、周敏、苏言川', '手工记录', '编辑'],
    ]);
    // A source text wraps between its labels only, whatever the column's width.
    const labelLines = () =>
      page.locator('.zk-event-table tbody td:nth-child(4)').evaluateAll((cells) =>
        cells.map((cell) => [...cell.querySelectorAll('.source-label')].map((label) => [label.textContent, label.getClientRects().length])),
      );
    const whole = [[['手工记录', 1], ['· 补记', 1]], [['材料归档', 1]], [['手工记录', 1]]];
    assert.deepEqual(await labelLines(), whole);
    await page.addStyleTag({ content: '.zk-event-table th:nth-child(4) { width: 60px; }' });
    assert.deepEqual(await labelLines(), whole, 'in a column narrower than the labels');
    await app.screenshot('cases-tabs-source-labels');

    await clearCommands(app);
    await page.locator('.material-chip', { hasText: '借条扫描件.pdf' }).click();
    await waitForToast(app, '已打开原件：借条扫描件.pdf');
    assert.deepEqual(await argsOf(app, 'material_open'), [{ materialId: 'material-2' }]);
  });

  test('materials show source, event, size and status, with reveal, relocate and the check', async (t) => {
    const app = await openRecorded(suite, t, {
      beforeBoot: (opened) =>
        opened.run(([{ mock }]) => {
          const { materials } = mock.mockStore;
          Object.assign(materials.find((item) => item.id === 'material-2'), { status: 'missing', eventId: null, category: '' });
        }),
    });
    const { page } = app;
    await openCase(app, CASE_ONE);
    await showTab(app, '材料索引');
    assert.deepEqual(await page.locator('.zk-material-table thead th').allTextContents(), ['材料名称', '类别', '大小', '归档时间', '状态', '操作']);
    const rows = await page.locator('.zk-material-table tbody tr').evaluateAll((list) =>
      list.map((row) => [...row.cells].map((cell) => cell.innerText).concat(row.querySelector('.tag').className)),
    );
    assert.deepEqual(rows, [
      ['微信聊天记录导出.txt\n聊天导出 · 收到委托人提交的借条扫描件与微信记录', '微信材料', '18.0 KB', '2026-03-01 09:30', '已归档', '定位', 'tag tag-brand'],
      ['借条扫描件.pdf\n本地文件 · 未关联事件', '其他', '1.0 MB', '2026-03-01 09:30', '原件缺失', '定位\n重新定位', 'tag tag-danger'],
    ]);
    await app.screenshot('cases-materials-tab');

    await clearCommands(app);
    await page.locator('[data-action="material:reveal"][data-material-id="material-1"]').click();
    await waitForToast(app, '已在系统文件管理器中定位原件');
    await page.locator('.zk-file-link', { hasText: '微信聊天记录导出.txt' }).click();
    await waitForToast(app, '已打开原件：微信聊天记录导出.txt');
    assert.deepEqual(await commandNames(app), ['material_reveal', 'material_open']);
    assert.deepEqual(await argsOf(app, 'material_reveal'), [{ materialId: 'material-1' }]);

    await clearCommands(app);
    await page.locator('.case-document [data-action="material:check"]').click();
    await waitForToast(app, '检查完成：发现 2 份材料原件缺失，可逐条重新定位');
    assert.equal((await commandNames(app))[0], 'material_check');
  });
});

describe('tasks tab', () => {
  test('groups by state; each state offers its own actions; a candidate is confirmed from here', async (t) => {
    const app = await openRecorded(suite, t, { beforeBoot: (opened) => opened.run(seedCandidateAndCancelled) });
    const { page } = app;
    await openCase(app, CASE_ONE);
    await showTab(app, '待办期限');
    assert.deepEqual(await page.locator('.task-group-title').allTextContents(), ['未完成2', '待确认候选1', '已完成1', '已取消1']);
    assert.deepEqual(await taskRows(page.locator('.case-document')), [
      ['zk-task', 'box', '请委托人补充银行流水\n2026-03-03 09:30 · 待办 · 苏言川', '明天 task-due warning', ['取消', '编辑']],
      ['zk-task', 'box', '庭前证据交换\n2026-03-05 09:30 · 开庭 · 苏言川 · 依据：证据交换通知书', '3 天后 task-due warning', ['取消', '编辑']],
      ['zk-task candidate', '候选', '确认举证期限\n2026-03-03 09:30 · 期限 · 依据：会谈纪要 · AI 候选', '明天 task-due warning', ['确认', '编辑']],
      // A done task is not overdue: it shows its due date, muted.
      ['zk-task done', 'box checked', '整理借条原件照片\n2026-02-28 09:30 · 待办 · 苏言川', '2026-02-28 task-due muted', ['编辑']],
      ['zk-task', 'box disabled', '预约调解\n2026-03-12 09:30 · 待办 · 苏言川', '10 天后 task-due muted', ['编辑']],
    ]);
    assert.equal(await page.locator('.case-document [data-action="task:new"]').getAttribute('data-case-id'), 'case-1');
    await app.screenshot('cases-tasks-tab');

    await clearCommands(app);
    await page.locator('[data-action="task:confirm"][data-task-id="task-c"]').click();
    await waitForToast(app, '候选事项已确认，进入正式提醒');
    const sent = await commandNames(app);
    assert.equal(sent[0], 'task_confirm');
    assert.deepEqual(await argsOf(app, 'task_confirm'), [{ taskId: 'task-c' }]);
    assert.ok(sent.indexOf('task_list') > 0 && sent.includes('case_get') && sent.includes('case_list'), sent.join(' '));
    assert.deepEqual(await page.locator('.task-group-title').allTextContents(), ['未完成3', '已完成1', '已取消1']);

    // Ticking an open task through its label completes it.
    await clearCommands(app);
    await page.locator('label[for="task-task-2"]').click();
    await waitForToast(app, '待办已完成');
    assert.deepEqual(await argsOf(app, 'task_set_status'), [{ taskId: 'task-2', status: 'done' }]);
    assert.deepEqual(await page.locator('.task-group-title').allTextContents(), ['未完成2', '已完成2', '已取消1']);

    // A cancelled task's box does nothing.
    await clearCommands(app);
    await page.locator('#task-task-x').dispatchEvent('click');
    assert.deepEqual(await commandNames(app), []);

    await page.locator('[data-action="task:cancel"][data-task-id="task-1"]').click();
    assert.equal(await dialog(app).title(), '取消事项');
    await dialog(app).root.locator('.btn-danger').click();
    await waitForToast(app, '事项已取消');
    assert.deepEqual(await argsOf(app, 'task_set_status'), [{ taskId: 'task-1', status: 'cancelled' }]);
    assert.deepEqual(await page.locator('.task-group-title').allTextContents(), ['未完成1', '已完成2', '已取消2']);

    await page.locator('[data-action="task:edit"][data-task-id="task-x"]').click();
    assert.equal(await dialog(app).title(), '编辑待办或期限');
    await page.keyboard.press('Escape');
    await page.locator('.case-document [data-action="task:new"]').click();
    assert.equal(await dialog(app).title(), '新建待办或期限');
  });
});

describe('inspector', () => {
  test('shows the case figures as read, the open deadlines without candidates, and the open tasks with them', async (t) => {
    const app = await openRecorded(suite, t, { beforeBoot: (opened) => opened.run(seedCandidateAndCancelled) });
    const { page } = app;
    await app.command('案件面板').click();
    assert.equal(await page.locator('.zk-inspector').innerText(), '未选择案卷。');

    await openCase(app, CASE_ONE);
    assert.equal(await page.locator('.zk-inspector').count(), 0, 'selecting a case closes the inspector');
    await app.command('案件面板').click();
    await page.locator('.zk-inspector-tab').first().waitFor(); // drawn by the next frame's repaint
    assert.deepEqual(await page.locator('.zk-inspector-tab').allTextContents(), ['案件属性', '期限与待办']);
    assert.equal(await page.locator('.zk-inspector-tab.active').textContent(), '案件属性');
    assert.deepEqual(await page.locator('.zk-inspector-heading').allTextContents(), ['案件信息', '最近期限']);
    assert.deepEqual(await page.locator('.zk-inspector .zk-property').allInnerTexts(), [
      '案号\n（2026）青0102民初1187号', '案由\n民间借贷纠纷', '阶段\n庭前准备', '委托人\n王晓明', '身份\n原告代理人',
      '机构\n青禾市东城区人民法院', '标的额\n¥ 450,000.00', '流水\n3 条', '材料\n2 份',
    ]);
    const deadlines = await page.locator('.zk-deadline').evaluateAll((rows) =>
      rows.map((row) => [row.querySelector('.zk-deadline-title').innerText, row.querySelector('.tag').className, row.querySelector('small').textContent]),
    );
    assert.deepEqual(deadlines, [
      ['请委托人补充银行流水\n明天', 'tag tag-warning', '2026-03-03 09:30 · 苏言川'],
      ['庭前证据交换\n3 天后', 'tag tag-warning', '2026-03-05 09:30 · 苏言川'],
    ]);
    assert.equal(await page.locator('.zk-inspector .zk-note').textContent(), '基础台账完全离线；AI 会谈整理尚未接入，不影响当前记录与导出。');
    await app.screenshot('cases-inspector-properties');

    // The figures are the backend's: a material found missing leaves the count.
    await app.seed(([{ mock }]) => {
      mock.mockStore.materials.find((item) => item.id === 'material-1').status = 'missing';
    });
    assert.ok((await page.locator('.zk-inspector .zk-property').allInnerTexts()).includes('材料\n1 份'));

    await page.locator('.zk-inspector-tab', { hasText: '期限与待办' }).click();
    await page.locator('.zk-inspector-tab.active', { hasText: '期限与待办' }).waitFor();
    assert.deepEqual(await taskRows(page.locator('.zk-inspector')), [
      ['zk-task', 'box', '请委托人补充银行流水\n2026-03-03 09:30 · 待办', null, []],
      ['zk-task candidate', '候选', '确认举证期限\n2026-03-03 09:30 · 期限', null, []],
      ['zk-task', 'box', '庭前证据交换\n2026-03-05 09:30 · 开庭', null, []],
    ]);
    await app.screenshot('cases-inspector-tasks');
    await clearCommands(app);
    await page.locator('#inspector-task-task-1').click();
    await waitForToast(app, '待办已完成');
    assert.deepEqual(await argsOf(app, 'task_set_status'), [{ taskId: 'task-1', status: 'done' }]);
    await eventually(async () => assert.equal(await page.locator('.zk-inspector .zk-task').count(), 2));

    await page.locator('.zk-inspector-tab', { hasText: '案件属性' }).click();
    await page.locator('.zk-inspector [aria-label="编辑案件"]').click();
    assert.equal(await dialog(app).title(), '编辑案件主档');
  });
});
