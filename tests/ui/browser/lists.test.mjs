// Long lists at a real practice's size, in a real browser on the mock
// backend seeded with thousands of generated rows: the windowed lists draw
// only what is in view, yet every row is reachable by scrolling, by keyboard
// and by assistive technology; a repaint keeps every unchanged row and
// replaces a changed one alone; scroll offsets survive module switches.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { browserSuite, eventually } from './harness.mjs';

const suite = browserSuite('lists');

/** 10,000 generated cases (9,000 active), 20,000 materials, a busy case of 5,000 events. */
const BULK = { cases: 10_000, materials: 20_000, busyEvents: 5_000, busyRecords: 300, tasks: 900 };
const ACTIVE_CASES = 2 + 9_000;
const LAST_ACTIVE = '批量案卷 09999';
const FAR_CASE = '批量案卷 08765';
const BUSY_CASE = '批量案卷 00001';

const listTitle = (app) => app.page.locator('.zk-case-list-title small').textContent();

/** Where the drawn rows of the windowed list `container` stand in their scroll region, read in the page. */
function layoutOf(app, container) {
  return app.page.locator(container).evaluate((list) => {
    const rows = [...list.children].filter((row) => !row.classList.contains('window-spacer'));
    const scroller = list.closest('[data-scroll-region]');
    const view = scroller.getBoundingClientRect();
    const rects = rows.map((row) => row.getBoundingClientRect());
    return {
      drawn: rows.length,
      gaps: rects.slice(1).map((rect, index) => Math.round(rect.top - rects[index].bottom)).filter((gap) => gap !== 0),
      // Within a pixel (the scroll height is rounded to whole pixels), and no -0.
      lastBottomToEnd: Math.round(scroller.scrollHeight - scroller.scrollTop - (rects.at(-1).bottom - view.top)) || 0,
      scrollTop: scroller.scrollTop,
    };
  });
}

/** True when `locator`'s element lies wholly inside the visible part of its scroll region. */
function inView(locator) {
  return locator.evaluate((element) => {
    const scroller = element.closest('[data-scroll-region]');
    const view = scroller.getBoundingClientRect();
    const rect = element.getBoundingClientRect();
    return rect.top >= view.top - 1 && rect.bottom <= view.top + scroller.clientHeight + 1;
  });
}

const focused = (app) =>
  app.page.evaluate(() => {
    const element = document.activeElement;
    return {
      title: element.querySelector('.zk-case-item-title')?.textContent ?? null,
      position: element.getAttribute('aria-posinset'),
      size: element.getAttribute('aria-setsize'),
    };
  });

describe('the case list of ten thousand cases', () => {
  test('draws only what is in view; the last case is reachable by scrolling and by End', async (t) => {
    const app = await suite.open(t, { bulk: BULK });
    const { page } = app;
    await page.waitForSelector('.zk-case-item');
    assert.equal(await listTitle(app), `${ACTIVE_CASES} 件`);
    const top = await layoutOf(app, '.zk-case-rows');
    assert.ok(top.drawn < 60, `${top.drawn} items drawn`);
    assert.deepEqual(top.gaps, [], 'items of unequal height follow each other without gaps');
    assert.deepEqual(
      await page.locator('.zk-case-rows').evaluate((list) => [list.getAttribute('role'), list.getAttribute('aria-label')]),
      ['listbox', '案件列表'],
    );

    // Scrolling to the end shows the last case, flush with the end of the list.
    await page.locator('.zk-case-scroll').evaluate((region) => {
      region.scrollTop = region.scrollHeight;
    });
    await eventually(async () => assert.match(await page.locator('.zk-case-item-title').last().textContent(), new RegExp(`^${LAST_ACTIVE}`)));
    const bottom = await layoutOf(app, '.zk-case-rows');
    assert.deepEqual(bottom.gaps, []);
    assert.equal(bottom.lastBottomToEnd, 0, 'the last item ends where the list ends');
    assert.equal(await page.locator('.zk-case-item').last().getAttribute('aria-posinset'), String(ACTIVE_CASES));

    // Back at the top, Tab enters the list and End moves to the last case.
    await page.locator('.zk-case-scroll').evaluate((region) => {
      region.scrollTop = 0;
    });
    // The list redraws on the scroll event; until then the Tab stop is a row near the end.
    await eventually(async () =>
      assert.equal(await page.locator('.zk-case-item[tabindex="0"]').getAttribute('aria-posinset'), '1'),
    );
    await page.locator('#case-archived-filter').focus();
    await page.keyboard.press('Tab');
    assert.deepEqual(await focused(app), { title: '王晓明诉李建国民间借贷纠纷案', position: '1', size: String(ACTIVE_CASES) });
    await page.keyboard.press('End');
    const last = await focused(app);
    assert.match(last.title, new RegExp(`^${LAST_ACTIVE}`));
    assert.equal(last.position, String(ACTIVE_CASES));
    assert.ok(await inView(page.locator(':focus')), 'the focused item is in view');
    // Enter opens the focused case like a click.
    await page.keyboard.press('Enter');
    await page.locator('.zk-case-item.active', { hasText: LAST_ACTIVE }).waitFor();
    await page.locator('.zk-document-title', { hasText: LAST_ACTIVE }).waitFor();
  });

  test('the arrow keys, Home and Page Up/Down move the focus between items', async (t) => {
    const app = await suite.open(t, { bulk: BULK });
    const { page } = app;
    await page.locator('.zk-case-item').first().focus();
    const moves = [
      ['ArrowDown', '2'],
      ['ArrowDown', '3'],
      ['ArrowUp', '2'],
      ['ArrowUp', '1'],
      ['ArrowUp', '1'],
    ];
    for (const [key, position] of moves) {
      await page.keyboard.press(key);
      assert.equal((await focused(app)).position, position, key);
    }
    await page.keyboard.press('PageDown');
    const paged = Number((await focused(app)).position);
    assert.ok(paged > 3, `Page Down moves a page (to ${paged})`);
    assert.ok(await inView(page.locator(':focus')));
    for (let index = 0; index < 30; index += 1) await page.keyboard.press('PageDown');
    const far = Number((await focused(app)).position);
    assert.ok(far > 100, `thirty pages on (${far})`);
    assert.ok(await inView(page.locator(':focus')));
    await page.keyboard.press('PageUp');
    assert.ok(Number((await focused(app)).position) < far);
    await page.keyboard.press('Home');
    assert.equal((await focused(app)).position, '1');
    assert.equal(await page.locator('.zk-case-scroll').evaluate((region) => region.scrollTop), 0);
    // One item holds the Tab stop: the one focused last.
    assert.equal(await page.locator('.zk-case-item[tabindex="0"]').count(), 1);
    assert.equal(await page.locator('.zk-case-item[tabindex="0"]').getAttribute('aria-posinset'), '1');
  });

  test('searching narrows ten thousand cases and clearing brings them back, the typed text kept', async (t) => {
    const app = await suite.open(t, { bulk: BULK });
    const { page } = app;
    await page.waitForSelector('.zk-case-item');
    await page.locator('#case-search').click();
    await page.keyboard.type('08765');
    await eventually(async () => assert.equal(await listTitle(app), '1 件'));
    assert.equal(await page.locator('.zk-case-item').count(), 1);
    assert.match(await page.locator('.zk-case-item-title').textContent(), new RegExp(`^${FAR_CASE}`));
    assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.value]), ['case-search', '08765']);

    await page.keyboard.press('Backspace');
    await page.keyboard.type('6');
    await eventually(async () => assert.match(await page.locator('.zk-case-item-title').textContent(), /^批量案卷 08766/));
    assert.equal(await listTitle(app), '1 件');

    await page.locator('#case-search').fill('');
    await eventually(async () => assert.equal(await listTitle(app), `${ACTIVE_CASES} 件`));
    const layout = await layoutOf(app, '.zk-case-rows');
    assert.ok(layout.drawn < 60, `${layout.drawn} items drawn`);
    assert.equal(await page.locator('.zk-case-item-title').first().textContent(), '王晓明诉李建国民间借贷纠纷案');
    assert.equal(await page.locator('#case-search').evaluate((field) => field === document.activeElement), true);
  });

  test('a list left at its top comes back at its top, also when a case moved up meanwhile', async (t) => {
    const app = await suite.open(t, { bulk: BULK });
    const { page } = app;
    await page.waitForSelector('.zk-case-item');
    // Found by a search and selected, then the search cleared: the list shows its top.
    await page.locator('#case-search').fill('08765');
    await eventually(async () => assert.equal(await listTitle(app), '1 件'));
    await page.locator('.zk-case-item', { hasText: FAR_CASE }).click();
    await page.locator('.zk-case-item.active', { hasText: FAR_CASE }).waitFor();
    await page.locator('#case-search').fill('');
    await eventually(async () => assert.equal(await listTitle(app), `${ACTIVE_CASES} 件`));
    const top = () =>
      page.evaluate(() => ({
        scrollTop: document.querySelector('.zk-case-scroll').scrollTop,
        first: document.querySelector('.zk-case-item .zk-case-item-title').textContent,
      }));
    assert.deepEqual(await top(), { scrollTop: 0, first: '王晓明诉李建国民间借贷纠纷案' });

    // Away and back: the top again.
    await page.locator('.zk-module', { hasText: '日程与期限' }).click();
    await page.waitForSelector('.schedule-grid');
    await page.locator('.zk-module', { hasText: '案件台账' }).click();
    await page.waitForSelector('.zk-case-item');
    assert.deepEqual(await top(), { scrollTop: 0, first: '王晓明诉李建国民间借贷纠纷案' });

    // A case updated while the list is away comes first, and the list shows it.
    await page.locator('.zk-module', { hasText: '日程与期限' }).click();
    await page.waitForSelector('.schedule-grid');
    await app.run(([{ mock }]) => {
      mock.mockStore.cases.find((row) => row.id === 'bulk-case-51').updatedAt = '2099-01-01T00:00:00.000Z';
    });
    await page.locator('.zk-module', { hasText: '案件台账' }).click();
    await eventually(async () => assert.match((await top()).first, /^批量案卷 00051/));
    assert.equal((await top()).scrollTop, 0);
  });

  test('a case far down the list, opened from the schedule, is scrolled into view', async (t) => {
    const app = await suite.open(t, {
      bulk: BULK,
      beforeBoot: (opened) =>
        opened.run(([{ mock }]) => {
          const createdAt = new Date(Date.now() - 7 * 86_400_000).toISOString();
          mock.mockStore.tasks.push({
            id: 'far-task', caseId: 'bulk-case-8765', kind: 'deadline', title: '远端案卷的期限',
            // 00:00 today at +08:00: the first item of today's list.
            dueAt: '2026-03-01T16:00:00.000Z', reminderAt: null, assignee: '', note: '', basis: '',
            status: 'open', source: 'manual', sourceEventId: null, createdAt, updatedAt: createdAt, completedAt: null,
          });
        }),
    });
    const { page } = app;
    await page.locator('.zk-module', { hasText: '日程与期限' }).click();
    const task = page.locator('.schedule-day-list .schedule-task', { hasText: '远端案卷的期限' });
    await task.locator('[data-action="schedule:open-case"]').click();
    const active = page.locator('.zk-case-item.active');
    await active.waitFor();
    assert.match(await active.locator('.zk-case-item-title').textContent(), new RegExp(`^${FAR_CASE}`));
    assert.ok(await inView(active), 'the selected case is in view');
    assert.ok((await page.locator('.zk-case-scroll').evaluate((region) => region.scrollTop)) > 100_000);
  });
});

describe('the other long lists', () => {
  test('a changed event alone is drawn afresh; the busy case tabs are windowed tables', async (t) => {
    const app = await suite.open(t, { bulk: BULK });
    const { page } = app;
    await page.locator('.zk-case-item', { hasText: BUSY_CASE }).click();
    await page.locator('.zk-document-title', { hasText: BUSY_CASE }).waitFor();
    await page.locator('.zk-document-tab', { hasText: '办案流水' }).click();
    await page.waitForSelector('.zk-event-table tbody tr');
    assert.equal(await page.locator('.zk-event-table').getAttribute('aria-rowcount'), '5001');
    const rows = page.locator('.zk-event-table tbody tr:not(.window-spacer)');
    assert.ok((await rows.count()) < 80, `${await rows.count()} rows drawn`);
    assert.equal(await rows.first().getAttribute('aria-rowindex'), '2');

    await page.evaluate(() => {
      for (const row of document.querySelectorAll('.zk-event-table tbody tr')) row.probe = true;
    });
    const changed = await rows.nth(3).locator('[data-action="case:event-edit"]').getAttribute('data-event-id');
    await app.seed(([{ mock }, id]) => {
      mock.mockStore.events.find((event) => event.id === id).title = '改过的事项';
    }, changed);
    const fresh = await page.evaluate(() =>
      [...document.querySelectorAll('.zk-event-table tbody tr')].filter((row) => !row.probe).map((row) => row.textContent),
    );
    assert.equal(fresh.length, 1);
    assert.match(fresh[0], /改过的事项/);

    // The last event is reachable by scrolling the document body.
    await page.locator('.zk-document-body').evaluate((body) => {
      body.scrollTop = body.scrollHeight;
    });
    await eventually(async () => assert.equal(await rows.last().getAttribute('aria-rowindex'), '5001'));
    assert.match(await rows.last().textContent(), /第 5000 次办案记录/);
    assert.deepEqual((await layoutOf(app, '.zk-event-table tbody')).gaps, []);

    await page.locator('.zk-document-tab', { hasText: '材料索引' }).click();
    await page.waitForSelector('.zk-material-table tbody tr');
    assert.equal(await page.locator('.zk-material-table').getAttribute('aria-rowcount'), '2001');
  });

  test('scrolled step by step to its end and back, a list of rows of unequal height shows every row once', async (t) => {
    // 400 events of one case (one in three with a summary, one in five with a material chip).
    const app = await suite.open(t, { bulk: { cases: 30, materials: 400, busyEvents: 400, busyRecords: 3, tasks: 10 } });
    const { page } = app;
    await page.locator('.zk-case-item', { hasText: BUSY_CASE }).click();
    await page.locator('.zk-document-title', { hasText: BUSY_CASE }).waitFor();
    await page.locator('.zk-document-tab', { hasText: '办案流水' }).click();
    await page.waitForSelector('.zk-event-table tbody tr');
    const expected = await app.run(([{ store }]) => store.state.events.map((event) => event.id));
    assert.equal(expected.length, 400);

    // At every step (the view moved, then two frames): the drawn rows are
    // the list's rows in order, each once, without gaps, and they cover the view.
    const pass = await page.evaluate(async (steps) => {
      const body = document.querySelector('.zk-document-body');
      const frames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      // The page's frames here are the test clock's, which do not wait for
      // the engine's: a step waits for its scroll event (handled by the list
      // before this listener, on the document), then for two frames.
      const scrollBy = async (pixels) => {
        const scrolled = new Promise((done) => body.addEventListener('scroll', done, { once: true }));
        body.scrollTop += pixels;
        await scrolled;
        await frames();
      };
      const seen = [];
      const faults = [];
      const look = (where) => {
        const rows = [...document.querySelectorAll('.zk-event-table tbody tr:not(.window-spacer)')];
        const ids = rows.map((row) => row.querySelector('[data-event-id]').dataset.eventId);
        const places = rows.map((row) => Number(row.getAttribute('aria-rowindex')));
        if (new Set(ids).size !== ids.length) faults.push(`${where}: a row drawn twice`);
        if (places.some((place, index) => index > 0 && place !== places[index - 1] + 1)) faults.push(`${where}: rows out of order`);
        const rects = rows.map((row) => row.getBoundingClientRect());
        if (rects.some((rect, index) => index > 0 && Math.abs(rect.top - rects[index - 1].bottom) >= 1)) faults.push(`${where}: a gap between rows`);
        const view = body.getBoundingClientRect();
        const head = document.querySelector('.zk-event-table thead').getBoundingClientRect();
        const visibleTop = Math.max(view.top, head.bottom);
        if (rects[0].top > visibleTop + 1 && places[0] > 2) faults.push(`${where}: blank above the rows`);
        const lastPlace = Number(document.querySelector('.zk-event-table').getAttribute('aria-rowcount'));
        if (rects.at(-1).bottom < view.bottom - 1 && places.at(-1) < lastPlace) faults.push(`${where}: blank below the rows`);
        rows.forEach((row, index) => {
          if (rects[index].bottom > visibleTop && rects[index].top < view.bottom) seen.push([places[index], ids[index]]);
        });
      };
      look('top');
      let step = 0;
      while (body.scrollTop + body.clientHeight < body.scrollHeight - 1 && step < steps) {
        await scrollBy(400);
        step += 1;
        look(`down ${step}`);
      }
      const atEnd = body.scrollTop + body.clientHeight >= body.scrollHeight - 1;
      while (body.scrollTop > 0 && step < 2 * steps) {
        await scrollBy(-400);
        step += 1;
        look(`up ${step}`);
      }
      return { seen, faults, atEnd, top: body.scrollTop };
    }, 200);
    assert.deepEqual(pass.faults, []);
    assert.ok(pass.atEnd, 'the scrolling reached the end of the list');
    assert.equal(pass.top, 0);
    // Every row was in view, at its own place, and no place showed another row.
    const byPlace = new Map();
    for (const [place, id] of pass.seen) {
      assert.equal(byPlace.get(place) ?? id, id, `place ${place}`);
      byPlace.set(place, id);
    }
    assert.deepEqual([...byPlace.keys()].sort((a, b) => a - b).map((place) => byPlace.get(place)), expected);
    assert.equal(await page.locator('.zk-event-table tbody tr:not(.window-spacer)').first().getAttribute('aria-rowindex'), '2');
  });

  test('the select of every case stays on the page while the controls around it change', async (t) => {
    const app = await suite.open(t, { bulk: BULK });
    const { page } = app;
    const mark = (selector) => page.locator(selector).evaluate((element) => {
      element.probe = true;
    });
    const marked = (selector) => page.locator(selector).evaluate((element) => element.probe === true);

    await page.locator('.zk-module', { hasText: '日程与期限' }).click();
    await page.waitForSelector('.schedule-grid');
    assert.equal(await page.locator('#schedule-case-filter option').count(), 1, 'closed, it holds only its choice');
    await page.locator('#schedule-case-filter').focus();
    assert.equal(await page.locator('#schedule-case-filter option').count(), ACTIVE_CASES + 1);
    await mark('#schedule-case-filter');
    await page.locator('[data-action="schedule:mode"][data-mode="agenda"]').click();
    await page.waitForSelector('.schedule-agenda-table');
    await page.locator('[data-action="schedule:next"]').click();
    await page.locator('.schedule-month-label', { hasText: '2026年4月' }).waitFor();
    await page.locator('#schedule-status-filter').selectOption('done');
    await eventually(async () => assert.match(await page.locator('.schedule-count').textContent(), /未完成 0$/));
    assert.equal(await marked('#schedule-case-filter'), true, 'mode, month and status leave the case select alone');

    // Choosing a case draws the select afresh, with that case chosen.
    await page.locator('#schedule-case-filter').selectOption('bulk-case-4');
    await eventually(async () => assert.equal(await marked('#schedule-case-filter'), false));
    assert.equal(await page.locator('#schedule-case-filter').inputValue(), 'bulk-case-4');

    await page.locator('.zk-module', { hasText: '材料归档' }).click();
    await page.waitForSelector('.materials-table tbody tr');
    await mark('.materials-case');
    await page.locator('#material-search').fill('材料 0001');
    await eventually(async () => assert.equal(await page.locator('.materials-count').textContent(), '10 份材料'));
    await page.locator('.materials-category').selectOption('其他');
    await eventually(async () => assert.equal(await page.locator('.materials-count').textContent(), '2 份材料'));
    assert.equal(await marked('.materials-case'), true, 'a search and a category leave the case select alone');
  });

  test('the library\'s case filter lists every case when opened, by pointer or by keyboard, and filters by the one chosen', async (t) => {
    const app = await suite.open(t, { bulk: BULK });
    const { page } = app;
    await page.locator('.zk-module', { hasText: '材料归档' }).click();
    await page.waitForSelector('.materials-table tbody tr');
    const caseIds = await app.run(([{ store }]) => store.state.cases.map((item) => item.id));
    assert.equal(caseIds.length, ACTIVE_CASES);
    const options = () =>
      page.locator('.materials-case').evaluate((select) => ({
        values: [...select.options].map((item) => item.value),
        chosen: select.value,
      }));

    // By pointer: pressed, it holds every case in list order before its list opens.
    await page.locator('.materials-case').dispatchEvent('mousedown');
    assert.deepEqual(await options(), { values: ['', ...caseIds], chosen: '' });
    await page.locator('.materials-case').selectOption('bulk-case-4');
    await eventually(async () => assert.equal(await page.locator('.materials-count').textContent(), '2 份材料'));

    // Drawn afresh for the choice; by keyboard (Tab from the category select), it again holds every case, the choice kept.
    await page.locator('.materials-category').focus();
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.className), 'select materials-case');
    assert.deepEqual(await options(), { values: ['', ...caseIds], chosen: 'bulk-case-4' });
    await page.keyboard.press('ArrowDown');
    const next = caseIds[caseIds.indexOf('bulk-case-4') + 1];
    await eventually(async () => assert.equal(await app.run(([{ store }]) => store.state.materialFilter.caseId), next));
  });

  test('the material library keeps its place across a module switch; arrows move between its rows', async (t) => {
    const app = await suite.open(t, { bulk: BULK });
    const { page } = app;
    await page.locator('.zk-module', { hasText: '材料归档' }).click();
    await page.waitForSelector('.materials-table tbody tr');
    assert.equal(await page.locator('.materials-count').textContent(), '20003 份材料 · 207 份原件缺失');
    assert.equal(await page.locator('.materials-table').getAttribute('aria-rowcount'), '20004');
    const scroll = page.locator('.materials-scroll');
    await scroll.evaluate((region) => {
      region.scrollTop = 400_000;
    });
    const firstInView = () =>
      page.evaluate(() => {
        const region = document.querySelector('.materials-scroll');
        // The head's cells stick to the top of the region (the head itself stays where the table starts).
        const head = region.querySelector('thead th').getBoundingClientRect().bottom;
        const row = [...region.querySelectorAll('tbody tr:not(.window-spacer)')].find((item) => item.getBoundingClientRect().bottom > head + 1);
        return row.querySelector('.material-file strong').textContent;
      });
    await eventually(async () =>
      assert.ok(Number(await page.locator('.materials-table tbody tr:not(.window-spacer)').first().getAttribute('aria-rowindex')) > 1000),
    );
    const before = { top: await scroll.evaluate((region) => region.scrollTop), first: await firstInView() };

    await page.locator('.zk-module', { hasText: '案件台账' }).click();
    await page.waitForSelector('.zk-case-item');
    await page.locator('.zk-module', { hasText: '材料归档' }).click();
    await page.waitForSelector('.materials-table tbody tr');
    assert.deepEqual({ top: await scroll.evaluate((region) => region.scrollTop), first: await firstInView() }, before);

    // Tab enters the table at a row in view and then reaches that row's controls only; the arrows move between rows.
    assert.equal(await page.locator('.materials-table tbody tr[tabindex="0"]').count(), 1);
    await page.locator('.materials-case').focus();
    await page.keyboard.press('Tab');
    assert.deepEqual(await page.evaluate(() => [document.activeElement.localName, document.activeElement.tabIndex]), ['tr', 0]);
    assert.ok(await inView(page.locator(':focus')));
    const index = Number(await page.locator(':focus').getAttribute('aria-rowindex'));
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.closest('tr').getAttribute('aria-rowindex')), String(index));
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-rowindex')), String(index + 1));
    await page.keyboard.press('End');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-rowindex')), '20004');
    assert.ok(await inView(page.locator(':focus')));
  });
});
