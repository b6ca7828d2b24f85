// Dialogs and toasts in a real browser engine: headless Chromium (the Debian
// package, started here) loads the modules from the source tree under the
// same Content-Security-Policy as the application window, with a clock that
// the tests move by hand. Any error the page reports fails the run.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';

import { chromium } from 'playwright-core';

import { errorText } from '../../../ui/js/dialogs.js';

const UI_ROOT = new URL('../../../ui/', import.meta.url);
const ORIGIN = 'http://qinghe.test';
const CHROMIUM = process.env.QINGHE_CHROMIUM ?? '/usr/bin/chromium';
const CSP =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; " +
  "frame-src 'none'; object-src 'none'; base-uri 'none'";

const PAGE = `<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>dialogs</title>
<style>.modal-backdrop{position:fixed;inset:0;display:flex;align-items:center;justify-content:center}
.modal{width:320px;height:200px;background:#fff}</style></head>
<body><div id="app"></div><div id="modal-root"></div><div id="toast-root" class="toast-root"></div>
<script type="module" src="/test/harness.js"></script></body></html>`;

// Exposes the modules to the tests; an inline script would break the CSP.
const HARNESS = `
import * as dialogs from '/js/dialogs.js';
import * as dom from '/js/dom.js';
import * as store from '/js/store.js';
import * as api from '/js/api.js';
window.api = api;
window.dialogs = dialogs;
window.dom = dom;
window.store = store;
window.keysSeen = [];
document.addEventListener('keydown', (event) => window.keysSeen.push(event.key));
document.body.dataset.ready = 'yes';
`;

let browser;
let page;
const pageProblems = [];

before(async () => {
  assert.ok(existsSync(CHROMIUM), `Chromium is needed at ${CHROMIUM} (Debian package "chromium")`);
  browser = await chromium.launch({ executablePath: CHROMIUM, headless: true });
  page = await browser.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') pageProblems.push(message.text());
  });
  page.on('pageerror', (error) => pageProblems.push(String(error)));
  await page.route(`${ORIGIN}/**`, async (route) => {
    const path = new URL(route.request().url()).pathname;
    const headers = { 'Content-Security-Policy': CSP };
    if (path === '/index.html') return route.fulfill({ contentType: 'text/html; charset=utf-8', headers, body: PAGE });
    if (path === '/test/harness.js') return route.fulfill({ contentType: 'text/javascript', headers, body: HARNESS });
    if (path.startsWith('/js/')) {
      const body = await readFile(new URL(`.${path}`, UI_ROOT), 'utf8');
      return route.fulfill({ contentType: 'text/javascript; charset=utf-8', headers, body });
    }
    return route.fulfill({ status: 404, body: '' });
  });
  await page.clock.install({ time: new Date('2026-03-01T00:00:00.000Z') });
  await page.goto(`${ORIGIN}/index.html`);
  await page.waitForSelector('body[data-ready="yes"]', { state: 'attached' });
  // From here on the page's time moves only when a test moves it.
  await page.clock.pauseAt(new Date('2026-03-01T01:00:00.000Z'));
});

after(async () => {
  await browser?.close();
  assert.deepEqual(pageProblems, [], 'the page reported errors (CSP violations included)');
});

/** Closes whatever a test left open and clears the page's records. */
async function resetPage() {
  await page.evaluate(() => {
    window.dialogs.closeModal();
    document.getElementById('toast-root').replaceChildren();
    window.keysSeen.length = 0;
    window.log = [];
  });
}

const openDialogs = () => page.locator('.modal-backdrop').count();
const focusedDescription = () =>
  page.evaluate(() => {
    const element = document.activeElement;
    return element === document.body ? 'body' : `${element.tagName.toLowerCase()}${element.name ? `[${element.name}]` : ''}.${element.className}`;
  });

describe('modal dialogs', () => {
  before(resetPage);

  test('opening a dialog closes the open one first, running its onClose', async () => {
    await page.evaluate(() => {
      const { openModal } = window.dialogs;
      openModal({ title: '第一个', onClose: () => window.log.push('first closed') });
      openModal({ title: '第二个', onClose: () => window.log.push('second closed') });
    });
    assert.equal(await openDialogs(), 1);
    assert.equal(await page.locator('.modal-title').textContent(), '第二个');
    assert.deepEqual(await page.evaluate(() => window.log), ['first closed']);
    await page.evaluate(() => window.dialogs.closeModal());
    assert.equal(await openDialogs(), 0);
    assert.deepEqual(await page.evaluate(() => window.log), ['first closed', 'second closed']);
  });

  test('markup follows the dialog structure and shows texts as text', async () => {
    await resetPage();
    await page.evaluate(() => {
      const { html } = window.dom;
      window.dialogs.openModal({
        title: '<img src=x id=title-image>',
        subtitle: '王某 & 李某',
        body: html`<form><input type="hidden" name="id" value="1"><input name="title"></form>`,
        size: 'lg',
      });
    });
    assert.equal(await page.locator('.modal-title').textContent(), '<img src=x id=title-image>');
    assert.equal(await page.locator('#title-image').count(), 0);
    assert.equal(await page.locator('.modal-subtitle').textContent(), '王某 & 李某');
    assert.equal(await page.locator('section.modal.modal-lg[role="dialog"][aria-modal="true"]').getAttribute('aria-label'),
      '<img src=x id=title-image>');
    assert.equal(await page.locator('.modal-footer [data-modal-close]').textContent(), '关闭');
    assert.equal(await focusedDescription(), 'input[title].');

    await page.evaluate(() => window.dialogs.openModal({ title: 't', body: '<b id="plain-bold">x</b>', size: 'huge' }));
    assert.equal(await page.locator('#plain-bold').count(), 0);
    assert.equal(await page.locator('.modal-body').textContent(), '<b id="plain-bold">x</b>');
    assert.equal(await page.locator('section.modal').getAttribute('class'), 'modal');
  });

  test('Escape closes even from inside an input, and other key handlers still see it', async () => {
    await resetPage();
    await page.evaluate(() =>
      window.dialogs.openModal({ title: 't', body: window.dom.html`<input id="field">` }),
    );
    await page.locator('#field').press('Escape');
    assert.equal(await openDialogs(), 0);
    assert.deepEqual(await page.evaluate(() => window.keysSeen), ['Escape']);
  });

  test('a press on the backdrop closes; a drag from the panel onto the backdrop does not', async () => {
    await resetPage();
    await page.evaluate(() => window.dialogs.openModal({ title: 't' }));
    const panel = await page.locator('section.modal').boundingBox();
    await page.mouse.move(panel.x + 20, panel.y + 20);
    await page.mouse.down();
    await page.mouse.move(5, 5);
    await page.mouse.up();
    assert.equal(await openDialogs(), 1);
    await page.mouse.move(5, 5);
    await page.mouse.down();
    await page.mouse.up();
    assert.equal(await openDialogs(), 0);
  });

  test('every data-modal-close element closes the dialog', async () => {
    await resetPage();
    await page.evaluate(() =>
      window.dialogs.openModal({
        title: 't',
        footer: window.dom.html`<button type="button" class="btn" data-modal-close><span id="inner">放弃</span></button>`,
      }),
    );
    await page.locator('#inner').click();
    assert.equal(await openDialogs(), 0);
  });
});

describe('confirmations', () => {
  before(resetPage);

  const ask = (options) =>
    page.evaluate((given) => {
      window.answer = 'pending';
      window.dialogs.confirmAction(given).then((value) => (window.answer = value));
    }, options);
  const answer = () => page.evaluate(() => window.answer);

  test('only the confirm button answers true', async () => {
    const ways = [
      ['the confirm button', () => page.locator('[data-confirm]').click(), true],
      ['取消', () => page.locator('.modal-footer [data-modal-close]').click(), false],
      ['the close button', () => page.locator('.modal-close').click(), false],
      ['Escape', () => page.keyboard.press('Escape'), false],
      ['the backdrop', () => page.mouse.click(5, 5), false],
      ['another dialog', () => page.evaluate(() => window.dialogs.openModal({ title: '另一个' })), false],
    ];
    for (const [way, act, expected] of ways) {
      await resetPage();
      await ask({ title: '归档案卷', message: '归档「<b>案</b>」后不能再追加流水。', confirmLabel: '归档' });
      await act();
      assert.equal(await answer(), expected, way);
    }
    await resetPage();
  });

  test('an ordinary confirmation starts on its button, a dangerous one on its panel', async () => {
    await resetPage();
    await ask({ title: '确认', message: '继续？' });
    assert.equal(await focusedDescription(), 'button.btn btn-primary');
    assert.equal(await page.locator('.confirm-message').textContent(), '继续？');
    await page.keyboard.press('Enter');
    assert.equal(await answer(), true);

    await resetPage();
    await ask({ title: '删除联系人', message: '确定删除「<i>王某</i>」？', confirmLabel: '删除', danger: true });
    assert.equal(await focusedDescription(), 'section.modal');
    assert.equal(await page.locator('[data-confirm]').getAttribute('class'), 'btn btn-danger');
    assert.equal(await page.locator('.confirm-message').textContent(), '确定删除「<i>王某</i>」？');
    await page.keyboard.press('Enter');
    assert.equal(await answer(), 'pending');
    await page.keyboard.press('Escape');
    assert.equal(await answer(), false);
  });
});

describe('toasts', () => {
  before(resetPage);

  test('a toast stays 3 s, an error 5.2 s, each then leaves within 220 ms', async () => {
    const cases = [
      ['success', 3000, 'check-circle'],
      ['error', 5200, 'alert'],
      ['<b>unknown</b>', 3000, 'check-circle'],
    ];
    for (const [tone, lifetime, iconName] of cases) {
      await resetPage();
      await page.evaluate((given) => window.dialogs.toast('<b>已保存</b>', given), tone);
      const shown = page.locator('#toast-root .toast');
      assert.equal(await shown.getAttribute('class'), `toast ${tone === 'error' ? 'error' : 'success'}`, tone);
      assert.equal(await shown.locator('span').textContent(), '<b>已保存</b>');
      assert.equal(await shown.locator('use').getAttribute('href'), `#i-${iconName}`);
      await page.clock.runFor(lifetime - 1);
      assert.equal(await page.locator('#toast-root .toast.leaving').count(), 0, tone);
      await page.clock.runFor(1);
      assert.equal(await page.locator('#toast-root .toast.leaving').count(), 1, tone);
      await page.clock.runFor(219);
      assert.equal(await shown.count(), 1, tone);
      await page.clock.runFor(1);
      assert.equal(await shown.count(), 0, tone);
    }
  });

  test('toasts are independent, newest last', async () => {
    await resetPage();
    await page.evaluate(() => {
      window.dialogs.toast('一');
      window.dialogs.toast('二', 'error');
    });
    assert.deepEqual(await page.locator('#toast-root .toast span').allTextContents(), ['一', '二']);
    await page.clock.runFor(3220);
    assert.deepEqual(await page.locator('#toast-root .toast span').allTextContents(), ['二']);
  });
});

describe('dialog form helpers', () => {
  before(resetPage);

  test('the form error line is shown and hidden, and made when the form has none', async () => {
    const result = await page.evaluate(() => {
      const { html } = window.dom;
      const { openModal, setFormError } = window.dialogs;
      const seen = [];
      const withLine = openModal({
        title: 't',
        body: html`<form id="f1"><input name="a"><p class="form-error" data-form-error hidden></p></form>`,
      });
      const form1 = withLine.querySelector('#f1');
      setFormError(form1, '<b>标的额必须是非负数字</b>');
      const line1 = form1.querySelector('.form-error');
      seen.push([line1.hidden, line1.textContent]);
      setFormError(form1, '');
      seen.push([line1.hidden, line1.textContent]);

      const without = openModal({ title: 't', body: html`<p id="intro">说明</p><form id="f2"><input name="a"></form>` });
      const form2 = without.querySelector('#f2');
      setFormError(form2, '保存失败');
      setFormError(form2, '再次失败');
      const lines = without.querySelectorAll('.form-error[data-form-error]');
      seen.push([lines.length, without.querySelector('.modal-body').firstElementChild === lines[0], lines[0].textContent]);
      return seen;
    });
    assert.deepEqual(result, [
      [false, '<b>标的额必须是非负数字</b>'],
      [true, ''],
      [1, true, '再次失败'],
    ]);
  });

  test('form values are the submitted fields, the last of a repeated name', async () => {
    const values = await page.evaluate(() => {
      const root = window.dialogs.openModal({
        title: 't',
        body: window.dom.html`<form>
          <input name="title" value=" 标题 ">
          <input type="checkbox" name="includeInternal" checked>
          <input type="checkbox" name="includeContacts">
          <input type="checkbox" name="eventTypes" value="phone" checked>
          <input type="checkbox" name="eventTypes" value="meeting" checked>
          <select name="kind"><option value="todo">待办</option><option value="deadline" selected>期限</option></select>
          <textarea name="note">备注</textarea>
          <input name="locked" value="x" disabled>
        </form>`,
      });
      return window.dialogs.formValues(root.querySelector('form'));
    });
    assert.deepEqual(values, {
      title: ' 标题 ',
      includeInternal: 'on',
      eventTypes: 'meeting',
      kind: 'deadline',
      note: '备注',
    });
  });

  test('a busy button is disabled while the action runs and restored after success or failure', async () => {
    const result = await page.evaluate(async () => {
      const { html } = window.dom;
      const { openModal, withButtonBusy } = window.dialogs;
      const root = openModal({
        title: 't',
        footer: html`<button type="button" class="btn btn-primary" data-submit>${window.dom.icon('check')}保存</button>`,
      });
      const button = root.querySelector('[data-submit]');
      const original = button.innerHTML;
      const seen = [];
      let release;
      const running = withButtonBusy(button, () => new Promise((resolve) => (release = resolve)), '保存中…');
      seen.push([button.disabled, button.textContent]);
      release('ok');
      seen.push(await running);
      seen.push([button.disabled, button.innerHTML === original]);
      const failed = await withButtonBusy(button, () => Promise.reject(new Error('保存失败'))).catch((error) => error.message);
      seen.push(failed, [button.disabled, button.innerHTML === original]);
      return seen;
    });
    assert.deepEqual(result, [[true, '保存中…'], 'ok', [false, true], '保存失败', [false, true]]);
  });

  test('a busy button whose dialog closed meanwhile is left alone', async () => {
    const result = await page.evaluate(async () => {
      const { openModal, closeModal, withButtonBusy } = window.dialogs;
      const root = openModal({ title: 't', footer: window.dom.html`<button type="button" class="btn" data-submit>保存</button>` });
      const button = root.querySelector('[data-submit]');
      await withButtonBusy(button, async () => closeModal(), '保存中…');
      return [button.isConnected, button.disabled, button.textContent];
    });
    assert.deepEqual(result, [false, true, '保存中…']);
  });
});

describe('questions with several answers', () => {
  before(resetPage);

  test('the clicked answer resolves with its value; every other way of closing with null', async () => {
    const ways = [
      ['放弃修改', () => page.locator('[data-choice]', { hasText: '放弃修改' }).click(), 'discard'],
      ['保存版本', () => page.locator('[data-choice]', { hasText: '保存版本' }).click(), 'save'],
      ['取消', () => page.locator('.modal-footer [data-modal-close]').click(), null],
      ['Escape', () => page.keyboard.press('Escape'), null],
      ['the backdrop', () => page.mouse.click(5, 5), null],
      ['another dialog', () => page.evaluate(() => window.dialogs.openModal({ title: '另一个' })), null],
    ];
    for (const [way, act, expected] of ways) {
      await resetPage();
      await page.evaluate(() => {
        window.answer = 'pending';
        window.dialogs
          .chooseAction({
            title: '正文有未保存的修改',
            message: '<b>保存</b>？',
            choices: [
              { value: 'discard', label: '放弃修改', tone: 'danger' },
              { value: 'save', label: '保存版本', tone: 'primary' },
            ],
          })
          .then((value) => (window.answer = value));
      });
      assert.deepEqual(await page.locator('.modal-footer button').allTextContents(), ['取消', '放弃修改', '保存版本'], way);
      assert.equal(await focusedDescription(), 'button.btn btn-primary', way);
      await act();
      assert.equal(await page.evaluate(() => window.answer), expected, way);
    }
    await resetPage();
  });
});

describe('form dialogs', () => {
  before(resetPage);

  /** Opens a form dialog with a text field, a select, a date field and a picked-items list; `window.formLog` records writes. */
  const openForm = (extra = {}) =>
    page.evaluate((options) => {
      const { html } = window.dom;
      window.formLog = [];
      window.picked = [];
      window.form = window.dialogs.openFormDialog({
        title: '表单',
        fields: [
          { name: 'title', label: '标题', value: '原题' },
          { name: 'kind', label: '类型', type: 'select', options: [{ value: 'a', label: '甲' }, { value: 'b', label: '乙' }], value: 'a' },
          { name: 'day', label: '委托日期', type: 'date', value: '2026-03-01' },
          html`<div data-panel hidden>${window.dialogs.formField({ name: 'at', label: '发生时间', type: 'datetime', value: '2026-03-01T09:00' })}</div>`,
        ],
        submitLabel: '保存',
        local: () => window.picked,
        read: (dialog) => dialog.values(),
        write: async (input) => {
          window.formLog.push(input);
          if (options.refuse) throw new Error(options.refuse);
          return 'reply';
        },
        after: (reply, dialog, flags) => window.formLog.push(['after', reply, flags.wasOpen]),
      });
    }, extra);
  const dismissedBy = async (act) => {
    await act();
    return page.evaluate(() => ({
      open: document.querySelectorAll('.modal-backdrop').length === 1,
      asking: document.querySelector('.modal-footer.is-asking > .modal-discard') !== null,
      focused: document.activeElement.closest('.modal-discard') ? document.activeElement.textContent : '',
    }));
  };
  const escape = () => page.keyboard.press('Escape');
  const backdrop = () => page.mouse.click(5, 5);

  test('an untouched dialog closes at once; a changed one asks before Escape or the backdrop discard it', async () => {
    const closedAtOnce = { open: false, asking: false, focused: '' };
    // The question starts on 继续编辑, so Enter keeps the input.
    const asking = { open: true, asking: true, focused: '继续编辑' };
    const editing = { open: true, asking: false, focused: '' };
    const changes = [
      ['a typed text', () => page.locator('[name="title"]').fill('新题')],
      ['a chosen option', () => page.locator('[name="kind"]').selectOption('b')],
      ['a picked item', () => page.evaluate(() => window.picked.push('/tmp/a.pdf'))],
    ];
    for (const [way, dismiss] of [['Escape', escape], ['the backdrop', backdrop]]) {
      await resetPage();
      await openForm();
      assert.deepEqual(await dismissedBy(dismiss), closedAtOnce, `untouched, ${way}`);

      // A select filled from a reply, and a value typed and typed back, are no change.
      await openForm();
      await page.evaluate(() => window.form.fill('kind', [['c', '丙'], ['d', '丁']], 'd'));
      await page.locator('[name="title"]').fill('临时');
      await page.locator('[name="title"]').fill('原题');
      assert.deepEqual(await dismissedBy(dismiss), closedAtOnce, `filled and typed back, ${way}`);

      for (const [change, act] of changes) {
        await openForm();
        await act();
        assert.deepEqual(await dismissedBy(dismiss), asking, `${change}, ${way}`);
        // Escape or 继续编辑 answer the question by keeping the input; a second press on the backdrop changes nothing.
        assert.deepEqual(await dismissedBy(backdrop), asking, `${change}, ${way}, the backdrop again`);
        assert.deepEqual(await dismissedBy(escape), editing, `${change}, ${way}, Escape keeps editing`);
        assert.deepEqual(await dismissedBy(dismiss), asking, `${change}, ${way}, asked again`);
        assert.deepEqual(await dismissedBy(() => page.locator('[data-discard-keep]').click()), editing, `${change}, 继续编辑`);
        assert.deepEqual(await dismissedBy(dismiss), asking);
        assert.deepEqual(await dismissedBy(() => page.locator('[data-discard-confirm]').click()), closedAtOnce, `${change}, 放弃修改`);
        assert.deepEqual(await page.evaluate(() => window.formLog), [], 'nothing was written');
      }
    }

    // 取消 and the close button are deliberate: they close at once.
    for (const button of ['.modal-footer [data-modal-close]', '.modal-close']) {
      await openForm();
      await page.locator('[name="title"]').fill('新题');
      assert.deepEqual(await dismissedBy(() => page.locator(button).click()), closedAtOnce, button);
    }
  });

  test('a year outside 1900 to 9999, or a date left half typed, stops the save with the field\'s label; a hidden field is not checked', async () => {
    const cases = [
      ['0001-12-12', '委托日期须在 1900 年至 9999 年之间'],
      ['1899-12-31', '委托日期须在 1900 年至 9999 年之间'],
      ['10000-01-01', '委托日期须在 1900 年至 9999 年之间'],
      ['1900-01-01', ''],
      ['9999-12-31', ''],
    ];
    for (const [day, message] of cases) {
      await resetPage();
      await openForm();
      await page.evaluate((value) => {
        window.form.field('day').value = value;
        window.form.field('at').value = '0001-01-01T00:00';
      }, day);
      await page.locator('[data-submit]').click();
      const error = page.locator('[data-form-error]');
      if (message) {
        assert.equal(await error.textContent(), message, day);
        assert.equal(await error.isVisible(), true, day);
        assert.deepEqual(await page.evaluate(() => window.formLog), [], `${day} is not sent`);
      } else {
        await page.waitForFunction(() => window.formLog.length === 2);
        assert.equal(await page.evaluate(() => window.formLog[0].day), day);
      }
    }
    // The same field in use is checked.
    await resetPage();
    await openForm();
    await page.evaluate(() => {
      window.form.root.querySelector('[data-panel]').hidden = false;
      window.form.field('at').value = '0001-01-01T00:00';
    });
    await page.locator('[data-submit]').click();
    assert.equal(await page.locator('[data-form-error]').textContent(), '发生时间须在 1900 年至 9999 年之间');

    // A field left half typed reads as empty: refused by name while in use, not checked once hidden.
    await resetPage();
    await openForm();
    await page.evaluate(() => {
      window.form.root.querySelector('[data-panel]').hidden = false;
    });
    await page.locator('[name="at"]').focus();
    await page.keyboard.press('Backspace');
    await page.locator('[data-submit]').click();
    assert.equal(await page.locator('[data-form-error]').textContent(), '发生时间必须是完整的日期和时间');
    assert.deepEqual(await page.evaluate(() => window.formLog), [], 'the half-typed field is not sent');
    await page.evaluate(() => {
      window.form.root.querySelector('[data-panel]').hidden = true;
    });
    await page.locator('[data-submit]').click();
    await page.waitForFunction(() => window.formLog.length === 2);
    await resetPage();
  });

  test('only the newest answer fills a select, and none after the dialog closed', async () => {
    await resetPage();
    await openForm();
    const seen = await page.evaluate(async () => {
      const form = window.form;
      const pending = [];
      const request = () => new Promise((resolve, reject) => pending.push({ resolve, reject }));
      const fill = (tag) => (reply) => form.fill('kind', [[reply, `${tag} ${reply}`]]);
      const fail = (error) => form.fill('kind', [['', `失败 ${error.message}`]]);
      const options = () => [...form.field('kind').options].map((option) => option.textContent);
      const first = form.answer('kind', request, { waiting: [['', '读取中…']], fill: fill('一'), fail });
      const second = form.answer('kind', request, { waiting: [['', '读取中…']], fill: fill('二'), fail });
      const seen = [[form.field('kind').disabled, options(), form.answered('kind')]];
      pending[1].resolve('b');
      await second;
      seen.push([form.field('kind').disabled, options(), form.answered('kind')]);
      pending[0].reject(new Error('晚到'));
      await first;
      seen.push([form.field('kind').disabled, options(), form.answered('kind')]);
      // A field settled at once drops the answer still on its way.
      const third = form.answer('kind', request, { fill: fill('三'), fail });
      form.settle('kind', [['', '请先选择案卷']], { disabled: true });
      pending[2].resolve('c');
      await third;
      seen.push([form.field('kind').disabled, options(), form.answered('kind')]);
      // An answer after the dialog closed fills nothing.
      const fourth = form.answer('kind', request, { fill: fill('四'), fail });
      form.close();
      pending[3].resolve('d');
      await fourth;
      seen.push([form.open, options()]);
      return seen;
    });
    assert.deepEqual(seen, [
      [true, ['读取中…'], false],
      [false, ['二 b'], true],
      [false, ['二 b'], true],
      [true, ['请先选择案卷'], false],
      [false, ['请先选择案卷']],
    ]);
  });
});

describe('a form dialog whose write is on its way', () => {
  before(resetPage);

  /** Opens a form dialog whose writes wait in `window.writes` until the test settles them. */
  const openHeld = (extra = {}) =>
    page.evaluate((options) => {
      window.formLog = [];
      window.writes = [];
      window.form = window.dialogs.openFormDialog({
        title: '表单',
        fields: [{ name: 'title', label: '标题', value: '' }],
        submitLabel: '保存',
        submitOnEnter: options.submitOnEnter ?? false,
        formId: 'held-form',
        read: (dialog) => dialog.values(),
        write: (input) => new Promise((resolve, reject) => window.writes.push({ input, resolve, reject })),
        after: (reply, dialog, flags) => {
          window.formLog.push(['after', reply, flags.wasOpen]);
          if (options.afterFails && window.formLog.length === 1) throw new Error('界面刷新失败');
        },
      });
    }, extra);
  const seen = () =>
    page.evaluate(() => ({
      titles: [...document.querySelectorAll('.modal-title')].map((title) => title.textContent),
      asking: document.querySelector('.modal-discard') !== null,
      note: document.querySelector('.modal-writing')?.textContent ?? '',
      busy: document.querySelector('section.modal')?.getAttribute('aria-busy') ?? null,
      error: document.querySelector('[data-form-error]:not([hidden])')?.textContent ?? '',
      typed: document.querySelector('[name="title"]')?.value ?? null,
    }));
  const save = async () => {
    await page.locator('[data-submit]').click();
    await page.waitForFunction(() => window.writes.length === 1);
  };
  const settle = (outcome) =>
    page.evaluate(async (written) => {
      const [held] = window.writes;
      if (written) held.resolve('reply');
      else held.reject(new Error('磁盘已满'));
      await window.api.allFinished();
    }, outcome === 'written');

  test('no way of closing drops it or asks about dropping its input: the dialog waits, busy, and closes once it is written', async () => {
    const waiting = { titles: ['表单'], asking: false, busy: 'true', error: '', typed: '新题' };
    const kept = { titles: ['表单'], note: '', busy: null, error: '磁盘已满', typed: '新题' };
    // [way, what it does, the note while the write waits, titles once written, after's wasOpen, asking once refused]
    const ways = [
      ['Escape', () => page.keyboard.press('Escape'), '完成后自动关闭', [], false, false],
      ['the backdrop', () => page.mouse.click(5, 5), '完成后自动关闭', [], false, false],
      ['取消', () => page.locator('.modal-footer [data-modal-close]').click(), '完成后自动关闭', [], false, false],
      ['the close button', () => page.locator('.modal-close').click(), '完成后自动关闭', [], false, false],
      ['another dialog', () => page.evaluate(() => window.dialogs.openModal({ title: '下一个' })), '', ['下一个'], true, true],
      [
        'the window closing',
        () =>
          page.evaluate(() => {
            window.dialogs.mayReplaceModal().then((answer) => (window.answer = answer));
          }),
        '',
        [],
        true,
        true,
      ],
    ];
    for (const [way, act, note, closedTo, wasOpen, askingOnceRefused] of ways) {
      for (const outcome of ['written', 'refused']) {
        const what = `${way}, ${outcome}`;
        await resetPage();
        await page.evaluate(() => (window.answer = 'pending'));
        await openHeld();
        await page.locator('[name="title"]').fill('新题');
        await save();
        await act();
        assert.deepEqual(await seen(), { ...waiting, note }, `${what}: while the write waits`);
        assert.equal(await page.evaluate(() => window.answer), 'pending', what);
        await settle(outcome);
        if (outcome === 'written') {
          assert.deepEqual((await seen()).titles, closedTo, what);
          assert.deepEqual(await page.evaluate(() => window.formLog), [['after', 'reply', wasOpen]], what);
          if (way === 'the window closing') assert.equal(await page.evaluate(() => window.answer), true, what);
        } else {
          // Refused: the input stays, and only now, with it unsaved, does a way that would drop it ask.
          assert.deepEqual(await seen(), { ...kept, asking: askingOnceRefused }, what);
          assert.deepEqual(await page.evaluate(() => window.formLog), [], what);
          assert.equal(await page.evaluate(() => window.answer), 'pending', what);
        }
      }
    }
    await resetPage();
  });

  test('a save asked for while the discard question waits does not start, so the question never goes unanswered', async () => {
    await resetPage();
    await openHeld({ submitOnEnter: true });
    await page.locator('[name="title"]').fill('新题');
    await page.keyboard.press('Escape');
    await page.locator('.modal-discard').waitFor();
    await page.locator('[name="title"]').press('Enter');
    assert.deepEqual(await page.evaluate(() => window.writes.length), 0);
    assert.equal((await seen()).asking, true);
    await resetPage();
  });

  test('a failure after the write stays in the status bar until the same dialog saves again', async () => {
    await resetPage();
    const status = () => page.evaluate(() => [window.store.state.status.text, window.store.state.status.tone]);
    // The failure is written to the console as well; here it is expected.
    const logged = await page.evaluateHandle(() => {
      const errors = [];
      const original = console.error;
      console.error = (error) => errors.push(String(error?.message ?? error));
      return { errors, restore: () => (console.error = original) };
    });
    await page.evaluate(() => window.store.setStatus('案件台账 · 已加载'));
    await openHeld({ afterFails: true });
    await save();
    await settle('written');
    assert.deepEqual(await status(), ['界面刷新失败', 'error']);
    assert.deepEqual(await logged.evaluate(({ errors, restore }) => (restore(), errors)), ['界面刷新失败']);

    await openHeld();
    await save();
    await settle('written');
    assert.deepEqual(await status(), ['案件台账 · 已加载', '']);
    await resetPage();
  });
});

describe('a dialog opened over one with changes', () => {
  before(resetPage);

  test('waits for the discard question: 放弃修改 opens it; 继续编辑 or another way of closing never does, and ends its caller at once', async () => {
    // [how the next dialog opens, the answer, the dialogs' titles after it, how the opened one ended]
    const answers = {
      放弃修改: '[data-discard-confirm]',
      继续编辑: '[data-discard-keep]',
      'the close button': '.modal-close',
    };
    const cases = [
      ['dialog', '放弃修改', ['下一个'], []],
      ['dialog', '继续编辑', ['表单'], ['next closed']],
      ['dialog', 'the close button', [], ['next closed']],
      ['confirmation', '放弃修改', ['下一个'], []],
      ['confirmation', '继续编辑', ['表单'], [false]],
      ['confirmation', 'the close button', [], [false]],
    ];
    for (const [opener, answer, titles, ended] of cases) {
      await resetPage();
      await page.evaluate(() => {
        window.form = window.dialogs.openFormDialog({
          title: '表单',
          fields: [{ name: 'title', label: '标题', value: '' }],
          submitLabel: '保存',
          read: () => ({}),
          write: async () => null,
        });
      });
      await page.locator('[name="title"]').fill('已填写');
      await page.evaluate((kind) => {
        const ended = [];
        window.ended = ended;
        if (kind === 'confirmation') {
          window.dialogs.confirmAction({ title: '下一个', message: '确认？' }).then((value) => ended.push(value));
        } else {
          window.dialogs.openModal({ title: '下一个', onClose: () => ended.push('next closed') });
        }
      }, opener);
      await page.locator('.modal-discard').waitFor();
      await page.locator(answers[answer]).click();
      // The answer settles in promise callbacks; these run before the next task.
      await page.evaluate(() => new Promise((done) => queueMicrotask(() => queueMicrotask(done))));
      const what = `${opener}, ${answer}`;
      assert.deepEqual(await page.locator('.modal-title').allTextContents(), titles, what);
      assert.deepEqual(await page.evaluate(() => window.ended), ended, what);
      if (titles[0] === '表单') assert.equal(await page.locator('[name="title"]').inputValue(), '已填写', what);
    }
  });
});

test('the whole module graph runs in the browser on the mock backend', async () => {
  const loaded = await page.evaluate(async () => {
    await window.store.init();
    return [window.store.state.cases.length, window.store.state.status.text];
  });
  assert.deepEqual(loaded, [2, '本地工作区就绪']);
});

test('the text of an error', () => {
  const cases = [
    [{ name: 'AppError', code: 'not_found', message: '案件不存在：c1' }, '案件不存在：c1'],
    [new Error('失败了'), '失败了'],
    ['网络不可用', '网络不可用'],
    [{ message: '' }, '操作失败'],
    [{}, '操作失败'],
    [null, '操作失败'],
    [undefined, '操作失败'],
  ];
  for (const [error, text] of cases) assert.equal(errorText(error), text);
});
