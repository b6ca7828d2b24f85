// The keyboard and the dialogs in a real browser on the mock backend: while
// a dialog is open, Tab and Shift+Tab go round its own controls and never
// reach the page behind the backdrop; a confirmation holds the focus from
// the moment it opens (a dangerous one on its panel, so that Enter answers
// nothing); and closing gives the focus back to the control that opened the
// dialog, or to the same control drawn afresh, or, when that control is
// gone, to the part of the page that held it.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { CASE_ONE, browserSuite, toastTexts } from './harness.mjs';
import { clearCommands, commandNames, dialog, openCase, openRecorded, waitForToast } from './cases-support.mjs';

const suite = browserSuite('dialog-focus');

/** Where the focus stands: "dialog:<what>" inside the open dialog, else "page:<what>", or "body". */
const focusedPlace = (app) =>
  app.page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return 'body';
    const what = element.matches('section.modal')
      ? 'panel'
      : element.getAttribute('aria-label') || element.getAttribute('name') || element.textContent.trim();
    return `${element.closest('.modal-backdrop') ? 'dialog' : 'page'}:${what}`;
  });

/** The focus's `data-action` and the region it stands in (command bar or case document). */
const focusedAction = (app) =>
  app.page.evaluate(() => {
    const element = document.activeElement;
    const region = ['zk-toolbar', 'case-document'].find((name) => element?.closest(`.${name}`));
    return [element?.dataset.action ?? null, region ?? null];
  });

/** Presses `key` `times` times and returns the places the focus passed, in order. */
async function walk(app, key, times) {
  const places = [];
  for (let step = 0; step < times; step += 1) {
    await app.page.keyboard.press(key);
    places.push(await focusedPlace(app));
  }
  return places;
}

describe('Tab in an open dialog', () => {
  test('goes round the dialog\'s controls both ways and never behind the backdrop', async (t) => {
    const app = await openRecorded(suite, t);
    const modal = dialog(app);
    await app.command('新建案件').focus();
    await app.page.keyboard.press('Enter');
    assert.equal(await modal.title(), '新建案件');
    assert.equal(await focusedPlace(app), 'dialog:title', 'the first field takes the focus');

    const stops = await modal.root.evaluate(
      (root) => [...root.querySelectorAll('button, input, select, textarea')].filter((control) => !control.disabled && control.checkVisibility()).length,
    );
    // (A date field may take several presses, one per part of the date.)
    const forward = await walk(app, 'Tab', 2 * stops);
    assert.deepEqual(forward.filter((place) => !place.startsWith('dialog:')), [], 'Tab stays in the dialog');
    assert.equal(new Set(forward).size, stops, 'every control is reached');
    const last = forward.indexOf('dialog:建立案卷');
    assert.deepEqual(forward.slice(last, last + 3), ['dialog:建立案卷', 'dialog:关闭', 'dialog:title'], 'past the last button comes the first control');

    const backward = await walk(app, 'Shift+Tab', 2 * stops);
    assert.deepEqual(backward.filter((place) => !place.startsWith('dialog:')), [], 'Shift+Tab stays in the dialog');
    const first = backward.indexOf('dialog:关闭');
    assert.deepEqual(backward.slice(first, first + 3), ['dialog:关闭', 'dialog:建立案卷', 'dialog:取消'], 'before the first control comes the last button');

    // A shortcut's dialog in its place keeps the way back to the first opener.
    await app.page.keyboard.press('Control+Shift+KeyR');
    await app.page.keyboard.press('Escape');
    await modal.closed();
    assert.deepEqual(await focusedAction(app), ['case:new', 'zk-toolbar'], 'Escape gives the focus back to 新建案件');
  });
});

describe('a confirmation', () => {
  test('takes the focus on its panel, so Enter answers nothing; its buttons take turns; closing returns to the opener', async (t) => {
    const app = await openRecorded(suite, t);
    const modal = dialog(app);
    await openCase(app, CASE_ONE);
    const archive = app.page.locator('.case-document [data-action="case:archive"]');
    await archive.focus();
    await app.page.keyboard.press('Enter');
    assert.equal(await modal.title(), '归档案卷');
    assert.equal(await focusedPlace(app), 'dialog:panel');

    await clearCommands(app);
    await app.page.keyboard.press('Enter');
    assert.equal(await modal.root.count(), 1, 'Enter neither confirms nor opens it again');
    assert.deepEqual(await commandNames(app), []);

    assert.deepEqual(await walk(app, 'Tab', 4), ['dialog:关闭', 'dialog:取消', 'dialog:归档', 'dialog:关闭']);
    assert.deepEqual(await walk(app, 'Shift+Tab', 2), ['dialog:归档', 'dialog:取消']);

    await app.page.keyboard.press('Escape');
    await modal.closed();
    assert.deepEqual(await focusedAction(app), ['case:archive', 'case-document']);
    assert.deepEqual(await commandNames(app), []);
  });
});

describe('closing a dialog', () => {
  test('after a save the focus is on the opener drawn afresh, or where the deleted row stood', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const modal = dialog(app);
    await openCase(app, CASE_ONE);

    // The save draws the case document again: its 编辑主档 takes the focus.
    const edit = page.locator('.case-document [data-action="case:edit"]');
    await edit.focus();
    await page.keyboard.press('Enter');
    await modal.field('title').fill(`${CASE_ONE}（修订）`);
    await page.keyboard.press('Enter');
    await waitForToast(app, '案件主档已保存');
    await modal.closed();
    assert.equal(await edit.evaluate((button) => button === document.activeElement), true, '编辑主档 holds the focus');

    // The party's row goes with the party: the focus stays in the document, where Tab goes on.
    const remove = page.locator('.case-document [data-action="party:delete"]').first();
    await remove.focus();
    await page.keyboard.press('Enter');
    assert.equal(await modal.title(), '删除联系人');
    await walk(app, 'Shift+Tab', 1);
    assert.equal(await focusedPlace(app), 'dialog:删除');
    await page.keyboard.press('Enter');
    await waitForToast(app, '联系人已删除');
    assert.equal(await page.evaluate(() => document.activeElement.matches('.zk-document-body')), true, 'the document holds the focus');
    await page.keyboard.press('Tab');
    assert.match(await focusedPlace(app), /^page:/);
    assert.equal(await page.evaluate(() => Boolean(document.activeElement.closest('.zk-document-body'))), true, 'Tab goes on inside the document');
  });
});

describe('keys an engine leaves unidentified', () => {
  test('every key handler of the page tells them by their code', async (t) => {
    const app = await openRecorded(suite, t);
    const { page } = app;
    const modal = dialog(app);
    /** Sends keydown with `key` "Unidentified" (WebKitGTK's Shift+Tab) to the focused element; true when the page prevented its default. */
    const press = (fields) =>
      page.evaluate((init) => {
        const event = new KeyboardEvent('keydown', { key: 'Unidentified', bubbles: true, cancelable: true, ...init });
        return !document.activeElement.dispatchEvent(event);
      }, fields);
    const rows = await page.locator('.zk-case-item .zk-case-item-title').allTextContents();

    // [what, where the focus starts (null: where the last step left it), the key, where the focus ends, the dialog's title]
    const steps = [
      ['Ctrl+N', '.zk-toolbar [data-action="case:new"]', { code: 'KeyN', ctrlKey: true }, 'dialog:title', '新建案件'],
      ['Shift+Tab from the first control', '.modal-close', { code: 'Tab', shiftKey: true }, 'dialog:建立案卷', '新建案件'],
      ['Tab from the last control', null, { code: 'Tab' }, 'dialog:关闭', '新建案件'],
      ['Ctrl+Shift+R without a case', null, { code: 'KeyR', ctrlKey: true, shiftKey: true }, 'dialog:关闭', '新建案件'],
      ['Escape', '.modal [name="title"]', { code: 'Escape' }, 'page:新建案件', null],
      ['Ctrl+K', null, { code: 'KeyK', ctrlKey: true }, 'page:搜索案件', null],
      ['ArrowDown on a case', '.zk-case-item', { code: 'ArrowDown' }, `page:${rows[1]}`, null],
    ];
    for (const [what, start, key, focus, title] of steps) {
      if (start) await page.locator(start).first().focus();
      assert.equal(await press(key), true, `${what}: handled`);
      const place = await focusedPlace(app);
      // A case row is named by its text, which begins with its title.
      assert.ok(place === focus || (focus.startsWith('page:') && place.startsWith(focus)), `${what}: the focus is on ${place}`);
      assert.equal(title ? await modal.title() : await modal.root.count(), title ?? 0, what);
    }
    assert.deepEqual(await toastTexts(app), ['请先在左侧选择或新建一件案卷'], 'Ctrl+Shift+R refused without a case');
  });
});
