// The page shell in a real browser on the mock backend: what the first start
// shows, module switching, the command bar's states, routing of clicks,
// typing, selection changes and shortcuts, the view state kept across
// repaints, the narrow layout and the start-up failure panel.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { CASE_TWO, FIXED_NOW, afterFrames, browserSuite, clickProbe, eventually, toastTexts } from './harness.mjs';

const suite = browserSuite('shell');

const railItem = (app, label) => app.page.locator('.zk-module', { hasText: label });
const railCounts = (app) =>
  app.page.locator('.zk-module').evaluateAll((items) =>
    items.map((item) => [item.querySelector('.zk-module-label').textContent, item.querySelector('.zk-module-count')?.textContent ?? null]),
  );
const toasts = (app) => toastTexts(app);
const commandState = (app, label) =>
  app.command(label).evaluate((button) => ({
    disabled: button.disabled,
    ariaDisabled: button.getAttribute('aria-disabled'),
    title: button.getAttribute('title'),
  }));

describe('first start', () => {
  test('shows the ledger with no case chosen, its counts, commands and status texts', async (t) => {
    const app = await suite.open(t);
    const { page } = app;

    assert.equal(await page.title(), '青禾案簿 · 本地案卷');
    assert.equal(await page.locator('.app-context').textContent(), '案件台账');
    assert.equal(await page.locator('.app-root-command').textContent(), 'cn.qinghe.casebook\\workspace');
    assert.match(await page.locator('.app-root-command').getAttribute('title'), /^C:\\Users\\.+\\workspace$/);
    assert.deepEqual(await railCounts(app), [
      ['案件台账', '2'],
      ['材料归档', '3'],
      ['日程与期限', '3'],
      ['办案日志', null],
      ['工作区设置', null],
    ]);
    assert.equal(await page.locator('.zk-module.active').textContent(), '案件台账2');
    assert.equal(await page.locator('.zk-modules-foot').innerText(), '苏言川 · 个人工作区\nLinux 本地 · 完全离线\n打开工作区目录');

    assert.equal(await page.locator('.zk-empty-document h2').textContent(), '未选择案卷');
    assert.equal(await page.locator('.zk-case-item.active').count(), 0, 'no case is chosen for the user');
    assert.deepEqual(await page.locator('.zk-document-tab').allTextContents(), ['案卷概览', '办案流水', '材料索引', '待办期限']);
    assert.equal(await page.locator('.zk-document-tab[aria-selected="true"]').textContent(), '案卷概览');

    const locked = { disabled: true, ariaDisabled: 'true', title: '请先选择或新建案卷' };
    assert.deepEqual(await commandState(app, '快速记录'), locked);
    assert.deepEqual(await commandState(app, '新建待办'), locked);
    assert.deepEqual(await commandState(app, '生成日志'), locked);
    assert.deepEqual(await commandState(app, '归入材料'), { disabled: false, ariaDisabled: null, title: '归档时可选择案卷' });
    assert.deepEqual(await commandState(app, '新建案件'), { disabled: false, ariaDisabled: null, title: null });
    assert.equal(await app.command('返回').count(), 0);

    assert.deepEqual(await app.statusTexts(), [
      '离线 · 本地 SQLite v1',
      'cn.qinghe.casebook\\workspace',
      '当前案卷：未选择案卷',
      '本地工作区就绪',
      'Ctrl N新建案件Ctrl Shift R快速记录Ctrl K搜索',
      '本地自动保存',
    ]);
    assert.equal(await page.locator('.zk-statusbar kbd').count(), 3);
    await app.screenshot('shell-first-start');
  });

  test('an archived case locks recording but not the report; the rail counts only active cases', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: (opened) =>
        opened.run(async ([{ mock, store }]) => {
          await mock.mockInvoke('case_archive', { caseId: 'case-1' });
          store.state.caseFilter.includeArchived = true;
        }),
    });
    const { page } = app;
    assert.equal(await page.locator('.zk-case-item').count(), 2, 'archived cases are listed');
    assert.deepEqual((await railCounts(app))[0], ['案件台账', '1']);

    await page.locator('.zk-case-item', { hasText: '王晓明诉李建国' }).click();
    await page.waitForSelector('.zk-case-item.active');
    const archived = { disabled: true, ariaDisabled: 'true', title: '案卷已归档，恢复后可继续记录' };
    assert.deepEqual(await commandState(app, '快速记录'), archived);
    assert.deepEqual(await commandState(app, '新建待办'), archived);
    assert.deepEqual(await commandState(app, '生成日志'), { disabled: false, ariaDisabled: null, title: null });
    assert.equal(await commandState(app, '归入材料').then((state) => state.title), null);
    assert.equal(await page.locator('.app-context').textContent(), '王晓明诉李建国民间借贷纠纷案');

    // A click that reaches a disabled command does nothing, whatever it carries.
    await app.command('快速记录').dispatchEvent('click');
    await clickProbe(app, '<button type="button" data-action="case:new" aria-disabled="true">x</button>');
    assert.equal(await page.locator('.modal-backdrop').count(), 0);
    assert.deepEqual(await toasts(app), []);

    await app.seed(async ([{ mock }]) => {
      await mock.mockInvoke('case_archive', { caseId: 'case-2' });
    });
    assert.deepEqual((await railCounts(app))[0], ['案件台账', null], 'a count of zero shows no badge');
  });
});

describe('modules', () => {
  test('switching shows each module with its label, toolbar and status text', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    const expectations = [
      ['材料归档', '.materials-view'],
      ['日程与期限', '.schedule-view'],
      ['办案日志', '.reports-view'],
      ['工作区设置', '.zk-settings'],
      ['案件台账', '.zk-empty-document'],
    ];
    for (const [label, body] of expectations) {
      await railItem(app, label).click();
      await page.waitForSelector(body);
      assert.equal(await page.locator('.zk-module.active .zk-module-label').textContent(), label);
      assert.equal(await page.locator('.zk-module.active').getAttribute('aria-current'), 'page');
      assert.equal(await page.locator('.app-context').textContent(), label);
      assert.equal((await app.statusTexts())[3], `${label} · 已加载`);
      const ledger = label === '案件台账';
      assert.equal(await page.locator('.zk-document-tabs').count(), ledger ? 1 : 0, label);
      assert.equal(await page.locator('.zk-body').getAttribute('class'), ledger ? 'zk-body zk-body-cases' : 'zk-body zk-body-module');
      assert.equal(await page.locator('.zk-document-body').getAttribute('data-scroll-region'), ledger ? 'doc:summary' : { 材料归档: 'materials', 日程与期限: 'schedule', 办案日志: 'reports', 工作区设置: 'settings' }[label]);
    }
    await railItem(app, '工作区设置').click();
    await page.waitForSelector('.zk-settings');
    assert.deepEqual(await page.locator('.zk-toolbar .zk-command').allTextContents(), ['打开工作区', '打开导出目录', '刷新信息']);
    await app.screenshot('shell-settings');
  });

  test('the return context offers its way back in every module until it is used', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await app.run(async ([{ store }]) => {
      store.state.schedule.mode = 'agenda';
      store.state.returnContext = { label: '日程', schedule: { year: 2025, month: 12, mode: 'month', selectedDate: '2025-12-24', caseId: 'case-2', status: 'done' } };
      store.notify();
      await store.repainted();
    });
    assert.equal(await app.command('返回日程').count(), 1);
    await railItem(app, '工作区设置').click();
    await page.waitForSelector('.zk-settings');
    assert.equal(await page.locator('.zk-toolbar-right .zk-command').textContent(), '返回日程');

    await app.command('返回日程').click();
    await page.waitForSelector('.schedule-view');
    const schedule = await app.run(([{ store }]) => ({
      returnContext: store.state.returnContext,
      module: store.state.module,
      fields: { ...store.state.schedule, tasks: store.state.schedule.tasks.map((task) => task.id) },
    }));
    assert.deepEqual(schedule, {
      returnContext: null,
      module: 'schedule',
      fields: { year: 2025, month: 12, mode: 'month', selectedDate: '2025-12-24', caseId: 'case-2', status: 'done', tasks: [] },
    });
    assert.equal(await app.command('返回').count(), 0);
    assert.equal(await page.locator('.zk-module.active .zk-module-label').textContent(), '日程与期限');
  });

  test('every view plugs in by its exports, and no action name is claimed twice', async (t) => {
    const app = await suite.open(t);
    const report = await app.run(async ([{ main }]) => {
      const views = {
        cases: await import('/js/views/cases.js'),
        materials: await import('/js/views/materials.js'),
        schedule: await import('/js/views/schedule.js'),
        reports: await import('/js/views/reports.js'),
        settings: await import('/js/views/settings.js'),
      };
      const needs = {
        cases: ['renderCaseList', 'renderSummary', 'renderEvents', 'renderCaseMaterials', 'renderCaseTasks', 'renderInspector'],
        materials: ['render', 'toolbar', 'reload'],
        schedule: ['render', 'toolbar', 'reload'],
        reports: ['render', 'toolbar'],
        settings: ['render', 'toolbar'],
      };
      const missing = [];
      const owners = new Map(Object.keys(main.shellActions).map((name) => [name, ['shell']]));
      for (const [id, view] of Object.entries(views)) {
        for (const name of needs[id]) if (typeof view[name] !== 'function') missing.push(`${id}.${name}`);
        for (const name of Object.keys(view.actions ?? {})) owners.set(name, [...(owners.get(name) ?? []), id]);
      }
      const claimedTwice = [...owners].filter(([, claimants]) => claimants.length > 1).map(([name, claimants]) => `${name}: ${claimants}`);
      return { missing, claimedTwice };
    });
    assert.deepEqual(report, { missing: [], claimedTwice: [] });
  });
});

describe('rules of writing a view', () => {
  test('an action name claimed twice stops the start, naming both claimants', async (t) => {
    const app = await suite.open(t);
    const thrown = await app.run(([{ main }]) => {
      const attempt = (...args) => {
        try {
          return Object.keys(main.mergeActions(...args));
        } catch (error) {
          return error.message;
        }
      };
      const handler = () => {};
      return [
        attempt([['cases', { 'case:a': handler }], ['materials', { 'material:a': handler }]], [{ 'app:a': handler }]),
        attempt([['cases', { 'x:same': handler }], ['schedule', { 'x:same': handler }]]),
        attempt([['reports', { 'case:stage': handler }]], [main.shellActions, main.changeActions]),
      ];
    });
    assert.deepEqual(thrown, [
      ['case:a', 'material:a'],
      'action "x:same" is claimed by the cases view and by the schedule view',
      'action "case:stage" is claimed by the shell and by the reports view',
    ]);
  });

  /**
   * Puts an input without an id into the case list panel, focuses it (and
   * types `typed` into it), then repaints with another stage filter, which
   * draws the panel afresh. Resolves with the view-check warnings of that
   * repaint.
   */
  async function replaceUnkeyedField(app, typed) {
    const { page } = app;
    const warnings = [];
    page.on('console', (message) => {
      if (message.text().startsWith('view check:')) warnings.push(message.text());
    });
    await page.locator('.zk-case-list-head').evaluate((head) => {
      head.insertAdjacentHTML('beforeend', '<input type="text" class="unkeyed-probe">');
    });
    const probe = page.locator('.unkeyed-probe');
    if (typed) await probe.fill(typed);
    else await probe.focus();
    await app.run(async ([{ store }]) => {
      store.state.caseFilter.stage = '立案';
      store.notify();
      await store.repainted();
    });
    assert.equal(await probe.count(), 0, 'the panel was drawn afresh');
    // Console messages reach the test after the page's own work; the probe's
    // evaluation below is answered after them.
    await page.evaluate(() => null);
    return warnings;
  }

  test('a field without an id that loses the focus or typed text to a repaint is a view-check warning', async (t) => {
    const app = await suite.open(t);
    app.expectConsoleError(/view check: the focus was lost with its region, since the focused element has no id: <input type="text" class="unkeyed-probe">/);
    assert.deepEqual(await replaceUnkeyedField(app, ''), [
      'view check: the focus was lost with its region, since the focused element has no id: <input type="text" class="unkeyed-probe">',
    ]);

    const again = await suite.open(t);
    again.expectConsoleError(/view check: typed text was lost/);
    again.expectConsoleError(/view check: the focus was lost/);
    assert.deepEqual(await replaceUnkeyedField(again, '未存的字'), [
      'view check: typed text was lost with its region, since its field has no id: <input type="text" class="unkeyed-probe">',
      'view check: the focus was lost with its region, since the focused element has no id: <input type="text" class="unkeyed-probe">',
    ]);
  });

  test('without the checks switched on, as in the window, the page does not warn', async (t) => {
    const app = await suite.open(t, { viewChecks: false });
    assert.deepEqual(await replaceUnkeyedField(app, '未存的字'), []);
  });
});

describe('case document and inspector', () => {
  test('selecting a case names it everywhere; tabs stamp the saved time; the inspector toggles', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await page.locator('.zk-case-item', { hasText: '北辰创投' }).click();
    await page.waitForSelector('.zk-case-item.active');
    const title = '北辰创投诉远山科技股权转让纠纷案';
    assert.equal(await page.locator('.app-context').textContent(), title);
    const status = await app.statusTexts();
    assert.equal(status[2], `当前案卷：${title}`);
    assert.equal(status[5], '已保存 09:30');
    assert.deepEqual(await commandState(app, '快速记录'), { disabled: false, ariaDisabled: null, title: null });

    await page.locator('.zk-document-tab', { hasText: '待办期限' }).click();
    await page.waitForSelector('.zk-document-tab.active >> text=待办期限');
    assert.equal(await page.locator('.zk-document-tab[aria-selected="true"]').textContent(), '待办期限');
    assert.equal(await page.locator('.zk-document-body').getAttribute('data-scroll-region'), 'doc:tasks');

    await app.command('案件面板').click();
    await page.waitForSelector('.zk-inspector');
    assert.equal(await page.locator('.zk-body').getAttribute('class'), 'zk-body zk-body-cases inspector-open');
    assert.match(await app.command('案件面板').getAttribute('class'), /\bactive\b/);
    await app.screenshot('shell-case-selected-inspector');
    await app.command('案件面板').click();
    await page.waitForSelector('.zk-inspector', { state: 'detached' });

    await clickProbe(app, '<button type="button" data-action="ui:inspector-tab" data-tab="tasks">x</button>');
    assert.equal(await app.run(([{ store }]) => store.state.inspectorTab), 'tasks');
  });

  test('ticking a task sets its status, re-reads the workspace and says so', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await page.locator('.zk-case-item', { hasText: '王晓明' }).click();
    await page.waitForSelector('.zk-case-item.active');

    await clickProbe(app, '<input type="checkbox" data-action="task:toggle" data-task-id="task-2">');
    await page.waitForSelector('#toast-root .toast >> text=待办已完成');
    assert.deepEqual((await railCounts(app))[2], ['日程与期限', '2']);
    assert.equal(await app.run(([{ store }]) => store.state.caseTasks.find((task) => task.id === 'task-2').status), 'done');

    // In the schedule the month is read again, so the calendar shows the change.
    await railItem(app, '日程与期限').click();
    await page.waitForSelector('.schedule-view');
    await clickProbe(app, '<input type="checkbox" data-action="task:toggle" data-task-id="task-2">');
    await page.waitForSelector('#toast-root .toast >> text=待办已恢复');
    assert.equal(await app.run(([{ store }]) => store.state.schedule.tasks.find((task) => task.id === 'task-2')?.status), 'open');
    assert.deepEqual((await railCounts(app))[2], ['日程与期限', '3']);

    await clickProbe(app, '<input type="checkbox" data-action="task:toggle" data-task-id="task-none">');
    assert.equal((await toasts(app)).length, 2, 'an unknown task changes nothing');
  });
});

describe('routing', () => {
  test('a failing click action shows its message in the status bar and as an error toast', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await app.run(([{ mock }]) => mock.mockFailNext('workspace_open', { code: 'internal', message: '打开目录失败：找不到 xdg-open' }));
    app.expectConsoleError(/打开目录失败/);
    await page.locator('.app-root-command').click();
    await page.waitForSelector('.status-error');
    assert.equal(await page.locator('.status-text').textContent(), '打开目录失败：找不到 xdg-open');
    assert.deepEqual(await toasts(app), ['打开目录失败：找不到 xdg-open']);
    assert.equal(await page.locator('#toast-root .toast.error').count(), 1);

    // Another action's success leaves the failure in the status bar; the same action's takes it away.
    const status = () => page.locator('.status-text').evaluate((item) => [item.textContent, item.classList.contains('status-error')]);
    await app.command('导出目录').click();
    await page.waitForSelector('#toast-root .toast >> text=已在系统文件管理器中打开导出目录');
    assert.deepEqual(await status(), ['打开目录失败：找不到 xdg-open', true]);
    await page.locator('.zk-modules-foot .link').click();
    await page.waitForSelector('#toast-root .toast >> text=已在系统文件管理器中打开工作区');
    assert.deepEqual(await status(), ['本地工作区就绪', false]);
  });

  test('a failing typing or selection-change action shows only an error toast', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    const failNextList = (message) =>
      app.run(([{ mock }, text]) => mock.mockFailNext('case_list', { code: 'db', message: text }), message);
    await failNextList('数据库操作失败：database is locked');
    app.expectConsoleError(/database is locked/);
    await page.locator('#case-stage-filter').selectOption('立案');
    await page.waitForSelector('#toast-root .toast.error >> text=数据库操作失败：database is locked');

    await failNextList('数据库操作失败：disk I/O error');
    app.expectConsoleError(/disk I\/O error/);
    await page.locator('#case-search').fill('北辰');
    await page.waitForSelector('#toast-root .toast.error >> text=数据库操作失败：disk I/O error');
    assert.equal(await page.locator('.status-error').count(), 0);
    assert.equal(await page.locator('.status-text').textContent(), '本地工作区就绪');
  });

  test('an unregistered action only warns on the console', async (t) => {
    const app = await suite.open(t);
    app.expectConsoleError(/未注册的界面动作 case:nothing/);
    await clickProbe(app, '<button type="button" data-action="case:nothing">x</button>');
    await app.page.waitForTimeout(50);
    assert.deepEqual(await toasts(app), []);
    assert.equal(await app.page.locator('.status-text').textContent(), '本地工作区就绪');
  });

  test('selection changes set the filter and read the list again', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    const change = (markup, value) =>
      page.evaluate(
        ([text, chosen]) => {
          const holder = document.getElementById('modal-root');
          holder.insertAdjacentHTML('beforeend', text);
          const control = holder.lastElementChild;
          if (control.type === 'checkbox') control.checked = chosen;
          else control.value = chosen;
          control.dispatchEvent(new Event('change', { bubbles: true }));
        },
        [markup, value],
      );
    await change('<select data-change-action="case:stage"><option value=""></option><option value="立案">立案</option></select>', '立案');
    await page.waitForFunction(() => document.querySelectorAll('.zk-case-item').length === 1);
    assert.equal(await page.locator('.zk-case-item-title').textContent(), '北辰创投诉远山科技股权转让纠纷案');

    await app.run(([{ mock }]) => mock.mockInvoke('case_archive', { caseId: 'case-2' }));
    await change('<input type="checkbox" data-change-action="case:archived">', true);
    await page.waitForFunction(() => document.querySelector('.zk-case-list-title small')?.textContent === '1 件（含归档）');
    assert.deepEqual(await app.run(([{ store }]) => store.state.caseFilter), { query: '', stage: '立案', includeArchived: true });

    await change('<select data-change-action="material:category"><option value="证据材料">证据材料</option></select>', '证据材料');
    await eventually(async () =>
      assert.deepEqual(await app.run(([{ store }]) => store.state.materials.map((item) => item.id)), ['material-2']),
    );
  });
});

describe('typing', () => {
  /** Counts the repaints from here on: each one calls the store's listeners once. */
  const countRepaints = (app) =>
    app.run(([{ store }]) => {
      window.repaints = 0;
      store.subscribe(() => {
        window.repaints += 1;
      });
    });
  const repaints = (page) => page.evaluate(() => window.repaints);

  test('the case search waits for a 260 ms pause, then reloads once and keeps focus and caret', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    // The page's timers run only when the test moves its clock.
    await page.clock.pauseAt(new Date(FIXED_NOW));
    await countRepaints(app);
    await page.locator('#case-search').click();
    await page.keyboard.type('北');
    await page.clock.runFor(200);
    await page.keyboard.type('辰');
    await page.clock.runFor(259);
    assert.equal(await repaints(page), 0, 'no repaint while typing');
    await page.clock.runFor(1);
    await afterFrames(page, async () => assert.equal(await repaints(page), 1));
    await page.clock.runFor(1000);
    assert.equal(await repaints(page), 1, 'one reload for the burst');
    assert.equal(await page.locator('.zk-case-item').count(), 1);

    const caret = () => page.evaluate(() => [document.activeElement.id, document.activeElement.value, document.activeElement.selectionStart, document.activeElement.selectionEnd]);
    assert.deepEqual(await caret(), ['case-search', '北辰', 2, 2]);

    // Typing in the middle keeps the caret in the middle through the repaint.
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.type('创');
    await page.clock.runFor(260);
    await afterFrames(page, async () => assert.equal(await repaints(page), 2));
    assert.deepEqual(await caret(), ['case-search', '北创辰', 2, 2]);
    assert.equal(await page.locator('.zk-case-item').count(), 0);
    await app.screenshot('shell-typing');
  });

  test('keys typed right after choosing 案件台账 reach its search while the whole list is read, and its slow answer does not overwrite them', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await railItem(app, '材料归档').click();
    await page.waitForSelector('.materials-view');
    // 案件台账 reads the whole list again; its answer is held back while the search is typed and answered.
    await app.run(([{ mock }]) => {
      window.releaseWholeList = mock.mockHoldNext('case_list');
    });
    await railItem(app, '案件台账').click();
    await page.keyboard.press('Control+KeyK');
    await page.keyboard.type('北辰');
    assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.value]), ['case-search', '北辰']);
    assert.equal((await app.statusTexts())[3], '材料归档 · 已加载', 'the whole list is still on its way');
    await eventually(async () => assert.equal(await page.locator('.zk-case-list-title small').textContent(), '1 件'));
    await page.evaluate(() => window.releaseWholeList());
    await eventually(async () => assert.equal((await app.statusTexts())[3], '案件台账 · 已加载'));
    await app.repaint();
    assert.equal(await page.locator('#case-search').inputValue(), '北辰');
    assert.equal(await page.locator('.zk-case-list-title small').textContent(), '1 件');
    assert.deepEqual(await page.locator('.zk-case-item-title').allTextContents(), [CASE_TWO]);
  });

  test('keystrokes typed while an earlier pause is being shown are not taken back', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await page.clock.pauseAt(new Date(FIXED_NOW));
    await page.locator('#case-search').click();
    await page.keyboard.type('北');
    // The pause after "北" reads the list; its repaint waits for the next frame.
    await page.clock.runFor(260);
    await eventually(async () => assert.equal(await app.run(([{ store }]) => store.state.caseFilter.query), '北'));
    await page.keyboard.type('辰');
    await afterFrames(page, async () => assert.equal(await page.locator('.zk-case-list-title small').textContent(), '1 件'));
    const field = () => page.evaluate(() => [document.activeElement.id, document.activeElement.value, document.activeElement.selectionStart]);
    assert.deepEqual(await field(), ['case-search', '北辰', 2], 'the list of "北" is shown, the field keeps "北辰"');
    await page.clock.runFor(260);
    await afterFrames(page, async () => assert.equal(await app.run(([{ store }]) => store.state.caseFilter.query), '北辰'));
    assert.deepEqual(await field(), ['case-search', '北辰', 2]);
  });

  test('keystrokes still being composed by an input method do not repaint the field', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await page.clock.pauseAt(new Date(FIXED_NOW));
    await page.locator('#case-search').focus();
    await countRepaints(app);
    await page.evaluate(() => {
      const field = document.getElementById('case-search');
      field.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true }));
      field.value = 'wang';
      field.dispatchEvent(new InputEvent('input', { bubbles: true, isComposing: true, data: 'wang' }));
    });
    await page.clock.runFor(1000);
    assert.equal(await repaints(page), 0, 'the composition is left alone');
    await page.evaluate(() => {
      const field = document.getElementById('case-search');
      field.value = '王';
      field.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: '王' }));
    });
    await page.clock.runFor(260);
    await afterFrames(page, async () => assert.equal(await repaints(page), 1));
    assert.equal(await page.locator('.zk-case-item').count(), 1);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'case-search');
  });

  test('scroll offsets survive repaints and module switches', async (t) => {
    const app = await suite.open(t, { viewport: { width: 1440, height: 600 } });
    const { page } = app;
    await railItem(app, '工作区设置').click();
    await page.waitForSelector('.zk-settings');
    const body = page.locator('.zk-document-body');
    await body.evaluate((element) => {
      element.scrollTop = 180;
    });
    await app.repaint();
    assert.equal(await body.evaluate((element) => element.scrollTop), 180);
    await railItem(app, '案件台账').click();
    await page.waitForSelector('.zk-empty-document');
    await railItem(app, '工作区设置').click();
    await page.waitForSelector('.zk-settings');
    assert.equal(await body.evaluate((element) => element.scrollTop), 180);
  });
});

describe('keyboard shortcuts', () => {
  /** Presses each combination and records whether the page kept the browser's default. */
  async function press(app, combination) {
    await app.page.evaluate(() => {
      window.lastKey = null;
      if (window.keyProbe) return;
      window.keyProbe = true;
      // Registered on the window, so it runs after the page's own listener.
      window.addEventListener('keydown', (event) => {
        if (['Control', 'Shift', 'Meta', 'Alt'].includes(event.key)) return;
        window.lastKey = { key: event.key, prevented: event.defaultPrevented };
      });
    });
    await app.page.keyboard.press(combination);
    return app.page.evaluate(() => window.lastKey.prevented);
  }

  test('Ctrl+N, Ctrl+Shift+N, Ctrl+K and Ctrl+Shift+R act; other keys pass', async (t) => {
    const app = await suite.open(t);
    const { page } = app;

    assert.equal(await press(app, 'Control+KeyK'), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'case-search');

    assert.equal(await press(app, 'Control+Shift+KeyR'), true);
    assert.deepEqual(await toasts(app), ['请先在左侧选择或新建一件案卷']);
    assert.equal(await page.locator('.modal-backdrop').count(), 0);

    assert.equal(await press(app, 'Control+KeyN'), true);
    assert.equal(await page.locator('.modal-title').textContent(), '新建案件');
    // One dialog at a time: the shortcut replaces the open dialog.
    await page.evaluate(() => window.__qingheDialogMark = document.querySelector('.modal-backdrop'));
    assert.equal(await press(app, 'Control+Shift+KeyN'), true);
    assert.equal(await page.locator('.modal-backdrop').count(), 1);
    assert.equal(await page.evaluate(() => document.querySelector('.modal-backdrop') !== window.__qingheDialogMark), true);
    await page.keyboard.press('Escape');

    for (const combination of ['Control+KeyR', 'Control+KeyB', 'Shift+KeyN', 'KeyN']) {
      assert.equal(await press(app, combination), false, combination);
    }
    assert.equal(await page.locator('.modal-backdrop').count(), 0);

    await railItem(app, '工作区设置').click();
    await page.waitForSelector('.zk-settings');
    const focused = () => page.evaluate(() => document.activeElement.dataset.action ?? document.activeElement.localName);
    const before = await focused();
    assert.equal(await press(app, 'Control+KeyK'), true, 'prevented, though there is no search field');
    assert.equal(await focused(), before, 'the focus stays where it was');
  });

  test('with a case selected, Ctrl+Shift+R opens the quick record', async (t) => {
    const app = await suite.open(t);
    await app.page.locator('.zk-case-item', { hasText: '王晓明' }).click();
    await app.page.waitForSelector('.zk-case-item.active');
    await app.page.keyboard.press('Control+Shift+KeyR');
    assert.equal(await app.page.locator('.modal-title').textContent(), '快速记录');
  });
});

describe('platforms', () => {
  const platforms = [
    // [user agent, word, hints, modifier that opens a new case]
    ['mac', 'macOS', ['⌘N', '⌘⇧R', '⌘K'], 'Meta'],
    ['linux', 'Linux', ['Ctrl N', 'Ctrl Shift R', 'Ctrl K'], 'Control'],
    ['windows', 'Windows', ['Ctrl N', 'Ctrl Shift R', 'Ctrl K'], 'Control'],
  ];
  for (const [userAgent, word, hints, modifier] of platforms) {
    test(`${word}: the rail's platform word and the shortcut hints`, async (t) => {
      const app = await suite.open(t, { userAgent });
      const { page } = app;
      assert.equal(await page.locator('.zk-modules-foot span').textContent(), `${word} 本地 · 完全离线`);
      assert.deepEqual(await page.locator('.zk-statusbar kbd').allTextContents(), hints);
      await page.keyboard.press(`${modifier}+KeyN`);
      assert.equal(await page.locator('.modal-title').textContent(), '新建案件');
      if (userAgent === 'mac') await app.screenshot('shell-mac-hints');
    });
  }
});

describe('paths', () => {
  test('a path shows as its last two pieces joined with a backslash', async (t) => {
    const app = await suite.open(t);
    const cases = [
      ['', '本地工作区'],
      [null, '本地工作区'],
      ['/', '本地工作区'],
      ['workspace', 'workspace'],
      ['/home/su/.local/share/cn.qinghe.casebook/workspace', 'cn.qinghe.casebook\\workspace'],
      ['/Users/su/Library/Application Support/b/workspace/', 'b\\workspace'],
      ['C:\\Users\\su\\AppData\\b\\workspace', 'b\\workspace'],
      ['\\\\server\\share//b\\workspace', 'b\\workspace'],
    ];
    const shown = await app.run(([{ main }, paths]) => paths.map((path) => main.shortPath(path)), cases.map(([path]) => path));
    assert.deepEqual(shown, cases.map(([, short]) => short));
  });

  test('an empty workspace root shows as 本地工作区 in the top bar and the status bar', async (t) => {
    const app = await suite.open(t);
    await app.seed(([{ mock }]) => {
      mock.mockStore.workspace.rootPath = '';
    });
    assert.equal(await app.page.locator('.app-root-command').textContent(), '本地工作区');
    assert.equal((await app.statusTexts())[1], '本地工作区');
  });
});

describe('layout', () => {
  const columns = (app) => app.page.locator('.zk-body').evaluate((body) => getComputedStyle(body).gridTemplateColumns);
  const documentPadding = (app) => app.page.locator('.zk-document-body').evaluate((body) => getComputedStyle(body).padding);

  test('windows up to 1250 px wide narrow the rail, case list and inspector', async (t) => {
    for (const [width, rail, list, inspector, padding] of [
      [1440, 168, 310, 264, '18px 22px'],
      [1251, 168, 310, 264, '18px 22px'],
      [1250, 150, 280, 240, '16px 18px'],
      [1200, 150, 280, 240, '16px 18px'],
    ]) {
      const app = await suite.open(t, { viewport: { width, height: 800 } });
      const { page } = app;
      await page.locator('.zk-case-item', { hasText: '王晓明' }).click();
      await page.waitForSelector('.zk-case-item.active');
      assert.match(await columns(app), new RegExp(`^${rail}px ${list}px \\d+px$`), `${width}`);
      assert.equal(await documentPadding(app), padding, `${width}`);
      await app.command('案件面板').click();
      await page.waitForSelector('.zk-inspector');
      assert.match(await columns(app), new RegExp(`^${rail}px ${list}px \\d+px ${inspector}px$`), `${width}`);
      if (width === 1200) await app.screenshot('shell-narrow-1200');
      await railItem(app, '工作区设置').click();
      await page.waitForSelector('.zk-settings');
      assert.match(await columns(app), new RegExp(`^${rail}px \\d+px$`), `${width}`);
      await app.close();
    }
  });

  test('a long current case gives way in the status bar: the message keeps its width, the title its tooltip', async (t) => {
    const title = '王晓明诉李建国民间借贷纠纷案'.repeat(5);
    const messages = [
      ['an error', '重新定位失败：所选文件内容与归档原件不一致（哈希校验不通过）'],
      ['an export', '已导出 DOCX：C:\\Users\\suyanchuan\\AppData\\Local\\cn.qinghe.casebook\\workspace\\exports\\王晓明诉李建国民间借贷纠纷案办案日志-v1.docx'],
    ];
    // The share of its own width that each message keeps, at least: the error whole, the long export mostly.
    for (const [width, keeps] of [[960, { 'an error': 1, 'an export': 2 / 3 }], [1280, { 'an error': 1, 'an export': 0.9 }]]) {
      const app = await suite.open(t, {
        viewport: { width, height: 720 },
        beforeBoot: (opened) => opened.run(([{ mock }, long]) => {
          mock.mockStore.cases.find((row) => row.id === 'case-1').title = long;
        }, title),
      });
      const { page } = app;
      await page.locator('.zk-case-item').first().click();
      await page.waitForSelector('.zk-case-item.active');
      for (const [what, message] of messages) {
        await app.run(async ([{ store }, text]) => {
          store.setStatus(text, 'error');
          store.notify();
          await store.repainted();
        }, message);
        const measure = (selector) =>
          page.locator(`.zk-statusbar ${selector}`).evaluate((item) => ({
            text: item.textContent,
            title: item.getAttribute('title'),
            width: item.getBoundingClientRect().width,
            right: item.getBoundingClientRect().right,
            natural: item.scrollWidth,
          }));
        const shown = await measure('.status-text');
        const current = await measure('.status-case');
        const where = `${width} px, ${what}`;
        assert.equal(shown.text, message, where);
        assert.ok(shown.width >= keeps[what] * shown.natural - 0.5, `${where}: the message keeps ${Math.round(shown.width)} of ${shown.natural} px`);
        assert.ok(shown.right <= width, `${where}: the message is inside the window`);
        assert.equal(current.text, `当前案卷：${title}`, where);
        assert.ok(current.width <= 220 && current.width < current.natural, `${where}: the case is cut (${Math.round(current.width)} px)`);
        assert.equal(current.title, title, `${where}: the whole title is the tooltip`);
      }
      if (width === 960) await app.screenshot('shell-statusbar-960');
      await app.close();
    }
  });

  test('a disabled command stays dim and plain under the pointer', async (t) => {
    const app = await suite.open(t);
    const quick = app.command('快速记录');
    await quick.hover({ force: true });
    const look = await quick.evaluate((button) => {
      const style = getComputedStyle(button);
      return { opacity: style.opacity, background: style.backgroundColor, cursor: style.cursor };
    });
    assert.deepEqual(look, { opacity: '0.45', background: 'rgba(0, 0, 0, 0)', cursor: 'not-allowed' });
  });
});

describe('start-up failure', () => {
  test('a failed start shows the failure panel, and shortcuts still work', async (t) => {
    const app = await suite.open(t, {
      ready: '.fatal-error',
      beforeBoot: (opened) => {
        opened.expectConsoleError(/数据库操作失败/);
        return opened.run(([{ mock }]) =>
          mock.mockFailNext('workspace_info', { code: 'db', message: '数据库操作失败：database is locked' }),
        );
      },
    });
    const { page } = app;
    assert.equal(await page.locator('.fatal-error h1').textContent(), '本地工作区启动失败');
    assert.deepEqual(await page.locator('.fatal-error p').allTextContents(), ['数据库操作失败：database is locked', '']);
    assert.equal(await page.locator('.fatal-error p.mono').count(), 1);
    const box = await page.locator('.fatal-error').boundingBox();
    assert.equal(Math.round(box.x + box.width / 2), 720, 'centred');
    assert.equal(Math.round(box.y), 120);
    await app.screenshot('shell-startup-failure');

    await page.keyboard.press('Control+KeyN');
    assert.equal(await page.locator('.modal-title').textContent(), '新建案件');
  });
});
