// What the lawyer records into a case, in a real browser on the mock
// backend: the quick record (new and corrected events, the backfill hint,
// "保存并继续记", picked files archived behind the new event and the failure
// of that second step), parties with their masked phone numbers, and work
// records with their versions.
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
  queuePick,
  showTab,
  waitForToast,
} from './cases-support.mjs';

const suite = browserSuite('cases-records');

const BACKFILL_HINT = '该记录将标记为「补记」，同时保留真实录入时间。';
const CASE_DATA_READS = ['case_get', 'event_list', 'material_list', 'task_list', 'work_record_list'];

const firstEventRow = (app) => app.page.locator('.zk-event-table tbody tr').first();
const hint = (app) =>
  app.page.locator('[data-backfill-hint]').evaluate((line) => [line.textContent, line.classList.contains('warning')]);

describe('quick record', () => {
  test('a new event: defaults, the backfill hint, the checks, and "保存并继续记"', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const modal = dialog(app);
    await openCase(app, CASE_ONE);
    await showTab(app, '办案流水');
    await app.command('快速记录').click();

    assert.equal(await modal.title(), '快速记录');
    assert.equal(await modal.subtitle(), CASE_ONE);
    assert.equal(await modal.field('eventType').inputValue(), 'phone');
    assert.deepEqual(
      await modal.field('eventType').locator('option').allTextContents(),
      ['电话', '会谈', '微信沟通', '材料收发', '文书', '开庭', '其他'],
    );
    assert.equal(await modal.field('occurredAt').inputValue(), '2026-03-02T09:30', 'now, at +08:00');
    assert.deepEqual(await hint(app), ['', false]);
    assert.equal(await page.evaluate(() => document.activeElement.name), 'eventType');
    assert.deepEqual(await modal.root.locator('.modal-footer button').allTextContents(), ['关闭', '保存并继续记', '保存到办案流水']);

    // More than 15 minutes before now is backfilled; exactly 15 is not.
    for (const [time, expected] of [
      ['2026-03-02T09:14', [BACKFILL_HINT, true]],
      ['2026-03-02T09:15', ['', false]],
      ['2026-03-01T23:00', [BACKFILL_HINT, true]],
    ]) {
      await modal.field('occurredAt').fill(time);
      assert.deepEqual(await hint(app), expected, time);
    }

    await clearCommands(app);
    await modal.field('occurredAt').fill('');
    await modal.button('保存到办案流水').click();
    assert.equal(await modal.error().textContent(), '实际发生时间格式不正确');
    assert.deepEqual(await commandNames(app), []);
    await modal.field('occurredAt').fill('2026-03-02T09:10');
    await modal.button('保存到办案流水').click();
    await eventually(async () => assert.equal(await modal.error().textContent(), '一句话记录不能为空'));

    await modal.field('eventType').selectOption('meeting');
    await modal.field('title').fill('与委托人确认开庭材料');
    await modal.field('summary').fill('补充银行流水');
    await modal.field('participants').fill('苏言川、王晓明');
    await app.screenshot('cases-quick-record-filled');
    await clearCommands(app);
    await modal.button('保存并继续记').click();
    await waitForToast(app, '已保存到当前案卷的办案流水');

    assert.deepEqual(await argsOf(app, 'event_create'), [
      {
        input: {
          caseId: 'case-1', eventType: 'meeting', title: '与委托人确认开庭材料', summary: '补充银行流水',
          occurredAt: '2026-03-02T01:10:00.000Z', participants: '苏言川、王晓明', source: 'manual',
        },
      },
    ]);
    const sent = await commandNames(app);
    assert.deepEqual(sent.slice(0, 2), ['event_create', 'case_list']);
    assert.deepEqual([...sent.slice(2, 7)].sort(), CASE_DATA_READS);
    assert.equal(sent[7], 'workspace_info');

    // The dialog stays for the next record: type and participants kept, the rest fresh.
    assert.equal(await modal.root.count(), 1);
    const kept = {};
    for (const name of ['eventType', 'occurredAt', 'title', 'summary', 'participants']) kept[name] = await modal.field(name).inputValue();
    assert.deepEqual(kept, { eventType: 'meeting', occurredAt: '2026-03-02T09:30', title: '', summary: '', participants: '苏言川、王晓明' });
    assert.deepEqual(await hint(app), ['', false]);
    assert.equal(await modal.error().isHidden(), true);
    assert.equal(await modal.root.locator('[data-continue-note]').textContent(), '上一条已保存，可继续记下一条。');
    assert.equal(await modal.root.locator('[data-continue-note]').isVisible(), true);
    assert.equal(await page.evaluate(() => document.activeElement.name), 'title');
    assert.match(await firstEventRow(app).innerText(), /会谈 · 与委托人确认开庭材料[\s\S]*手工记录 · 补记/);
    await app.screenshot('cases-quick-record-continue');

    // Enter in a field saves with the primary button, which closes the dialog.
    await modal.field('title').fill('电话确认证据原件');
    await modal.field('title').press('Enter');
    await modal.closed();
    await eventually(async () => assert.equal((await app.toastsShown()).filter((text) => text === '已保存到当前案卷的办案流水').length, 2));
    assert.equal(await app.run(([{ store }]) => store.state.events.length), 5);
    assert.match(await firstEventRow(app).innerText(), /会谈 · 电话确认证据原件/);
  });

  test('a record saved from the overview redraws its recent events; the rest of the overview keeps its nodes', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const modal = dialog(app);
    await openCase(app, CASE_ONE);
    await page.evaluate(() => {
      window.overviewBefore = {
        heading: document.querySelector('.case-document .zk-document-title'),
        properties: document.querySelector('.case-properties'),
        tasks: document.querySelector('.case-document .task-list'),
        recent: document.querySelector('.zk-recent-table'),
      };
    });
    await app.command('快速记录').click();
    await modal.field('title').fill('概览中记下的一条');
    await modal.button('保存到办案流水').click();
    await waitForToast(app, '已保存到当前案卷的办案流水');

    assert.match(await page.locator('.zk-recent-table tbody tr').first().innerText(), /概览中记下的一条/);
    assert.deepEqual(
      await page.evaluate(() => Object.fromEntries(Object.entries(window.overviewBefore).map(([name, node]) => [name, node?.isConnected ?? null]))),
      { heading: true, properties: true, tasks: true, recent: false },
    );
  });

  test('picked files: each path once, removable, archived behind the new event', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const modal = dialog(app);
    const chips = () => modal.root.locator('.attachment-chip .attachment-name').allTextContents();
    await openCase(app, CASE_TWO);
    await app.command('快速记录').click();

    await queuePick(app, ['/home/su/案件材料/借条扫描件.pdf', 'C:\\材料\\转账记录.xlsx']);
    await modal.root.locator('[data-pick-files]').click();
    await eventually(async () => assert.deepEqual(await chips(), ['借条扫描件.pdf', '转账记录.xlsx']));
    assert.equal(await page.evaluate(() => window.__pickOptions.multiple), true);
    await queuePick(app, ['C:\\材料\\转账记录.xlsx', '/home/su/案件材料/微信记录.txt']);
    await modal.root.locator('[data-pick-files]').click();
    await eventually(async () => assert.deepEqual(await chips(), ['借条扫描件.pdf', '转账记录.xlsx', '微信记录.txt']));
    await modal.root.locator('.attachment-chip', { hasText: '借条扫描件.pdf' }).getByRole('button', { name: '移除附件' }).click();
    assert.deepEqual(await chips(), ['转账记录.xlsx', '微信记录.txt']);

    // A failing picker says why and changes nothing; a cancelled one adds nothing.
    await queuePick(app, { code: 'internal', message: '无法打开文件选择窗口' });
    await modal.root.locator('[data-pick-files]').click();
    await waitForToast(app, '无法打开文件选择窗口');
    await queuePick(app, null);
    await modal.root.locator('[data-pick-files]').click();
    assert.deepEqual(await chips(), ['转账记录.xlsx', '微信记录.txt']);
    await app.screenshot('cases-quick-record-files');

    await modal.field('title').fill('收到委托人补充材料');
    await clearCommands(app);
    await modal.button('保存并继续记').click();
    await waitForToast(app, '已保存流水并归档 2 份材料');
    const [created] = await app.run(([{ store }]) => store.state.events.map((event) => event.id));
    assert.deepEqual(await argsOf(app, 'material_archive'), [
      {
        input: {
          caseId: 'case-2', eventId: created, category: '其他', source: 'file', note: '快速记录附件',
          paths: ['C:\\材料\\转账记录.xlsx', '/home/su/案件材料/微信记录.txt'],
        },
      },
    ]);
    assert.deepEqual((await commandNames(app)).slice(0, 3), ['event_create', 'material_archive', 'case_list']);
    assert.deepEqual(await chips(), [], 'the next record starts without files');

    await modal.button('关闭').click();
    await modal.closed();
    await showTab(app, '办案流水');
    assert.deepEqual(await firstEventRow(app).locator('.material-chip').allTextContents(), ['转账记录.xlsx', '微信记录.txt']);
    await showTab(app, '材料索引');
    assert.deepEqual(
      (await page.locator('.zk-material-table .zk-file-link strong').allTextContents()).sort(),
      ['微信记录.txt', '答辩状（初稿）.docx', '转账记录.xlsx'].sort(),
    );
  });

  test('a failed archive after the event keeps the event and says so', async (t) => {
    const app = await openRecorded(suite, t);
    const modal = dialog(app);
    await openCase(app, CASE_TWO);
    await app.command('快速记录').click();
    await queuePick(app, ['/home/su/案件材料/借条扫描件.pdf']);
    await modal.root.locator('[data-pick-files]').click();
    await modal.root.locator('.attachment-chip').waitFor();
    await modal.field('title').fill('收到借条扫描件');
    await app.run(([{ mock }]) =>
      mock.mockFailNext('material_archive', { code: 'io', message: '文件操作失败：No space left on device' }),
    );
    await clearCommands(app);
    await modal.button('保存到办案流水').click();
    await modal.closed();
    await waitForToast(app, '记录已保存，但附件归档失败：文件操作失败：No space left on device');
    assert.equal(await app.page.locator('#toast-root .toast.error').count(), 1);
    assert.deepEqual((await commandNames(app)).slice(0, 3), ['event_create', 'material_archive', 'case_list']);
    await showTab(app, '办案流水');
    assert.match(await firstEventRow(app).innerText(), /电话 · 收到借条扫描件/);
    assert.equal(await firstEventRow(app).locator('.material-chip').count(), 0);
  });

  test('a failed re-read after the save is reported once the dialog is closed; the event is sent once', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const modal = dialog(app);
    await openCase(app, CASE_TWO);
    await app.command('快速记录').click();
    await modal.field('title').fill('与法官助理电话确认排期');
    await app.run(([{ mock }]) => mock.mockFailNext('case_list', { code: 'db', message: '数据库操作失败：database is locked' }));
    app.expectConsoleError(/database is locked/);
    await clearCommands(app);
    await modal.button('保存到办案流水').click();
    await modal.closed();
    await page.waitForSelector('.status-error');
    assert.equal(await page.locator('.status-text').textContent(), '数据库操作失败：database is locked');
    await waitForToast(app, '数据库操作失败：database is locked');
    assert.deepEqual(await argsOf(app, 'event_create').then((sent) => sent.length), 1);
    assert.equal(await app.run(([{ mock }]) => mock.mockStore.events.filter((event) => event.title === '与法官助理电话确认排期').length), 1);
  });

  test('correcting an event keeps its instant unless the time changes, and never touches attachments', async (t) => {
    const app = await openRecorded(suite, t, {
      beforeBoot: (opened) =>
        opened.run(([{ mock }]) => {
          mock.mockStore.events.find((event) => event.id === 'event-2').occurredAt = '2026-03-01T01:30:12.345Z';
        }),
    });
    const { page } = app;
    const modal = dialog(app);
    await openCase(app, CASE_ONE);
    await showTab(app, '办案流水');
    await page.locator('[data-action="case:event-edit"][data-event-id="event-2"]').click();

    assert.equal(await modal.title(), '编辑办案记录');
    assert.equal(await modal.subtitle(), CASE_ONE);
    assert.equal(await modal.field('eventType').inputValue(), 'material');
    assert.equal(await modal.field('occurredAt').inputValue(), '2026-03-01T09:30');
    assert.equal(await modal.field('title').inputValue(), '收到委托人提交的借条扫描件与微信记录');
    assert.equal(await modal.root.locator('[data-pick-files]').count(), 0);
    assert.equal(
      await modal.root.locator('.form-hint.full').first().textContent(),
      '已有附件请到「材料索引」查看或重新归入，本对话框不修改归档原件。',
    );
    assert.deepEqual(await modal.root.locator('.modal-footer button').allTextContents(), ['关闭', '保存修改']);
    await app.screenshot('cases-event-edit');

    await modal.field('title').fill('收到借条扫描件与微信记录（已核对）');
    await clearCommands(app);
    await modal.button('保存修改').click();
    await modal.closed();
    await waitForToast(app, '办案记录已更新');
    assert.deepEqual(await argsOf(app, 'event_update'), [
      {
        eventId: 'event-2',
        input: {
          caseId: 'case-1', eventType: 'material', title: '收到借条扫描件与微信记录（已核对）',
          summary: '扫描件清晰，微信记录需补充对方账号信息截图。', occurredAt: '2026-03-01T01:30:12.345Z',
          participants: '王晓明', source: 'manual',
        },
      },
    ]);
    assert.ok(!(await commandNames(app)).includes('material_archive'));
    const row = page.locator('.zk-event-table tbody tr', { hasText: '已核对' });
    assert.deepEqual(await row.locator('.material-chip').allTextContents(), ['微信聊天记录导出.txt', '借条扫描件.pdf']);

    await row.locator('[data-action="case:event-edit"]').click();
    await modal.field('occurredAt').fill('2026-03-01T08:05');
    await clearCommands(app);
    await modal.field('title').press('Enter');
    await modal.closed();
    assert.equal((await argsOf(app, 'event_update'))[0].input.occurredAt, '2026-03-01T00:05:00.000Z');
  });
});

describe('parties', () => {
  test('phone numbers are masked until shown, and stay shown across case switches', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const phones = () =>
      page.locator('.zk-party-table tbody tr').evaluateAll((rows) =>
        rows.map((row) => [row.cells[0].querySelector('strong').textContent, row.cells[2].textContent]),
      );
    await openCase(app, CASE_ONE);
    assert.deepEqual(await page.locator('.zk-party-table thead th').allTextContents(), ['名称', '角色', '联系方式', '单位', '操作']);
    assert.deepEqual(await phones(), [['王晓明', '138****1234显示'], ['李建国', '—'], ['周敏', '139****5678显示']]);
    assert.deepEqual(
      await page.locator('.zk-party-table tbody tr').first().evaluate((row) => [...row.cells].map((cell) => cell.innerText)),
      ['王晓明\n委托人', '委托人', '138****1234显示', '—', '编辑\n删除'],
    );
    await page.locator('[data-action="party:reveal"][data-party-id="party-1"]').click();
    await eventually(async () => assert.deepEqual((await phones())[0], ['王晓明', '13800001234隐藏']));

    await openCase(app, CASE_TWO);
    assert.deepEqual(await phones(), [['远山科技有限公司', '057****0000显示'], ['北辰创业投资合伙企业', '—']]);
    await openCase(app, CASE_ONE);
    assert.deepEqual(await phones(), [['王晓明', '13800001234隐藏'], ['李建国', '—'], ['周敏', '139****5678显示']]);
    await page.locator('[data-action="party:reveal"][data-party-id="party-1"]').click();
    await eventually(async () => assert.deepEqual((await phones())[0], ['王晓明', '138****1234显示']));

    const masked = await app.run(async ([, cases]) => {
      const view = await import('/js/views/cases.js');
      return cases.map(([phone, revealed]) => view.maskPhone(phone, revealed));
    }, [['', false], ['   ', true], ['1234', false], ['12345', false], ['13800001234', false], [' 0571-8800 0000 ', false], [' 0571-8800 0000 ', true], ['电话待补充五号', false]]);
    assert.deepEqual(masked, ['—', '—', '****', '123****2345', '138****1234', '057****0000', '0571-8800 0000', '电话待****补充五号']);
  });

  test('adding, editing and deleting a party, with the backend refusal shown in the dialog', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const modal = dialog(app);
    await openCase(app, CASE_ONE);

    await page.locator('[data-action="party:new"]').click();
    assert.equal(await modal.title(), '添加联系人');
    assert.equal(await modal.subtitle(), CASE_ONE);
    assert.equal(await modal.field('role').inputValue(), 'client');
    assert.deepEqual(await modal.field('role').locator('option').allTextContents(), ['委托人', '对方当事人', '联系人', '法院/机构', '其他']);
    assert.deepEqual(await modal.root.locator('.modal-footer button').allTextContents(), ['取消', '添加']);
    await modal.button('添加').click();
    await eventually(async () => assert.equal(await modal.error().textContent(), '姓名不能为空'));

    await modal.field('name').fill('赵书记员');
    await modal.field('role').selectOption('court');
    await modal.field('phone').fill('010-6500 1234');
    await modal.field('organization').fill('青禾市东城区人民法院');
    await modal.field('note').fill('排期联系');
    await clearCommands(app);
    // Enter in a field of this dialog saves nothing; only "添加" does.
    await modal.field('name').press('Enter');
    await page.waitForTimeout(50);
    assert.deepEqual(await commandNames(app), []);
    assert.equal(await modal.root.count(), 1);
    await modal.button('添加').click();
    await modal.closed();
    await waitForToast(app, '联系人已添加');
    assert.deepEqual(await argsOf(app, 'party_save'), [
      { input: { name: '赵书记员', role: 'court', phone: '010-6500 1234', organization: '青禾市东城区人民法院', note: '排期联系', caseId: 'case-1' } },
    ]);
    const sent = await commandNames(app);
    assert.deepEqual([sent[0], sent[1], sent.at(-1)], ['party_save', 'case_list', 'workspace_info']);
    const added = page.locator('.zk-party-table tbody tr', { hasText: '赵书记员' });
    assert.deepEqual(await added.evaluate((row) => [...row.cells].map((cell) => cell.innerText)), [
      '赵书记员\n排期联系', '法院/机构', '010****1234显示', '青禾市东城区人民法院', '编辑\n删除',
    ]);

    await page.locator('.zk-party-table tbody tr', { hasText: '周敏' }).locator('[data-action="party:edit"]').click();
    assert.equal(await modal.title(), '编辑联系人');
    assert.equal(await modal.field('role').inputValue(), 'contact');
    assert.equal(await modal.field('note').inputValue(), '协助整理证据');
    await modal.field('phone').fill('13900009999');
    await clearCommands(app);
    await modal.button('保存').click();
    await modal.closed();
    await waitForToast(app, '联系人已保存');
    assert.deepEqual(await argsOf(app, 'party_save'), [
      { input: { name: '周敏', role: 'contact', phone: '13900009999', organization: '青禾律师事务所', note: '协助整理证据', id: 'party-3', caseId: 'case-1' } },
    ]);

    await page.locator('.zk-party-table tbody tr', { hasText: '李建国' }).locator('[data-action="party:delete"]').click();
    assert.equal(await modal.title(), '删除联系人');
    assert.equal(await modal.root.locator('.confirm-message').textContent(), '确定删除「李建国」？历史流水不受影响。');
    await clearCommands(app);
    await modal.root.locator('.btn-danger', { hasText: '删除' }).click();
    await waitForToast(app, '联系人已删除');
    assert.deepEqual(await argsOf(app, 'party_delete'), [{ partyId: 'party-2' }]);
    assert.deepEqual(await page.locator('.zk-party-table tbody strong').allTextContents(), ['王晓明', '周敏', '赵书记员']);
  });
});

describe('work records', () => {
  test('each save raises the version; only the case data are read again', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const modal = dialog(app);
    const records = () =>
      page.locator('.record-item').evaluateAll((items) =>
        items.map((item) => [...item.querySelectorAll('.record-head > *:not(button)')].map((part) => part.textContent)),
      );
    await openCase(app, CASE_ONE);
    assert.deepEqual(await records(), [
      ['庭前策略：以借条为核心证据', '内部备注', 'v1'],
      ['已提交起诉材料', '客户可见', 'v1'],
    ]);

    await page.locator('[data-action="record:edit"][data-record-id="record-1"]').click();
    assert.equal(await modal.title(), '编辑工作记录');
    assert.equal(await modal.subtitle(), CASE_ONE);
    assert.deepEqual(
      [await modal.field('visibility').inputValue(), await modal.field('status').inputValue()],
      ['internal', 'confirmed'],
    );
    assert.deepEqual(await modal.field('visibility').locator('option').allTextContents(), ['内部备注（默认不进客户汇报）', '客户可见']);
    assert.deepEqual(await modal.field('status').locator('option').allTextContents(), ['已确认', '草稿']);
    await modal.field('body').fill('对方可能主张已部分还款。\n庭前整理对账表。');
    await modal.field('visibility').selectOption('client');
    await clearCommands(app);
    await modal.button('保存').click();
    await modal.closed();
    await waitForToast(app, '工作记录已保存');
    assert.deepEqual(await argsOf(app, 'work_record_save'), [
      {
        input: {
          id: 'record-1', caseId: 'case-1', title: '庭前策略：以借条为核心证据', body: '对方可能主张已部分还款。\n庭前整理对账表。',
          visibility: 'client', status: 'confirmed',
        },
      },
    ]);
    const sent = await commandNames(app);
    assert.equal(sent[0], 'work_record_save');
    assert.deepEqual([...sent.slice(1)].sort(), CASE_DATA_READS, 'neither the case list nor the summary');
    assert.deepEqual((await records())[0], ['庭前策略：以借条为核心证据', '客户可见', 'v2']);
    assert.equal(await page.locator('.record-item .record-body').first().innerText(), '对方可能主张已部分还款。\n庭前整理对账表。');

    await page.locator('[data-action="record:edit"][data-record-id="record-1"]').click();
    await modal.field('status').selectOption('draft');
    await modal.button('保存').click();
    await modal.closed();
    await eventually(async () => assert.deepEqual((await records())[0], ['庭前策略：以借条为核心证据', '客户可见', 'v3']));

    await page.locator('[data-action="record:new"]').click();
    assert.equal(await modal.title(), '新增工作记录');
    assert.deepEqual([await modal.field('visibility').inputValue(), await modal.field('status').inputValue()], ['internal', 'confirmed']);
    assert.equal(await modal.field('body').getAttribute('rows'), '6');
    await modal.field('title').fill('与对方律师沟通调解意向');
    await clearCommands(app);
    await modal.button('保存').click();
    await modal.closed();
    const [created] = await argsOf(app, 'work_record_save');
    assert.deepEqual(Object.keys(created.input), ['caseId', 'title', 'body', 'visibility', 'status']);
    await eventually(async () => assert.ok((await records()).some((record) => record.join('|') === '与对方律师沟通调解意向|内部备注|v1')));
    await app.screenshot('cases-work-records');
  });

  test('on an archived case a new record is disabled and a changed one is refused in the dialog', async (t) => {
    const app = await openRecorded(suite, t, {
      beforeBoot: (opened) => opened.run(([{ mock }]) => mock.mockInvoke('case_archive', { caseId: 'case-1' })),
    });
    const { page } = app;
    const modal = dialog(app);
    await page.locator('.zk-case-archive-toggle input').check();
    await openCase(app, CASE_ONE);
    assert.equal(await page.locator('[data-action="record:new"]').isDisabled(), true);
    await page.locator('[data-action="record:edit"]').first().click();
    await app.run(([{ mock }]) =>
      mock.mockFailNext('work_record_save', { code: 'conflict', message: '案卷已归档，不能新增记录；请先恢复案卷' }),
    );
    await modal.button('保存').click();
    await eventually(async () => assert.equal(await modal.error().textContent(), '案卷已归档，不能新增记录；请先恢复案卷'));
    assert.equal(await modal.root.count(), 1);

    // A party can still be added to an archived case.
    await page.keyboard.press('Escape');
    await page.locator('[data-action="party:new"]').click();
    await modal.field('name').fill('档案室');
    await modal.button('添加').click();
    await waitForToast(app, '联系人已添加');
  });
});
