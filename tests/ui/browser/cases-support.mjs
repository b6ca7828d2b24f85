// Helpers shared by the case ledger's browser tests.
//
// `recordingShell` stands in for the application window's script object
// before the page starts: every command goes to the mock backend as in a
// plain browser, but is first written down with its arguments (as JSON, the
// way the window's bridge carries them), and the native file picker answers
// from a queue that the test fills. So a test can say exactly which commands
// a click sent, and what the picker hands back.
import assert from 'node:assert/strict';

import { toastTexts } from './harness.mjs';

export { eventually } from './harness.mjs';

/** `beforeBoot` hook: installs the recording shell (no module of the page has loaded yet). */
export function recordingShell(app) {
  return app.page.evaluate(() => {
    window.__commands = [];
    window.__picks = [];
    window.qingheShell = {
      async invoke(name, args) {
        window.__commands.push({ name, args: JSON.parse(JSON.stringify(args ?? {})) });
        const { mockInvoke } = await import('/js/mock-api.js');
        const reply = await mockInvoke(name, args);
        return reply === undefined ? null : JSON.parse(JSON.stringify(reply));
      },
      async open(options) {
        window.__pickOptions = options;
        const next = window.__picks.shift();
        if (next && typeof next === 'object' && !Array.isArray(next)) throw next;
        return next ?? null;
      },
    };
  });
}

/** Opens the page with the recording shell (and any further `beforeBoot`). */
export async function openRecorded(suite, t, options = {}) {
  const { beforeBoot, ...rest } = options;
  return suite.open(t, {
    ...rest,
    beforeBoot: async (app) => {
      await recordingShell(app);
      if (beforeBoot) await beforeBoot(app);
    },
  });
}

/** The commands sent since the last `clearCommands`, as `{name, args}`. */
export function commands(app) {
  return app.page.evaluate(() => window.__commands);
}

/** The names of the commands sent since the last `clearCommands`. */
export async function commandNames(app) {
  return (await commands(app)).map(({ name }) => name);
}

/** The arguments of every sent command called `name`. */
export async function argsOf(app, name) {
  return (await commands(app)).filter((command) => command.name === name).map(({ args }) => args);
}

export function clearCommands(app) {
  return app.page.evaluate(() => {
    window.__commands.length = 0;
  });
}

/** Queues the picker's next answer: a list of paths, null (cancelled) or `{code, message}` (a failure). */
export function queuePick(app, answer) {
  return app.page.evaluate((value) => window.__picks.push(value), answer);
}

/** The texts of the toasts on screen, oldest first, once the repaint before them is on the page. */
export function toasts(app) {
  return toastTexts(app);
}

/** Waits for a toast with exactly `text` and for the repaint asked for before it. */
export async function waitForToast(app, text) {
  await app.page.locator('#toast-root .toast', { hasText: text }).first().waitFor();
  assert.ok((await toasts(app)).includes(text), `toast "${text}"`);
}

/** Selects the listed case whose title contains `title` and waits for its overview. */
export async function openCase(app, title) {
  await app.page.locator('.zk-case-item', { hasText: title }).click();
  await app.page.locator('.zk-case-item.active', { hasText: title }).waitFor();
  await app.page.locator('.case-document .zk-document-title').waitFor();
}

/** Switches the case document to the tab labelled `label`. */
export async function showTab(app, label) {
  await app.page.locator('.zk-document-tab', { hasText: label }).click();
  await app.page.locator('.zk-document-tab.active', { hasText: label }).waitFor();
}

/** The open dialog's parts. */
export function dialog(app) {
  const root = app.page.locator('.modal-backdrop');
  return {
    root,
    title: () => root.locator('.modal-title').textContent(),
    subtitle: () => root.locator('.modal-subtitle').textContent(),
    field: (name) => root.locator(`[name="${name}"]`),
    error: () => root.locator('[data-form-error]'),
    button: (text) => root.locator('.modal-footer button', { hasText: text }),
    closed: () => root.waitFor({ state: 'detached' }),
  };
}

