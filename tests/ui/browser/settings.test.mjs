// The settings module and the about dialog in a real browser on the mock
// backend: what they show of the workspace summary, the folder buttons and
// their failures, the refresh, and the summary-less fallbacks.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { browserSuite, toastTexts } from './harness.mjs';

const suite = browserSuite('settings');

const toasts = (app) => toastTexts(app);

/** The property lists of the page as [label, value] pairs, group by group. */
function propertyGroups(app) {
  return app.page.locator('.zk-settings-group').evaluateAll((groups) =>
    groups.map((group) => ({
      heading: group.querySelector('.zk-settings-heading').textContent,
      rows: [...group.querySelectorAll('dt')].map((term) => [term.textContent, term.nextElementSibling.textContent]),
    })),
  );
}

async function openSettings(app) {
  await app.page.locator('.zk-module', { hasText: '工作区设置' }).click();
  await app.page.waitForSelector('.zk-settings');
}

describe('settings view', () => {
  test('shows the paths, versions, counts and session as the backend reports them', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: (opened) =>
        opened.run(([{ mock }]) => {
          const root = '/home/su/.local/share/cn.qinghe.casebook/workspace';
          Object.assign(mock.mockStore.workspace, {
            rootPath: root,
            dbPath: `${root}/workspace.db`,
            attachmentsPath: `${root}/attachments`,
            exportsPath: `${root}/exports`,
          });
        }),
    });
    const { page } = app;
    await openSettings(app);
    assert.equal(await page.locator('.zk-settings-title').textContent(), '工作区设置');
    const root = '/home/su/.local/share/cn.qinghe.casebook/workspace';
    assert.deepEqual(await propertyGroups(app), [
      {
        heading: '本地工作区',
        rows: [
          ['工作区根目录', root],
          ['数据库', `${root}/workspace.db`],
          ['受控附件', `${root}/attachments`],
          ['导出目录', `${root}/exports`],
          ['数据库结构版本', 'v1 · 显式迁移，不做运行时无版本改表'],
          ['应用版本', 'v0.1.0 · 本地案卷 MVP'],
        ],
      },
      {
        heading: '数据概览',
        rows: [
          ['案卷', '2 件'],
          ['办案流水', '4 条'],
          ['原始材料', '3 份'],
          ['未完成待办', '3 项'],
          // The mock holds a missing file, but no check has run since the page started.
          ['缺失材料', '0 份（打开材料归档可检查并重新定位）'],
        ],
      },
      { heading: '离线与隐私', rows: [] },
      {
        heading: '当前会话',
        rows: [
          ['启动时间', '2026-03-02 09:30'],
          ['当前案卷', '未选择案卷'],
          ['运行模式', '浏览器布局预览（内存 mock）'],
        ],
      },
    ]);
    assert.equal(await page.locator('.zk-settings-group dd.mono.path-value').count(), 4);
    assert.equal(await page.locator('.zk-settings-note').textContent(), '所有计数来自本地 SQLite 实际索引，不使用前端缓存推导。');
    assert.deepEqual(
      await page.locator('.zk-settings-row').evaluateAll((rows) =>
        rows.map((row) => [row.querySelector('strong').textContent, row.querySelector('.tag').textContent, row.querySelector('.tag').className]),
      ),
      [
        ['基础台账完全离线', '已启用', 'tag tag-brand'],
        ['AI 会谈整理', '未接入', 'tag tag-outline'],
        ['全量微信监控', '不提供', 'tag tag-outline'],
        ['网络外发', '无网络能力', 'tag tag-brand'],
      ],
    );
    assert.deepEqual(
      await page.locator('.zk-settings-actions button').evaluateAll((buttons) =>
        buttons.map((button) => [button.textContent, button.dataset.action, button.dataset.kind]),
      ),
      [
        ['打开工作区目录', 'settings:open', 'workspace'],
        ['打开附件目录', 'settings:open', 'attachments'],
        ['打开导出目录', 'settings:open', 'exports'],
      ],
    );
    await app.screenshot('settings-view');

    // A material check and a selected case show up on the next paint.
    await app.run(async ([{ store }]) => {
      await store.checkMaterials();
      await store.selectCase('case-2');
      await store.repainted();
    });
    const [, counts, , session] = await propertyGroups(app);
    assert.deepEqual(counts.rows.at(-1), ['缺失材料', '1 份（打开材料归档可检查并重新定位）']);
    assert.deepEqual(session.rows[1], ['当前案卷', '北辰创投诉远山科技股权转让纠纷案']);
  });

  test('before any summary is loaded it only says that it is reading', async (t) => {
    const app = await suite.open(t);
    await app.run(async ([{ store }]) => {
      store.state.module = 'settings';
      store.state.workspace = null;
      store.notify();
      await store.repainted();
    });
    assert.equal(await app.page.locator('.zk-document-body').innerText(), '正在读取本地工作区…');
    assert.equal(await app.page.locator('.module-loading').count(), 1);
  });

  test('folder buttons open the folders; a failure is only an error toast', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await openSettings(app);
    await page.getByRole('button', { name: '打开附件目录' }).click();
    await page.waitForSelector('#toast-root .toast.success >> text=已在系统文件管理器中打开');

    await app.run(([{ mock }]) => mock.mockFailNext('workspace_open', { code: 'internal', message: '打开目录失败：No such file or directory' }));
    await page.getByRole('button', { name: '打开导出目录' }).last().click();
    await page.waitForSelector('#toast-root .toast.error');
    assert.deepEqual(await app.toastsShown(), ['已在系统文件管理器中打开', '打开目录失败：No such file or directory']);
    assert.equal(await page.locator('.status-error').count(), 0, 'the status bar is left alone');
    assert.equal(await page.locator('.status-text').textContent(), '工作区设置 · 已加载');
  });

  test('refresh reads the summary again; a failed refresh keeps the old one on screen', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await openSettings(app);
    await app.run(([{ mock }]) => mock.mockInvoke('case_create', { input: { title: '新委托咨询' } }));
    assert.deepEqual((await propertyGroups(app))[1].rows[0], ['案卷', '2 件'], 'nothing is read on its own');
    await page.getByRole('button', { name: '刷新信息' }).click();
    await page.waitForSelector('#toast-root .toast >> text=工作区信息已刷新');
    assert.deepEqual((await propertyGroups(app))[1].rows[0], ['案卷', '3 件']);

    await app.run(([{ mock }]) => mock.mockFailNext('workspace_info', { code: 'db', message: '数据库操作失败：disk I/O error' }));
    app.expectConsoleError(/disk I\/O error/);
    await page.getByRole('button', { name: '刷新信息' }).click();
    await page.waitForSelector('.status-error');
    assert.equal(await page.locator('.status-text').textContent(), '数据库操作失败：disk I/O error');
    assert.deepEqual((await toasts(app)).at(-1), '数据库操作失败：disk I/O error');
    assert.deepEqual((await propertyGroups(app))[1].rows[0], ['案卷', '3 件']);
  });
});

describe('about dialog', () => {
  const aboutRows = (app) =>
    app.page.locator('.about-properties dt').evaluateAll((terms) => terms.map((term) => [term.textContent, term.nextElementSibling.textContent]));

  test('shows the summary loaded when it opens, with the offline note and one close button', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await page.locator('.app-topbar .zk-command', { hasText: '离线 · 本地' }).click();
    await page.waitForSelector('.modal');
    assert.equal(await page.locator('.modal-title').textContent(), '关于青禾案簿');
    assert.equal(await page.locator('.modal').getAttribute('class'), 'modal');
    assert.deepEqual(await aboutRows(app), [
      ['版本', 'v0.1.0 · 本地案卷 MVP'],
      ['数据范围', '案件主档、办案流水、材料索引、待办期限、输出物'],
      ['存储位置', 'C:\\Users\\suyanchuan\\AppData\\Local\\cn.qinghe.casebook\\workspace'],
      ['数据库', 'SQLite · 结构版本 1'],
      ['网络', '基础台账不联网；AI 会谈整理尚未接入'],
      ['数据量', '2 件案卷 · 4 条流水 · 3 份材料'],
    ]);
    assert.equal(await page.locator('.about-properties dd.mono').count(), 1);
    assert.equal(
      await page.locator('.modal-body .zk-note').textContent(),
      '所有案件、材料均保存在本机工作区，不读取全量微信聊天，不上传案卷正文。',
    );
    assert.deepEqual(await page.locator('.modal-footer button').allTextContents(), ['关闭']);
    await app.screenshot('about-dialog');
    await page.locator('.modal-footer button').click();
    await page.locator('.modal-backdrop').waitFor({ state: 'detached' });
  });

  test('opened before the summary is known it shows the fallbacks', async (t) => {
    const app = await suite.open(t);
    await app.run(([{ store }]) => {
      store.state.workspace = null;
    });
    await app.page.locator('.app-topbar .zk-command', { hasText: '离线 · 本地' }).click();
    assert.deepEqual(await aboutRows(app), [
      ['版本', 'v0.1.0 · 本地案卷 MVP'],
      ['数据范围', '案件主档、办案流水、材料索引、待办期限、输出物'],
      ['存储位置', ''],
      ['数据库', 'SQLite · 结构版本 1'],
      ['网络', '基础台账不联网；AI 会谈整理尚未接入'],
      ['数据量', '0 件案卷 · 0 条流水 · 0 份材料'],
    ]);
  });
});
