// The browser harness of the front-end tests: a small static server for
// `ui/` on 127.0.0.1 that sends the application window's
// Content-Security-Policy, Debian's Chromium driven headless through
// playwright-core, and the page opened on its mock backend with a fixed
// clock and the America/Los_Angeles time zone (a zone whose date lags
// Shanghai's, so that a display that leans on the machine's zone shows).
//
// The page checks the rules of writing a view (`window.qingheViewChecks`,
// ui/js/main.js): a rule broken on the page is a "view check:" warning.
// Every console error, uncaught page error, failed request, "未注册的界面动作"
// warning and view-check warning is a problem; a test fails when its page
// reported one it did not announce with `expectConsoleError`. Every page
// leaves a screenshot of how its test ended in build/ui-screenshots/.
//
//   const suite = browserSuite('materials');  // at the top of a test file
//   test('…', async (t) => {
//     const app = await suite.open(t, {
//       beforeBoot: (opened) => opened.run(([{ mock }]) => { mock.mockStore.cases[0].status = 'archived'; }),
//     });
//     await app.page.locator('.zk-module', { hasText: '材料归档' }).click();
//     await app.page.waitForSelector('.materials-view');
//     assert.equal((await app.statusTexts())[3], '材料归档 · 已加载');
//     await app.screenshot('materials-library');   // an extra picture mid-test
//   });
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { mkdir, readFile } from 'node:fs/promises';
import { extname, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const REPOSITORY = fileURLToPath(new URL('../../../', import.meta.url));
export const UI_ROOT = resolve(REPOSITORY, 'ui');
export const SCREENSHOT_DIR = resolve(REPOSITORY, 'build', 'ui-screenshots');
export const CHROMIUM = process.env.QINGHE_CHROMIUM ?? '/usr/bin/chromium';

/**
 * The policy the native shell sends with every stored file, read from the
 * shell's source (the string literals of its `kContentSecurityPolicy`), so
 * that the page is tested under the window's own rules.
 */
export const CSP = readShellPolicy(resolve(REPOSITORY, 'src', 'shell'));

function readShellPolicy(folder) {
  const definition = /\bkContentSecurityPolicy\s*(?:=|\{)((?:\s*"(?:[^"\\\n]|\\.)*")+)/;
  for (const name of readdirSync(folder).sort()) {
    if (!/\.(h|hpp|cpp)$/.test(name)) continue;
    const found = definition.exec(readFileSync(resolve(folder, name), 'utf8'));
    if (found) {
      const policy = [...found[1].matchAll(/"((?:[^"\\\n]|\\.)*)"/g)].map(([, text]) => JSON.parse(`"${text}"`)).join('');
      assert.match(policy, /default-src/, `the policy in src/shell/${name}`);
      return policy;
    }
  }
  throw new Error(`no kContentSecurityPolicy with a string literal under ${folder}`);
}

/** 09:30 on Monday 2 March 2026 in Shanghai; still Sunday 1 March in Los Angeles. */
export const FIXED_NOW = '2026-03-02T01:30:00.000Z';
export const TIME_ZONE = 'America/Los_Angeles';
export const WINDOW = Object.freeze({ width: 1440, height: 900 });

export const USER_AGENTS = Object.freeze({
  linux: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
  mac: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
  windows: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36',
});

// What `navigator.platform` says beside each of those agents.
const PLATFORMS = Object.freeze({ linux: 'Linux x86_64', mac: 'MacIntel', windows: 'Win32' });

export const UNREGISTERED_ACTION = '未注册的界面动作';
/** How the page's warnings of a broken rule of writing a view begin. */
export const VIEW_CHECK = 'view check:';

/** The titles of the mock backend's two demo cases. */
export const CASE_ONE = '王晓明诉李建国民间借贷纠纷案';
export const CASE_TWO = '北辰创投诉远山科技股权转让纠纷案';

/** A text that would load an image and run a handler if it ever became markup. */
export const INJECTION_TEXT = `<img src=x onerror="window.__pwned=1">"'&`;

/** How long a wait on the page may take before the test calls it hung. */
export const HANG_GUARD_MS = 60_000;

/** Retries `check` until it passes, or fails with its error once `withinMs` have gone by (a hang). */
export async function eventually(check, withinMs = HANG_GUARD_MS) {
  const end = Date.now() + withinMs;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() > end) throw error;
      await new Promise((done) => setTimeout(done, 25));
    }
  }
}

/**
 * Retries `check` like `eventually` while the page's clock is paused: before
 * each try the clock moves on by one frame, since a repaint waits for the
 * next animation frame.
 */
export function afterFrames(page, check, withinMs = HANG_GUARD_MS) {
  return eventually(async () => {
    await page.clock.runFor(20);
    return check();
  }, withinMs);
}

/**
 * The texts of the toasts on screen, oldest first, once any repaint still
 * pending is on the page: a toast shows with the repaint asked for before
 * it, and this also waits for one asked for just after it, so a test that
 * saw a toast may then look at what the page shows. (With the page's clock
 * paused, a repaint that has not come within a second is not waited for.)
 */
export async function toastTexts(app) {
  const texts = await app.page.locator('#toast-root .toast').allTextContents();
  await Promise.race([
    app.run(([{ store }]) => store.repainted()),
    new Promise((done) => setTimeout(done, 1000)),
  ]);
  return texts;
}

/** Clicks an element made for the test in `#modal-root`, outside the repainted `#app`. */
export async function clickProbe(app, markup) {
  await app.page.evaluate((text) => {
    const holder = document.getElementById('modal-root');
    holder.insertAdjacentHTML('beforeend', text);
    const probe = holder.lastElementChild;
    probe.click();
    probe.remove();
  }, markup);
}

const MIME_TYPES = Object.freeze({
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json; charset=utf-8',
});

// Chromium's own traffic (component updates, safe browsing, metrics) stays off.
const CHROMIUM_ARGS = [
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-domain-reliability',
  '--disable-client-side-phishing-detection',
  '--disable-sync',
  '--disable-default-apps',
  '--disable-features=Translate,OptimizationHints,MediaRouter,CertificateTransparencyComponentUpdater',
  '--metrics-recording-only',
  '--no-default-browser-check',
  '--no-first-run',
];

/**
 * Serves the files under `ui/` on 127.0.0.1 (a free port) with their MIME
 * types and the shell's policy header; "/" is the page. Resolves with
 * `{origin, close}`.
 */
export async function startStaticServer(root = UI_ROOT) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = resolve(root, `.${path === '/' ? '/index.html' : path}`);
    const headers = { 'Content-Security-Policy': CSP, 'Cache-Control': 'no-store', 'X-Content-Type-Options': 'nosniff' };
    if (path === '/favicon.ico') {
      // Chromium asks for it on its own; the page links no icon.
      response.writeHead(204, headers).end();
      return;
    }
    if (request.method !== 'GET' || !file.startsWith(root + sep)) {
      response.writeHead(404, headers).end();
      return;
    }
    try {
      const body = await readFile(file);
      const type = MIME_TYPES[extname(file)] ?? 'application/octet-stream';
      response.writeHead(200, { ...headers, 'Content-Type': type }).end(body);
    } catch {
      response.writeHead(404, headers).end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((done) => server.close(done)),
  };
}

/** Debian's Chromium, headless, with its background traffic switched off. */
export function launchChromium() {
  assert.ok(existsSync(CHROMIUM), `Chromium is needed at ${CHROMIUM} (Debian package "chromium")`);
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
}

/**
 * Registers the file's `before` and `after` hooks (one server, one browser
 * for the file) and returns `{open}`. `name` prefixes the screenshot that
 * every opened page leaves when its test ends.
 */
export function browserSuite(name) {
  let server;
  let browser;
  before(async () => {
    server = await startStaticServer();
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return {
    /** Opens the page in a fresh context for test `t`; see `openApp`. */
    open: (t, options) => openApp(browser, server.origin, t, { screenshotPrefix: name, ...options }),
  };
}

/**
 * Opens the page in a fresh browser context and waits until the shell (or
 * the start-up failure panel) is painted. Options:
 * - `now`: the instant the page's clock shows, fixed (default `FIXED_NOW`);
 * - `viewport`: `{width, height}` (default 1440 × 900, the window's size);
 * - `userAgent`: a text, or a key of `USER_AGENTS` (default `linux`);
 * - `beforeBoot(app)`: runs after the document is there and before the page
 *   script starts (seed the mock, schedule a failure);
 * - `bulk`: options of the mock's `mockSeedBulk` (thousands of generated
 *   cases, materials, events and tasks beside the demo rows), added before
 *   `beforeBoot` runs; `true` for its defaults;
 * - `ready`: the selector that marks a painted page (default `.zk-shell`);
 * - `viewChecks`: whether the page checks the rules of writing a view
 *   (default true).
 * The context closes when the test ends, and the test fails if the page
 * reported a problem it did not expect.
 */
export async function openApp(browser, origin, t, options = {}) {
  const {
    now = FIXED_NOW,
    viewport = WINDOW,
    userAgent = 'linux',
    bulk = null,
    ready = '.zk-shell',
    viewChecks = true,
  } = options;
  const beforeBoot =
    bulk || options.beforeBoot
      ? async (opened) => {
          if (bulk) await opened.run(([{ mock }, seed]) => mock.mockSeedBulk(seed), bulk === true ? {} : bulk);
          await options.beforeBoot?.(opened);
        }
      : null;
  const context = await browser.newContext({
    viewport,
    deviceScaleFactor: 1,
    locale: 'zh-CN',
    timezoneId: TIME_ZONE,
    userAgent: USER_AGENTS[userAgent] ?? userAgent,
  });
  if (Object.hasOwn(PLATFORMS, userAgent)) {
    await context.addInitScript((platform) => {
      Object.defineProperty(Navigator.prototype, 'platform', { get: () => platform, configurable: true });
    }, PLATFORMS[userAgent]);
  }
  context.setDefaultTimeout(HANG_GUARD_MS);
  await context.addInitScript(recordToasts);
  if (viewChecks) {
    await context.addInitScript(() => {
      window.qingheViewChecks = true;
    });
  }
  const page = await context.newPage();
  const app = new App(page, context);
  if (t) {
    const base = `${options.screenshotPrefix ?? 'page'}--${slug(t.name)}`;
    const count = (openedPerTest.get(base) ?? 0) + 1;
    openedPerTest.set(base, count);
    app.finalScreenshot = count === 1 ? base : `${base}-${count}`;
    t.after(() => app.close());
  }
  await page.clock.setFixedTime(now);

  if (beforeBoot) {
    let release;
    const gate = new Promise((done) => {
      release = done;
    });
    await page.route('**/js/main.js', async (route) => {
      await gate;
      await route.continue();
    });
    await page.goto(`${origin}/index.html`, { waitUntil: 'commit' });
    await page.waitForSelector('#app', { state: 'attached' });
    await beforeBoot(app);
    release();
  } else {
    await page.goto(`${origin}/index.html`, { waitUntil: 'commit' });
  }
  await page.waitForSelector(ready, { state: 'attached' });
  app.booted = true;
  return app;
}

const openedPerTest = new Map();

// Runs in the page before its scripts: keeps the text of every toast shown,
// in order, in `window.__toastsShown`. A toast leaves after 3 s of wall time,
// which a loaded machine can spend between two steps of a test.
function recordToasts() {
  window.__toastsShown = [];
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.target.id !== 'toast-root') continue;
      for (const node of record.addedNodes) {
        if (node instanceof Element && node.classList.contains('toast')) window.__toastsShown.push(node.textContent);
      }
    }
  }).observe(document, { childList: true, subtree: true });
}

function slug(text) {
  return String(text)
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '')
    .slice(0, 80);
}

/** One opened page with its problem record and in-page helpers. */
export class App {
  /** @type {import('playwright-core').Page} */
  page;
  context;
  booted = false;
  finalScreenshot = null;
  problems = [];
  #expected = [];
  #modules = null;
  #closed = false;

  constructor(page, context) {
    this.page = page;
    this.context = context;
    page.on('console', (message) => {
      const text = message.text();
      if (message.type() === 'error') this.#problem(`console error: ${text}`);
      else if (text.startsWith(VIEW_CHECK)) this.#problem(`console ${message.type()}: ${text}`);
      else if (text.includes(UNREGISTERED_ACTION)) this.#problem(`console ${message.type()}: ${text}`);
    });
    page.on('pageerror', (error) => this.#problem(`page error: ${error.message}`));
    page.on('requestfailed', (request) => this.#problem(`request failed: ${request.url()}`));
  }

  #problem(text) {
    const index = this.#expected.findIndex((pattern) => pattern.test(text));
    if (index >= 0) this.#expected.splice(index, 1);
    else this.problems.push(text);
  }

  /** Lets one console error matching `pattern` pass (a failure the test causes on purpose). */
  expectConsoleError(pattern) {
    this.#expected.push(pattern);
  }

  /**
   * Runs `fn([modules, arg])` in the page, where `modules` holds the page's
   * own module instances: `store`, `api`, `dom`, `dialogs`, `mock` (the mock
   * backend with `mockStore`, `mockFailNext`) and, once the page has booted,
   * `main`. The function is serialised: it sees only its argument.
   */
  async run(fn, arg) {
    if (!this.#modules || (this.booted && !this.#modules.main)) {
      const withMain = this.booted;
      const handle = await this.page.evaluateHandle(async (loadMain) => {
        const [store, api, dom, dialogs, mock] = await Promise.all([
          import('/js/store.js'),
          import('/js/api.js'),
          import('/js/dom.js'),
          import('/js/dialogs.js'),
          import('/js/mock-api.js'),
        ]);
        const main = loadMain ? await import('/js/main.js') : null;
        return { store, api, dom, dialogs, mock, main };
      }, withMain);
      this.#modules = { handle, main: withMain };
    }
    return this.page.evaluate(fn, [this.#modules.handle, arg]);
  }

  /**
   * Changes the mock's data with `fn` (as `run`), then reads the workspace
   * summary, the case list and the selected case again and repaints, as a
   * write through the page would; resolves once the repaint is on the page.
   */
  async seed(fn, arg) {
    await this.run(fn, arg);
    await this.run(async ([{ store, api }]) => {
      store.state.workspace = await api.api.workspaceInfo();
      await store.loadCases();
      await store.loadCaseData();
      store.notify();
      await store.repainted();
    });
  }

  /** Asks the page for a repaint and resolves once it is on the page (the page's clock must run). */
  async repaint() {
    await this.run(async ([{ store }]) => {
      store.notify();
      await store.repainted();
    });
  }

  /** The texts of every toast shown since the page opened, oldest first, those that left the screen too. */
  toastsShown() {
    return this.page.evaluate(() => window.__toastsShown.slice());
  }

  /** The texts of the status bar's items, left to right. */
  statusTexts() {
    return this.page.locator('.zk-statusbar > .status-item').allTextContents();
  }

  /** A command of the command bar by its visible text. */
  command(text) {
    return this.page.locator('.zk-toolbar .zk-command', { hasText: text });
  }

  /**
   * Waits for the page's fonts, then saves a full-window screenshot (taken
   * from a fresh frame) as `build/ui-screenshots/<name>.png`. Works with a
   * paused clock: nothing here waits on the page's timers or frames.
   */
  async screenshot(name) {
    await mkdir(SCREENSHOT_DIR, { recursive: true });
    await this.page.evaluate(() => document.fonts.ready.then(() => undefined));
    const path = resolve(SCREENSHOT_DIR, `${name}.png`);
    await this.page.screenshot({ path, animations: 'disabled', caret: 'hide' });
    return path;
  }

  /**
   * Fails unless nothing was built from `INJECTION_TEXT` and nothing of it
   * ran: no image, no element with an `on…` attribute, `window.__pwned`
   * unset. `where` names the surface in the failure.
   */
  async assertInert(where) {
    await this.page.waitForTimeout(50);
    const report = await this.page.evaluate(() => ({
      pwned: window.__pwned,
      images: document.querySelectorAll('img').length,
      handlers: [...document.querySelectorAll('*')].filter((element) =>
        [...element.attributes].some((attribute) => attribute.name.startsWith('on')),
      ).length,
    }));
    assert.deepEqual(report, { pwned: undefined, images: 0, handlers: 0 }, where);
  }

  /**
   * Saves the page as it was left (the test's final screenshot), closes the
   * context, and fails when the page reported an unexpected problem.
   */
  async close() {
    if (this.#closed) return;
    this.#closed = true;
    if (this.finalScreenshot) {
      try {
        await this.screenshot(this.finalScreenshot);
      } catch (error) {
        // A page that has gone cannot be pictured; the test reports why.
        this.problems.push(`final screenshot failed: ${error.message}`);
      }
    }
    await this.context.close();
    assert.deepEqual(this.problems, [], 'the page reported problems (CSP violations and unregistered actions included)');
  }
}
