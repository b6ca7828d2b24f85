// The material library in a real browser on the mock backend: the table with
// its filters and counts, the archive dialog with its picked files, stops,
// event link modes and messages, the missing-file check, and the open,
// reveal and relocate messages with their step prefixes.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { CASE_ONE, CASE_TWO, FIXED_NOW, afterFrames, browserSuite, clickProbe, eventually, toastTexts } from './harness.mjs';

const suite = browserSuite('materials');

const HASH_REFUSAL = '重新定位失败：所选文件内容与归档原件不一致（哈希校验不通过）';
const VANISHED = '原件已不在受控目录中，请使用「重新定位」指回原文件';

const toasts = (app) => toastTexts(app);
const errorToasts = (app) => app.page.locator('#toast-root .toast.error').allTextContents();
const rowNames = (app) => app.page.locator('.materials-table tbody .material-file strong').allTextContents();
const countText = (app) => app.page.locator('.materials-count').textContent();
const formError = (app) => app.page.locator('.materials-archive-form [data-form-error]');
const emptyState = (app) =>
  app.page.locator('.materials-view .empty-state').evaluate((box) =>
    ['h3', 'p', 'button'].map((tag) => box.querySelector(tag).textContent),
  );
const chipTexts = (app) => app.page.locator('.archive-file-chip').allInnerTexts();

async function openLibrary(app) {
  await app.page.locator('.zk-module', { hasText: '材料归档' }).click();
  await app.page.waitForSelector('.materials-view');
}

/**
 * Before the page starts: a stand-in for the window's script object, whose
 * commands go to the mock backend and whose file dialog answers from
 * `window.__picks` (a path, a list, null, or `{fail}` to reject) and records
 * its options in `window.__pickerCalls`.
 */
function desktopShell(app) {
  return app.page.evaluate(() => {
    window.__picks = [];
    window.__pickerCalls = [];
    window.qingheShell = {
      invoke: async (command, args) => (await import('/js/mock-api.js')).mockInvoke(command, args),
      open: async (options) => {
        window.__pickerCalls.push(options);
        const next = window.__picks.shift();
        if (next && typeof next === 'object' && 'fail' in next) throw { code: 'internal', message: next.fail };
        return next ?? null;
      },
    };
  });
}

const queuePick = (app, answer) => app.page.evaluate((value) => window.__picks.push(value), answer);

describe('library', () => {
  test('rows, counts with missing originals, filters with debounce, and 清空筛选', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await openLibrary(app);

    assert.equal(await countText(app), '3 份材料 · 1 份原件缺失');
    assert.deepEqual(await rowNames(app), ['答辩状（初稿）.docx', '微信聊天记录导出.txt', '借条扫描件.pdf']);
    const cells = await page.locator('.materials-table tbody tr').evaluateAll((rows) =>
      rows.map((row) => ({
        missing: row.classList.contains('is-missing'),
        cells: [...row.cells].slice(1).map((cell) => cell.innerText.replace(/\n/g, ' / ')),
      })),
    );
    assert.deepEqual(cells, [
      { missing: true, cells: [`${CASE_TWO} / 未关联事件`, '诉讼文书', '本地文件', '50.0 KB', '2026-03-02 04:30', '原件缺失', '重新定位'] },
      { missing: false, cells: [`${CASE_ONE} / 事件：收到委托人提交的借条扫描件与微信记录`, '微信材料', '聊天导出', '18.0 KB', '2026-03-01 09:30', '已归档', '定位'] },
      { missing: false, cells: [`${CASE_ONE} / 事件：收到委托人提交的借条扫描件与微信记录`, '证据材料', '本地文件', '1.0 MB', '2026-03-01 09:30', '已归档', '定位'] },
    ]);
    assert.equal(await page.locator('.materials-table caption').textContent(), '材料库');
    // The case filter lists every case once it is opened.
    await page.locator('.materials-case').focus();
    assert.deepEqual(await page.locator('.materials-case option').allTextContents(), ['全部案卷', CASE_ONE, CASE_TWO]);

    // Typing reloads once, 260 ms after the last key, and keeps the caret.
    await page.clock.pauseAt(new Date(FIXED_NOW));
    await page.locator('#material-search').click();
    await page.keyboard.type('借条');
    await page.clock.runFor(259);
    assert.equal((await rowNames(app)).length, 3, 'nothing before the pause');
    await page.clock.runFor(1);
    await afterFrames(page, async () => assert.deepEqual(await rowNames(app), ['借条扫描件.pdf']));
    assert.equal(await countText(app), '1 份材料');
    assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart]), ['material-search', 2]);
    await page.clock.resume();

    // A category that the search result does not hold: the filtered empty state.
    await page.locator('.materials-category').selectOption('诉讼文书');
    await page.waitForSelector('.materials-view .empty-state');
    assert.deepEqual(await emptyState(app), ['没有匹配的材料', '调整搜索词、类别或案卷筛选后再试。', '清空筛选']);
    assert.equal(await countText(app), '0 份材料');

    await page.locator('.materials-view .empty-state button', { hasText: '清空筛选' }).click();
    await eventually(async () => assert.equal((await rowNames(app)).length, 3));
    assert.deepEqual(await app.run(([{ store }]) => store.state.materialFilter), { query: '', category: '', caseId: '' });
    assert.equal(await page.locator('#material-search').inputValue(), '');
    assert.equal(await page.locator('.materials-category').inputValue(), '');

    await page.locator('.materials-case').selectOption('case-2');
    await eventually(async () => assert.deepEqual(await rowNames(app), ['答辩状（初稿）.docx']));
    assert.equal(await countText(app), '1 份材料 · 1 份原件缺失');
    await app.screenshot('materials-filtered-by-case');
  });

  test('a filter on a case the list does not hold keeps its option', async (t) => {
    for (const [selected, label] of [['case-2', CASE_TWO], [null, '当前案卷']]) {
      const app = await suite.open(t, {
        beforeBoot: (opened) =>
          opened.run(async ([{ mock, store }, caseId]) => {
            await mock.mockInvoke('case_archive', { caseId: 'case-2' });
            store.state.materialFilter.caseId = 'case-2';
            if (caseId) store.state.selectedCaseId = caseId;
          }, selected),
      });
      if (selected) await app.run(([{ store }]) => store.loadCaseData());
      await openLibrary(app);
      await app.page.locator('.materials-case').focus();
      const options = await app.page.locator('.materials-case option').evaluateAll((items) =>
        items.map((item) => [item.value, item.textContent, item.selected]),
      );
      assert.deepEqual(options, [['', '全部案卷', false], ['case-2', label, true], ['case-1', CASE_ONE, false]], label);
      assert.deepEqual(await rowNames(app), ['答辩状（初稿）.docx']);
      await app.close();
    }
  });

  test('an empty library invites the first archive; without cases 归入材料 is disabled', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: (opened) =>
        opened.run(async ([{ mock }]) => {
          mock.mockStore.materials.length = 0;
          for (const item of mock.mockStore.cases) item.status = 'archived';
        }),
    });
    const { page } = app;
    await openLibrary(app);
    assert.deepEqual(await emptyState(app), ['材料库为空', '选择本地文件归入案卷后，原件复制到受控目录，索引与案卷、事件互链。', '选择文件归入']);
    assert.equal(await countText(app), '0 份材料');
    const archive = await app.command('归入材料').evaluate((button) => [button.disabled, button.getAttribute('aria-disabled'), button.title]);
    assert.deepEqual(archive, [true, 'true', '请先建立案卷']);
    assert.deepEqual(await page.locator('.zk-toolbar .zk-command').allTextContents(), ['归入材料', '检查缺失', '打开附件目录']);
  });
});

describe('archive dialog', () => {
  test('picked files, the stops of the form and a new material event', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: (opened) =>
        opened.run(async ([{ mock, store }]) => {
          await mock.mockInvoke('case_archive', { caseId: 'case-2' });
          await mock.mockInvoke('case_create', { input: { title: '张三劳动争议案' } });
          store.state.caseFilter.includeArchived = true;
        }),
    });
    const { page } = app;
    await openLibrary(app);
    await app.command('归入材料').click();
    await page.waitForSelector('.materials-archive-form');

    assert.equal(await page.locator('.modal-title').textContent(), '归入材料');
    assert.equal(await page.locator('.modal-subtitle').count(), 0);
    const caseSelect = page.locator('select[name="caseId"]');
    assert.equal(await caseSelect.inputValue(), '', 'no case is chosen for the user');
    assert.deepEqual(await caseSelect.locator('option').allTextContents(), ['请选择案卷', `${CASE_TWO}（已归档）`, '张三劳动争议案', CASE_ONE]);
    assert.equal(await page.locator('select[name="category"]').inputValue(), '证据材料');
    assert.equal(await page.locator('select[name="source"]').inputValue(), 'file');
    assert.equal(await page.locator('input[name="relation"]:checked').inputValue(), 'none');
    assert.equal(await page.locator('[data-archive-files]').textContent(), '尚未选择文件');
    assert.equal(await formError(app).isHidden(), true);

    const submit = page.locator('.modal-footer [data-submit]');
    await submit.click();
    assert.equal(await formError(app).textContent(), '请先选择要归档的文件');

    // Two picks of the same files list each file once.
    await page.locator('[data-archive-pick]').click();
    await page.waitForSelector('.archive-file-chip');
    await page.locator('[data-archive-pick]').click();
    await page.waitForFunction(() => document.querySelector('[data-archive-pick]').textContent === '选择文件');
    assert.deepEqual(await chipTexts(app), ['借条扫描件.pdf\n125.0 KB · PDF', '微信聊天记录导出.txt\n125.0 KB · TXT']);
    assert.equal(await formError(app).isHidden(), true, 'a pick clears the error line');
    await page.locator('[aria-label="移除微信聊天记录导出.txt"]').click();
    assert.deepEqual(await chipTexts(app), ['借条扫描件.pdf\n125.0 KB · PDF']);

    await submit.click();
    assert.equal(await formError(app).textContent(), '请选择材料归属的案卷');

    // Linking to an existing event of a case without events.
    await caseSelect.selectOption('case-101');
    await page.locator('input[name="relation"][value="existing"]').check();
    const eventSelect = page.locator('select[name="eventId"]');
    await eventually(async () =>
      assert.deepEqual(await eventSelect.locator('option').allTextContents(), ['该案卷暂无办案事件，可改为新建材料收发事件']),
    );
    assert.equal(await page.locator('[data-relation-panel="new"]').isHidden(), true);
    await submit.click();
    assert.equal(await formError(app).textContent(), '请选择要关联的既有事件，或改为不关联事件');

    // A case with events lists them newest first at +08:00.
    await caseSelect.selectOption('case-1');
    await eventually(async () =>
      assert.deepEqual(await eventSelect.locator('option').allTextContents(), [
        '请选择事件',
        '2026-03-02 07:30 · 电话 · 与委托人电话核对借条原件与转账记录',
        '2026-03-01 09:30 · 材料收发 · 收到委托人提交的借条扫描件与微信记录',
        '2026-02-27 09:30 · 会谈 · 与委托人会谈梳理借款经过',
      ]),
    );

    // A new material event: its title and time are checked.
    await page.locator('input[name="relation"][value="new"]').check();
    assert.equal(await page.locator('[data-relation-panel="existing"]').isHidden(), true);
    assert.equal(await page.locator('input[name="eventOccurredAt"]').inputValue(), '2026-03-02T09:30');
    await page.locator('input[name="eventTitle"]').fill('   ');
    await submit.click();
    assert.equal(await formError(app).textContent(), '请填写材料收发事件的标题');
    await page.locator('input[name="eventTitle"]').fill('  收到委托人补充的借条照片 ');
    await page.locator('input[name="eventOccurredAt"]').fill('');
    await submit.click();
    assert.equal(await formError(app).textContent(), '材料收发事件的发生时间格式不正确');
    await app.screenshot('materials-archive-dialog');

    await page.locator('input[name="eventOccurredAt"]').fill('2026-03-01T15:20');
    await page.locator('input[name="eventParticipants"]').fill('王晓明');
    await page.locator('input[name="note"]').fill('委托人微信提交');
    await page.locator('select[name="category"]').selectOption('微信材料');
    await page.locator('select[name="source"]').selectOption('image');
    await submit.click();
    await page.waitForSelector('.modal-backdrop', { state: 'detached' });
    await eventually(async () =>
      assert.deepEqual(await toasts(app), [`已归入 1 份材料到「${CASE_ONE}」，并新建材料收发事件`]),
    );

    const written = await app.run(([{ mock }]) => {
      const material = mock.mockStore.materials.at(-1);
      const event = mock.mockStore.events.find((item) => item.id === material.eventId);
      return {
        material: [material.caseId, material.originalName, material.category, material.source, material.note],
        event: [event.caseId, event.eventType, event.source, event.title, event.summary, event.occurredAt, event.participants],
      };
    });
    assert.deepEqual(written, {
      material: ['case-1', '借条扫描件.pdf', '微信材料', 'image', '委托人微信提交'],
      event: ['case-1', 'material', 'material_archive', '收到委托人补充的借条照片', '委托人微信提交', '2026-03-01T07:20:00.000Z', '王晓明'],
    });
    assert.equal((await rowNames(app))[0], '借条扫描件.pdf', 'the library is read again');
    assert.equal(await countText(app), '4 份材料 · 1 份原件缺失');
    assert.equal(await page.locator('.zk-module', { hasText: '材料归档' }).locator('.zk-module-count').textContent(), '4');
    assert.match((await app.statusTexts())[5], /^已保存 /);
  });

  test('from the ledger: the selected case, an existing event, and failures that stay in the dialog', async (t) => {
    const app = await suite.open(t);
    const { page } = app;
    await page.locator('.zk-case-item', { hasText: '王晓明' }).click();
    await page.waitForSelector('.zk-case-item.active');
    await app.command('归入材料').click();
    await page.waitForSelector('.materials-archive-form');
    assert.equal(await page.locator('select[name="caseId"]').inputValue(), 'case-1', 'the ledger\'s case is preselected');

    // A failed preview keeps the list as it was.
    await app.run(([{ mock }]) => mock.mockFailNext('material_preview', { code: 'io', message: '文件操作失败：权限不足' }));
    await page.locator('[data-archive-pick]').click();
    await eventually(async () => assert.equal(await formError(app).textContent(), '读取文件失败：文件操作失败：权限不足'));
    assert.equal(await page.locator('[data-archive-files]').textContent(), '尚未选择文件');
    await page.locator('[data-archive-pick]').click();
    await page.waitForSelector('.archive-file-chip');

    // A failed event list says so in the select and in the error line.
    await app.run(([{ mock }]) => mock.mockFailNext('event_list', { code: 'db', message: '数据库操作失败：database is locked' }));
    await page.locator('input[name="relation"][value="existing"]').check();
    const eventSelect = page.locator('select[name="eventId"]');
    await eventually(async () => assert.deepEqual(await eventSelect.locator('option').allTextContents(), ['读取事件失败，请重试']));
    assert.equal(await formError(app).textContent(), '读取该案卷事件失败：数据库操作失败：database is locked');
    assert.equal(await eventSelect.isEnabled(), true);

    // Choosing the case again reads its events; the other modes reset the select.
    await page.locator('input[name="relation"][value="none"]').check();
    await page.locator('select[name="caseId"]').selectOption('case-2');
    assert.deepEqual(await eventSelect.locator('option').allTextContents(), ['该案卷暂无办案事件']);
    await page.locator('input[name="relation"][value="existing"]').check();
    await eventually(async () => assert.equal(await eventSelect.locator('option').count(), 2));
    await eventSelect.selectOption('event-4');

    // The backend's refusal stays in the dialog.
    await app.run(([{ mock }]) =>
      mock.mockFailNext('material_archive', { code: 'conflict', message: '案卷已归档，不能新增记录；请先恢复案卷' }),
    );
    const submit = page.locator('.modal-footer [data-submit]');
    await submit.click();
    await eventually(async () => assert.equal(await formError(app).textContent(), '案卷已归档，不能新增记录；请先恢复案卷'));
    assert.equal(await submit.textContent(), '归入案卷', 'the busy button is restored');
    assert.equal(await app.run(([{ mock }]) => mock.mockStore.materials.length), 3);

    // Archived, but the re-read fails: an action error and no success toast.
    await app.run(([{ mock }]) => mock.mockFailNext('material_list', { code: 'db', message: '数据库操作失败：disk I/O error' }));
    await submit.click();
    await page.waitForSelector('.modal-backdrop', { state: 'detached' });
    await page.waitForSelector('.status-error');
    const message = '材料已归入，但界面刷新失败：数据库操作失败：disk I/O error';
    assert.equal(await page.locator('.status-text').textContent(), message);
    assert.deepEqual(await toasts(app), [message]);
    assert.deepEqual(await errorToasts(app), [message]);
    const linked = await app.run(([{ mock }]) => mock.mockStore.materials.slice(3).map((item) => [item.caseId, item.eventId]));
    assert.deepEqual(linked, [['case-2', 'event-4'], ['case-2', 'event-4']]);
  });
});

describe('check, open, reveal and relocate', () => {
  test('the check toasts the missing originals in the error tone, or that none are missing', async (t) => {
    const app = await suite.open(t, {
      beforeBoot: (opened) =>
        opened.run(([{ mock }]) => {
          mock.mockStore.materials.find((item) => item.id === 'material-1').status = 'missing';
        }),
    });
    const { page } = app;
    await openLibrary(app);
    await app.command('检查缺失').click();
    await eventually(async () =>
      assert.deepEqual(await errorToasts(app), ['检查完成：发现 2 份材料原件缺失，可逐条重新定位']),
    );
    assert.equal(await countText(app), '3 份材料 · 2 份原件缺失');
    assert.equal(await page.locator('.materials-table tr.is-missing').count(), 2);
    assert.match((await app.statusTexts())[5], /^已保存 /);
    await app.screenshot('materials-check-missing');

    await app.run(([{ mock }]) => {
      for (const item of mock.mockStore.materials) item.status = 'archived';
    });
    await app.command('检查缺失').click();
    await eventually(async () => assert.equal((await toasts(app)).at(-1), '检查完成：未发现材料缺失'));
    assert.equal(await page.locator('#toast-root .toast.success').count(), 1);
    assert.equal(await countText(app), '3 份材料');
  });

  test('open, reveal and relocate report their step once, in the status bar and a toast', async (t) => {
    const app = await suite.open(t, { beforeBoot: desktopShell });
    const { page } = app;

    // From the ledger, a material of the selected case opens before the library is read.
    await page.locator('.zk-case-item', { hasText: '王晓明' }).click();
    await page.waitForSelector('.zk-case-item.active');
    await clickProbe(app, '<button type="button" data-action="material:open" data-material-id="material-2">x</button>');
    await eventually(async () => assert.deepEqual(await toasts(app), ['已打开原件：借条扫描件.pdf']));
    await clickProbe(app, '<button type="button" data-action="material:open" data-material-id="material-none">x</button>');
    await page.waitForTimeout(50);
    assert.equal((await toasts(app)).length, 1, 'an unknown material does nothing');

    await openLibrary(app);
    const row = (name) => page.locator('.materials-table tbody tr', { hasText: name });
    await row('微信聊天记录导出.txt').locator('button', { hasText: '定位' }).click();
    await eventually(async () => assert.equal((await toasts(app)).at(-1), '已在系统文件管理器中定位原件'));

    // Failures carry their step; a copy that vanished shows as missing at once.
    const failures = [
      ['material_reveal', { code: 'internal', message: '定位文件失败：xdg-open 不可用' }, '定位', '定位原件失败：定位文件失败：xdg-open 不可用'],
      ['material_open', { code: 'conflict', message: VANISHED }, null, `打开原件失败：${VANISHED}`],
      ['material_open', { code: 'conflict', message: `打开原件失败：${VANISHED}` }, null, `打开原件失败：${VANISHED}`],
    ];
    for (const [command, error, button, shown] of failures) {
      await app.run(([{ mock }, [name, reply, vanish]]) => {
        if (vanish) mock.mockStore.materials.find((item) => item.id === 'material-2').status = 'missing';
        mock.mockFailNext(name, reply);
      }, [command, error, command === 'material_open']);
      const target = button ? row('借条扫描件.pdf').locator('button', { hasText: button }) : row('借条扫描件.pdf').locator('.material-file');
      await target.click();
      await eventually(async () => assert.equal(await page.locator('.status-text.status-error').textContent(), shown));
      assert.equal((await errorToasts(app)).at(-1), shown);
    }
    assert.equal(await row('借条扫描件.pdf').getAttribute('class'), 'is-missing');
    assert.deepEqual(await row('借条扫描件.pdf').locator('.material-actions').textContent(), '重新定位');

    // Relocation: a cancelled picker changes nothing.
    const before = await app.statusTexts();
    await queuePick(app, null);
    await row('答辩状（初稿）.docx').locator('button', { hasText: '重新定位' }).click();
    await eventually(async () => assert.equal(await page.evaluate(() => window.__pickerCalls.length), 1));
    assert.deepEqual(await page.evaluate(() => window.__pickerCalls[0]), {
      title: '选择要归档的材料',
      multiple: false,
      filters: [
        { name: '案卷材料', extensions: ['pdf', 'doc', 'docx', 'xls', 'xlsx', 'png', 'jpg', 'jpeg', 'txt', 'md', 'csv', 'eml', 'msg', 'zip'] },
        { name: '全部文件', extensions: ['*'] },
      ],
    });
    await page.waitForTimeout(50);
    assert.deepEqual(await app.statusTexts(), before);

    const relocations = [
      [{ fail: '文件对话框不可用' }, null, '选择文件失败：文件对话框不可用'],
      ['/home/su/其他文件.docx', { code: 'conflict', message: HASH_REFUSAL }, HASH_REFUSAL],
      ['/home/su/消失.docx', { code: 'validation', message: '重新定位失败：所选文件不存在' }, '重新定位失败：所选文件不存在'],
    ];
    for (const [pick, refusal, shown] of relocations) {
      await queuePick(app, pick);
      if (refusal) await app.run(([{ mock }, reply]) => mock.mockFailNext('material_relocate', reply), refusal);
      await row('答辩状（初稿）.docx').locator('button', { hasText: '重新定位' }).click();
      await eventually(async () => assert.equal(await page.locator('.status-text.status-error').textContent(), shown));
      assert.equal((await errorToasts(app)).at(-1), shown);
    }
    assert.equal(await row('答辩状（初稿）.docx').getAttribute('class'), 'is-missing', 'a refused relocation leaves it missing');
    await app.screenshot('materials-relocate-refused');

    await queuePick(app, '/home/su/答辩状.docx');
    await row('答辩状（初稿）.docx').locator('button', { hasText: '重新定位' }).click();
    await eventually(async () => assert.equal((await toasts(app)).at(-1), '已重新定位原件：答辩状（初稿）.docx'));
    assert.equal(await row('答辩状（初稿）.docx').getAttribute('class'), null);
    // The relocation's success takes its own refusals off the status bar.
    assert.equal((await app.statusTexts())[3], '材料归档 · 已加载');
    assert.equal(await page.locator('.status-error').count(), 0);
    assert.equal(await countText(app), '3 份材料 · 1 份原件缺失');

    // The archive dialog asks the window's picker for several files.
    await app.command('归入材料').click();
    await queuePick(app, ['/home/su/合同.PDF', '/home/su/截图']);
    await page.locator('[data-archive-pick]').click();
    await page.waitForSelector('.archive-file-chip');
    assert.equal(await page.evaluate(() => window.__pickerCalls.at(-1).multiple), true);
    assert.deepEqual(await chipTexts(app), ['合同.PDF\n125.0 KB · PDF', '截图\n125.0 KB · 文件']);
  });
});
