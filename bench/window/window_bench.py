#!/usr/bin/env python3
"""Window benchmark: the real program (the test build) in its window, driven
through WebKitWebDriver under a private Xvfb, on two workspaces made by the
bench generator in the same run (the generated one at scale 1, 10,000 cases,
and a small one of 25 cases), with the median of every figure over N runs and
its ratio to the 25-case figure of the same run (the machine is noisy).

    python3 bench/window/window_bench.py [--build build/test] [--runs 5] [--scale5]

Each run starts the program afresh and goes through the window as a user
would: start-up, select a case, one keystroke in the case search, clear it,
tick and untick 含已归档, 材料归档 and back, the busiest case's 办案流水 and the
fullest case's 材料索引, the fullest month of the schedule and its 议程, 办案日志
and 工作区设置, then a 1 GiB archive; last the web process's memory.

Every time is taken in the page with performance.now(), around the action
done in the page (a click on the element that carries the action, or the
change of a field), up to the moment the page shows the result: the element
that shows it is in the page and two animation frames have passed since (the
second frame's callback runs after the first frame, with the new content, was
laid out and painted). Elements are found by stable things only: data-action
names, the case search field `case-search`, the change action of the 含已归档
box, visible texts and ids of rows, never by counting rows, so a list that
draws only the rows in view is measured the same way. No WebDriver round trip
is inside a time, except the keystroke, which is a real key press through the
window's input, timed from the key event's own time stamp. Start-up counts
from the program's start (the mark its main function writes first in its
trace) to the first case item shown, which a watch installed while the page
loads sees appear; a second row counts from the page's time origin. (The
program's first-paint mark cannot stand for the start: the page's report of
its first frames reaches the program's main loop only after the start-up
commands sent before it, the case list among them, so the list is shown
before the mark.) During the archive a second probe asks the driver for
the window's rectangle every 20 ms: the program's main loop answers that, so
its longest answer is the longest stall of the window itself, which the
page's frames do not show (they go on in the web process meanwhile)."""

import argparse
import json
import os
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "shell"))
from window_harness import (DriverProcess, Session, SessionBus, Xvfb, program_environment, read_text,  # noqa: E402
                            scratch_dir, status_kib, wait_for, web_processes)

SMALL_SCALE = 0.0025    # 25 cases

# What each figure measures, and its target at 10,000 and at 50,000 cases
# (None: no target). Times in ms, memory in MiB.
FIGURES = [
    ("list_from_start", "program start → case list shown", 1500, 3000),
    ("list_from_load", "page load start → case list shown", None, None),
    ("select_case", "select a case (its overview shown)", 150, 300),
    ("key_echo", "one keystroke echoed in the case search", 50, 300),
    ("search_results", "search results shown, after the debounce", 300, 300),
    ("search_cleared", "search cleared: all cases shown, after the debounce", 300, 300),
    ("archived_on", "tick 含已归档", 150, 300),
    ("archived_off", "untick 含已归档", 150, 300),
    ("to_materials", "switch to 材料归档 (library shown)", 150, 300),
    ("to_cases", "back to 案件台账 (case list shown)", 150, 300),
    ("events_tab", "办案流水 tab of the case with most events", 150, 300),
    ("materials_tab", "材料索引 tab of the case with most materials", 150, 300),
    ("schedule_month", "schedule: the fullest month (calendar shown)", 150, 300),
    ("schedule_agenda", "schedule: 议程 of the fullest month", 150, 300),
    ("archive_gap", "archive of the big file: longest gap between frames", 100, 100),
    ("archive_stall", "archive of the big file: longest stall of the window", 100, 100),
    ("archive_ms", "archive of the big file: click → dialog closed", None, None),
    ("web_rss_mib", "web process resident memory at the end (MiB)", 450, None),
    ("rss_modules_mib", "web process memory after every module (MiB)", 500, None),
    ("rss_modules_anon_mib", "  of which anonymous (MiB)", None, None),
    ("quick_record", "quick record saved on the busiest case", None, None),
]

# The scroll figures: each windowed list scrolled from its top by 60 steps of
# 400 px, then a static list of as many rows in the same page the same way;
# mean and worst step (from setting the offset to the second frame after it).
SCROLLED_LISTS = [
    ("cases", ".zk-case-scroll", "case list"),
    ("library", ".materials-scroll", "材料归档"),
    ("events", ".zk-document-body", "办案流水 (busiest)"),
]
for _key, _, _label in SCROLLED_LISTS:
    FIGURES += [
        (f"scroll_{_key}", f"scroll {_label}: mean step", None, None),
        (f"scroll_{_key}_worst", f"scroll {_label}: worst step", None, None),
        (f"scroll_{_key}_static", f"  static list of as many rows: mean step", None, None),
        (f"scroll_{_key}_static_worst", f"  static list of as many rows: worst step", None, None),
    ]

# Runs in the page on every poll while the session waits for the page to load,
# from the first moment the driver lets a script in: watches for the first
# case item. `early` says the watch began before the list was there; when it
# did not (a small workspace draws its list before the driver is in), the
# time is an upper bound.
WATCH_START = r"""
if (!window.qingheShell || window.__wbStart) return null;
const watch = { early: !document.querySelector('[data-action="case:select"]'), appearedAt: null, shownAt: null };
window.__wbStart = watch;
const shown = () => {
  watch.appearedAt = performance.now();
  requestAnimationFrame(() => requestAnimationFrame(() => { watch.shownAt = performance.now(); }));
};
if (!watch.early) {
  shown();
} else {
  const observer = new MutationObserver(() => {
    if (document.querySelector('[data-action="case:select"]')) { observer.disconnect(); shown(); }
  });
  observer.observe(document, { subtree: true, childList: true });
}
return null;
"""

# The page side: installed once per page, every figure timed here.
PAGE = r"""
if (window.__wb) return true;
const CASE_ITEM = '[data-action="case:select"]';
const SEARCH_FIELD = '#case-search';
const ARCHIVED_BOX = '[data-change-action="case:archived"]';
const MATERIAL_ROW_ACTION = '[data-action="material:reveal"], [data-action="material:relocate"]';
const CALENDAR_DAY = '[data-action="schedule:select-date"]';
const TYPING_DELAY_MS = 260;  // the case search's debounce
const guardMs = arguments[0];

const now = () => performance.now();
const $ = (selector) => document.querySelector(selector);
const $$ = (selector) => Array.from(document.querySelectorAll(selector));
const squash = (text) => String(text ?? '').replace(/\s+/g, ' ').trim();
const attr = (value) => CSS.escape(value);

/** Resolves with the time after `count` animation frames. */
function frames(count) {
  return new Promise((resolve) => {
    const step = (left) => (left === 0 ? resolve(now()) : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });
}

/**
 * Resolves with the time `test` first holds: tried at once, after every
 * change of the document (mutation records come right after the script that
 * made them) and at every animation frame; fails after the hang guard.
 */
function when(test, what) {
  return new Promise((resolve, reject) => {
    let done = false;
    let frame = 0;
    const observer = new MutationObserver(() => check());
    const finish = (settle) => {
      done = true;
      observer.disconnect();
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      settle();
    };
    const timer = setTimeout(() => finish(() => reject(new Error(`${what}: not shown within ${guardMs} ms`))), guardMs);
    function check() {
      if (done) return;
      let held = false;
      try {
        held = test();
      } catch (error) {
        finish(() => reject(error));
        return;
      }
      if (held) {
        const at = now();
        finish(() => resolve(at));
      }
    }
    const onFrame = () => {
      check();
      if (!done) frame = requestAnimationFrame(onFrame);
    };
    observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    check();
    if (!done) frame = requestAnimationFrame(onFrame);
  });
}

/** Milliseconds from `act` until `test` holds and two frames have passed. */
async function timed(act, test, what) {
  const start = now();
  act();
  await when(test, what);
  return (await frames(2)) - start;
}

/** Waits (untimed) until `test` holds and two frames have passed. */
async function settled(test, what) {
  await when(test, what);
  await frames(2);
}

function clickOn(selector) {
  const element = $(selector);
  if (!element) throw new Error(`nothing in the page matches ${selector}`);
  element.click();
}

/** A change of a field as typing makes it: the page's debounced input action runs. */
function typeInto(selector, text) {
  const field = $(selector);
  if (!field) throw new Error(`nothing in the page matches ${selector}`);
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

function xpathLiteral(text) {
  if (!text.includes("'")) return `'${text}'`;
  if (!text.includes('"')) return `"${text}"`;
  return `concat('${text.split("'").join(`', "'", '`)}')`;
}

/** A text node of the page reads `text` (white space squashed). */
function hasText(text) {
  const path = `//text()[normalize-space(.)=${xpathLiteral(text)}]`;
  return document.evaluate(path, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue !== null;
}

function containsText(text) {
  const path = `//text()[contains(., ${xpathLiteral(text)})]`;
  return document.evaluate(path, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue !== null;
}

/** The 1-based place of a list row its markup states (aria-posinset or aria-rowindex), or null. */
function statedPlace(item) {
  const holder = item.closest('[aria-posinset], [aria-rowindex]');
  const place = holder ? Number(holder.getAttribute('aria-posinset') ?? holder.getAttribute('aria-rowindex')) : NaN;
  return Number.isInteger(place) && place > 0 ? place : null;
}

/**
 * The case list shows the list `ids`: each case item in the page (the first
 * 50 looked at) is the case at its place in `ids` (the place its markup
 * states, else its place in page order: a windowed list that is not scrolled
 * draws the top rows), there are not more of them than the list has, the
 * first one is laid out, and the list's count reads `count`.
 */
function listIs(ids, count) {
  const items = document.querySelectorAll(CASE_ITEM);
  if (items.length === 0 || items.length > ids.length) return false;
  const compared = Math.min(items.length, 50);
  for (let index = 0; index < compared; index += 1) {
    const place = statedPlace(items[index]) ?? index + 1;
    if (items[index].dataset.caseId !== ids[place - 1]) return false;
  }
  return items[0].getClientRects().length > 0 && hasText(count);
}

const shownOnScreen = (element) => element !== null && element.getClientRects().length > 0;

const railCurrent = (module) => $(`[data-action="module:${module}"][aria-current="page"]`) !== null;
const tabSelected = (tab) => $(`[data-action="doc:tab"][data-tab="${tab}"][aria-selected="true"]`) !== null;
const headingReads = (title) => $$('h1').some((heading) => squash(heading.textContent) === squash(title));
const ids = (cases) => cases.map((item) => item.id);

function caseList(filter) {
  return window.qingheShell.invoke('case_list', { filter: { query: '', stage: '', includeArchived: false, ...filter } });
}

/** The calendar's month ("YYYY-MM"): its 15th cell is always inside the month. */
function shownMonth() {
  const days = $$(CALENDAR_DAY);
  return days.length >= 15 ? String(days[14].dataset.date).slice(0, 7) : null;
}

const wb = {
  facts: null,

  /** Start-up: when the first case item was shown, in page time. */
  async startUp() {
    const watch = window.__wbStart;
    if (!watch) throw new Error('the start-up watch was not installed');
    await when(() => watch.shownAt !== null, 'the case list at start-up');
    return { shownAt: watch.shownAt, early: watch.early, timeOrigin: performance.timeOrigin };
  },

  /**
   * The lists the figures wait for, read through the bridge before anything
   * is timed: all active cases, all cases, and the keystroke: a character of
   * a title down the list whose results are a strict part of the list that
   * leaves out its first case. The ordinary case to select is the first one
   * after the top with a title no other case has, other than the busy ones,
   * among the first ten (drawn in any list that shows the top).
   */
  async prepare(busyIds) {
    const active = await caseList({});
    const everything = await caseList({ includeArchived: true });
    if (active.length < 2) throw new Error('the workspace needs two active cases');
    const characters = [];
    for (const item of [active[active.length - 1], active[Math.floor(active.length / 2)], active[1]]) {
      for (const character of item.title) {
        if (/[\u4e00-\u9fff]/.test(character) && !characters.includes(character)) characters.push(character);
      }
    }
    let key = null;
    let results = null;
    for (const character of characters) {
      const found = await caseList({ query: character });
      if (found.length > 0 && found.length < active.length && !found.some((item) => item.id === active[0].id)) {
        key = character;
        results = found;
        break;
      }
    }
    if (key === null) throw new Error('no title character narrows the case list');
    const titleCounts = new Map();
    for (const item of everything) titleCounts.set(item.title, (titleCounts.get(item.title) ?? 0) + 1);
    const ordinary = active.find(
      (item, index) => index >= 1 && index < 10 && titleCounts.get(item.title) === 1 && !busyIds.includes(item.id),
    );
    if (!ordinary) throw new Error('no case with a title of its own near the top of the list');
    this.facts = { active, everything, key, results, ordinary };
    return { active: active.length, all: everything.length, key, results: results.length, ordinary: ordinary.title };
  },

  selectCase() {
    const { ordinary } = this.facts;
    return timed(
      () => clickOn(`${CASE_ITEM}[data-case-id="${attr(ordinary.id)}"]`),
      () => headingReads(ordinary.title),
      'the selected case',
    );
  },

  /**
   * Before the keystroke: the search field focused and empty, and watches
   * for the key, its input (the character is in the field), and the results.
   */
  armKeystroke() {
    const { key, results } = this.facts;
    const field = $(SEARCH_FIELD);
    if (!field) throw new Error('no case search field');
    if (field.value !== '') throw new Error('the case search field is not empty');
    field.focus();
    const stroke = { keyAt: null, inputAt: null, echoAt: null, resultsAt: null };
    this.stroke = stroke;
    document.addEventListener('keydown', (event) => {
      // The event's own time stamp is in page time (it has been since the
      // high-resolution stamps); fall back to now when it is not.
      const stamp = Number(event.timeStamp);
      stroke.keyAt = Number.isFinite(stamp) && stamp > 0 && stamp <= now() && now() - stamp < 600000 ? stamp : now();
    }, { capture: true, once: true });
    // The field's own listener runs before the page's, which starts the debounce.
    stroke.echo = new Promise((resolve) => {
      field.addEventListener('input', () => {
        stroke.inputAt = now();
        frames(2).then((at) => {
          stroke.echoAt = at;
          resolve();
        });
      }, { once: true });
    });
    stroke.results = when(() => listIs(ids(results), `${results.length} 件`), 'the search results').then(async () => {
      stroke.resultsAt = await frames(2);
    });
    return key;
  },

  /** After the keystroke: the echo from the key event, the results from the end of the debounce. */
  async keystroke() {
    const stroke = this.stroke;
    await stroke.echo;
    await stroke.results;
    const keyAt = stroke.keyAt ?? stroke.inputAt;
    return { echo: stroke.echoAt - keyAt, results: stroke.resultsAt - stroke.inputAt - TYPING_DELAY_MS };
  },

  async clearSearch() {
    const { active } = this.facts;
    const took = await timed(
      () => typeInto(SEARCH_FIELD, ''),
      () => listIs(ids(active), `${active.length} 件`),
      'the whole case list after clearing the search',
    );
    return took - TYPING_DELAY_MS;
  },

  async archivedToggle() {
    const { active, everything } = this.facts;
    if (everything.length === active.length) return { on: null, off: null };
    const on = await timed(
      () => clickOn(ARCHIVED_BOX),
      () => listIs(ids(everything), `${everything.length} 件（含归档）`),
      'the list with archived cases',
    );
    const off = await timed(
      () => clickOn(ARCHIVED_BOX),
      () => listIs(ids(active), `${active.length} 件`),
      'the list without archived cases',
    );
    return { on, off };
  },

  async materialsAndBack() {
    const { active } = this.facts;
    const there = await timed(
      () => clickOn('[data-action="module:materials"]'),
      () => railCurrent('materials') && $('#material-search') !== null && $(MATERIAL_ROW_ACTION) !== null,
      'the material library',
    );
    const back = await timed(
      () => clickOn('[data-action="module:cases"]'),
      () => railCurrent('cases') && listIs(ids(active), `${active.length} 件`),
      'the case list after 材料归档',
    );
    return { there, back };
  },

  /** Finds a case by its number in the search (untimed) and selects it. */
  async openCase(id, caseNumber, title) {
    this.openedCase = id;
    const found = await caseList({ query: caseNumber });
    if (!found.some((item) => item.id === id)) throw new Error(`the search for ${caseNumber} misses its case`);
    typeInto(SEARCH_FIELD, caseNumber);
    await settled(() => listIs(ids(found), `${found.length} 件`), `the case ${caseNumber} in the search`);
    clickOn(`${CASE_ITEM}[data-case-id="${attr(id)}"]`);
    await settled(() => headingReads(title), `the case ${caseNumber}`);
  },

  async tab(tab, rowAction, rowKey, rowIds) {
    const known = new Set(rowIds);
    await frames(2);
    return timed(
      () => clickOn(`[data-action="doc:tab"][data-tab="${tab}"]`),
      () => {
        const row = $(rowAction);
        return tabSelected(tab) && row !== null && known.has(row.dataset[rowKey]);
      },
      `the ${tab} tab`,
    );
  },

  /** The events of the case as they are now (a quick record of an earlier run added one), read untimed. */
  async eventsTab(eventIds) {
    const caseId = this.openedCase;
    const now = await window.qingheShell.invoke('event_list', { filter: { caseId } });
    return this.tab('events', '[data-action="case:event-edit"]', 'eventId', [...eventIds, ...now.map((event) => event.id)]);
  },

  materialsTab(materialIds) {
    return this.tab('materials', MATERIAL_ROW_ACTION, 'materialId', materialIds);
  },

  async clearSearchUntimed() {
    // Read again: a write of this run (the archive, a quick record) may have moved a case up the list.
    const active = await caseList({});
    typeInto(SEARCH_FIELD, '');
    await settled(() => listIs(ids(active), `${active.length} 件`), 'the whole case list');
  },

  /**
   * The schedule: opened (untimed), moved month by month to the month next to
   * `target` (untimed), then the move into `target` and its 议程 are timed.
   */
  async schedule(target) {
    clickOn('[data-action="module:schedule"]');
    await settled(() => railCurrent('schedule') && shownMonth() !== null, 'the schedule');
    const step = async (action) => {
      const before = shownMonth();
      clickOn(`[data-action="${action}"]`);
      await settled(() => shownMonth() !== null && shownMonth() !== before, 'another month');
    };
    // Start from the month before the target, or after it when the calendar shows the target.
    if (shownMonth() === target) await step('schedule:next');
    const fromAfter = shownMonth() > target;
    const [year, number] = target.split('-').map(Number);
    const index = year * 12 + number - 1 + (fromAfter ? 1 : -1);
    const neighbour = `${Math.floor(index / 12)}-${String((index % 12) + 1).padStart(2, '0')}`;
    while (shownMonth() !== neighbour) await step(shownMonth() > neighbour ? 'schedule:prev' : 'schedule:next');
    const chipIn = () =>
      $$('[data-action="task:edit"]').some((chip) => String(chip.closest(CALENDAR_DAY)?.dataset.date ?? '').startsWith(target));
    const month = await timed(
      () => clickOn(fromAfter ? '[data-action="schedule:prev"]' : '[data-action="schedule:next"]'),
      () => shownMonth() === target && chipIn(),
      'the fullest month',
    );
    const agenda = await timed(
      () => clickOn('[data-action="schedule:mode"][data-mode="agenda"]'),
      () =>
        $('[data-action="schedule:mode"][data-mode="agenda"][aria-pressed="true"]') !== null &&
        !shownOnScreen($(CALENDAR_DAY)) &&
        $('[data-action="schedule:open-case"]') !== null,
      'the agenda',
    );
    clickOn('[data-action="schedule:mode"][data-mode="month"]');
    await settled(() => shownMonth() === target, 'the month view again');
    return { month, agenda };
  },

  /** Visits a module (untimed): its rail entry is current and two frames passed. */
  async visit(module) {
    clickOn(`[data-action="module:${module}"]`);
    await settled(() => railCurrent(module), `the module ${module}`);
  },

  async backToCases() {
    const { active, ordinary } = this.facts;
    clickOn('[data-action="module:cases"]');
    await settled(() => railCurrent('cases') && listIs(ids(active), `${active.length} 件`), 'the case list');
    clickOn(`${CASE_ITEM}[data-case-id="${attr(ordinary.id)}"]`);
    await settled(() => headingReads(ordinary.title), 'the ordinary case');
  },

  /** The archive dialog of 归入材料 opened and the big file picked (untimed). */
  async archiveOpen() {
    const { ordinary } = this.facts;
    clickOn('[data-action="material:archive"]');
    await settled(() => $('[data-archive-pick]') !== null, 'the archive dialog');
    clickOn('[data-archive-pick]');
    await settled(() => $('[data-remove-file]') !== null, 'the picked file');
    const caseSelect = $('[data-archive-pick]').closest('form').elements.caseId;
    if (caseSelect.value !== ordinary.id) {
      caseSelect.value = ordinary.id;
      caseSelect.dispatchEvent(new Event('change', { bubbles: true }));
    }
    await frames(2);
  },

  /**
   * The archive into the ordinary case: from the click on 归入案卷 until the
   * dialog closes (the archive answered), a frame probe keeps the longest
   * gap between two animation frames. `closedAt` is on the wall clock.
   */
  async archiveRun() {
    let last = null;
    let longest = 0;
    let probing = true;
    const probe = () => {
      const at = now();
      if (last !== null) longest = Math.max(longest, at - last);
      last = at;
      if (probing) requestAnimationFrame(probe);
    };
    requestAnimationFrame(probe);
    await frames(2);
    const start = now();
    clickOn('[data-submit]');
    const closed = await when(() => $('[data-submit]') === null, 'the archive to finish');
    probing = false;
    longest = Math.max(longest, closed - last);
    return { gap: longest, ms: closed - start, closedAt: performance.timeOrigin + closed };
  },

  /** After the archive: the page has read its lists again (the toast is shown). */
  async archiveSettle() {
    await settled(() => containsText('已归入'), 'the archive toast');
  },

  /**
   * Scrolls the list in `scrollerSelector` (a scroll region holding a
   * windowed list) from its top by SCROLL_STEPS steps of SCROLL_STEP_PX, and
   * then, the same way, a static copy of it: a list of as many rows, each the
   * markup of a row the windowed list drew, laid over the region in a frame
   * of the same size and classes, of at most `staticCap` rows when that is
   * above 0 (a static list of 50,000 rows takes the engine many minutes and
   * gigabytes to lay out). A step counts from setting the offset to the
   * second animation frame after it (the frame that shows the rows in view
   * has been laid out and painted). Mean and worst step of each, and the
   * number of rows of each.
   */
  async scrollFigures(scrollerSelector, staticCap = 0) {
    const scroller = $(scrollerSelector);
    if (!scroller) throw new Error(`nothing in the page matches ${scrollerSelector}`);
    const container = scroller.querySelector('[data-window]');
    if (!container) throw new Error(`no windowed list in ${scrollerSelector}`);
    scroller.scrollTop = 0;
    await frames(3);
    const rows = windowRowCount(container);
    const windowed = await scrollSteps(scroller);
    const staticRows = staticCap > 0 ? Math.min(rows, staticCap) : rows;
    const copy = staticCopy(scroller, container, staticRows);
    try {
      await frames(3);
      const fixed = await scrollSteps(copy.scroller);
      return { rows, staticRows, windowed, fixed };
    } finally {
      copy.frame.remove();
      scroller.scrollTop = 0;
      await frames(2);
    }
  },

  /** Opens the events tab of the case on screen (untimed). */
  async showTab(tab) {
    clickOn(`[data-action="doc:tab"][data-tab="${tab}"]`);
    await settled(() => tabSelected(tab) && $('.zk-document-body [data-window]') !== null, `the ${tab} tab`);
  },

  /**
   * A quick record saved on the case on screen: the dialog opened and its
   * title typed (untimed), then from the click on 保存到办案流水 until the
   * page shows the saved toast (it follows the lists read again after the
   * save) and two frames have passed.
   */
  async quickRecord(title) {
    clickOn('[data-action="case:quick-record"]');
    await settled(() => $('#case-quick-record-form') !== null, 'the quick-record dialog');
    const field = $('#case-quick-record-form').elements.namedItem('title');
    field.value = title;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    await frames(2);
    return timed(
      () => clickOn('#modal-root [data-submit]'),
      () => $('#case-quick-record-form') === null && containsText('已保存到当前案卷的办案流水'),
      'the quick record saved',
    );
  },
};

const SCROLL_STEPS = 60;
const SCROLL_STEP_PX = 400;

/** The number of rows of a windowed list, as its markup states it. */
function windowRowCount(container) {
  if (container.localName === 'tbody') {
    const table = container.closest('table');
    const head = table.tHead ? table.tHead.rows.length : 0;
    return Number(table.getAttribute('aria-rowcount')) - head;
  }
  const row = container.querySelector('[aria-setsize]');
  return row ? Number(row.getAttribute('aria-setsize')) : container.children.length;
}

async function scrollSteps(scroller) {
  const steps = [];
  for (let index = 0; index < SCROLL_STEPS; index += 1) {
    const start = now();
    scroller.scrollTop += SCROLL_STEP_PX;
    steps.push((await frames(2)) - start);
  }
  return { mean: steps.reduce((sum, step) => sum + step, 0) / steps.length, worst: Math.max(...steps), end: scroller.scrollTop };
}

/**
 * A static list of `count` rows laid over `scroller`: shallow copies of the
 * elements from the region's parent down to the list's container (a table
 * keeps its head), so that the page's style sheets give the rows the same
 * look, and the drawn rows' markup repeated.
 */
function staticCopy(scroller, container, count) {
  const rows = [...container.children].filter((row) => !row.classList.contains('window-spacer')).map((row) => row.outerHTML);
  if (rows.length === 0) throw new Error('the windowed list drew no rows');
  const rect = scroller.getBoundingClientRect();
  const frame = scroller.parentElement.cloneNode(false);
  frame.removeAttribute('id');
  frame.style.cssText = `position:fixed;left:${rect.left}px;top:${rect.top}px;width:${rect.width}px;height:${rect.height}px;` +
    'margin:0;padding:0;border:0;display:block;z-index:2147483646;background:#fff;overflow:hidden';
  const region = scroller.cloneNode(false);
  region.removeAttribute('data-scroll-region');
  region.style.cssText = 'height:100%;overflow:auto;display:block';
  frame.append(region);
  let parent = region;
  const path = [];
  for (let node = container.parentElement; node !== scroller; node = node.parentElement) path.unshift(node);
  for (const node of path) {
    const copy = node.cloneNode(false);
    if (node.localName === 'table') {
      if (node.caption) copy.append(node.caption.cloneNode(true));
      if (node.tHead) copy.append(node.tHead.cloneNode(true));
    }
    parent.append(copy);
    parent = copy;
  }
  const list = container.cloneNode(false);
  list.removeAttribute('data-window');
  list.removeAttribute('style');
  const markup = [];
  for (let index = 0; index < count; index += 1) markup.push(rows[index % rows.length]);
  list.innerHTML = markup.join('');
  parent.append(list);
  document.body.append(frame);
  return { frame, scroller: region };
}

window.__wb = wb;
// The helpers, for the soak (window_soak.py), which checks its actions with them.
window.__wbKit = Object.freeze({
  $, $$, squash, attr, frames, when, settled, clickOn, typeInto, containsText, listIs, railCurrent, tabSelected,
  headingReads, ids, caseList, shownMonth,
});
return true;
"""


def add_program_options(parser, done_to):
    """--build, --program and --generator: the test build whose qinghe is `done_to`, and the bench generator."""
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "test"),
                        help=f"the test build (-DQINGHE_AUTOMATION=ON) whose qinghe is {done_to}")
    parser.add_argument("--program", help="another build's qinghe in its place (default: BUILD/qinghe)")
    parser.add_argument("--generator", help="the bench generator (default: BUILD/bench/qinghe_bench, "
                                            "else this tree's build/test/bench/qinghe_bench)")


def find_program(options):
    """Makes the options' program and generator absolute paths; ends the run when one is missing."""
    options.program = os.path.abspath(options.program or os.path.join(options.build, "qinghe"))
    if not options.generator:
        candidates = [os.path.join(options.build, "bench", "qinghe_bench"),
                      os.path.join(ROOT, "build", "test", "bench", "qinghe_bench")]
        options.generator = next((path for path in candidates if os.access(path, os.X_OK)), candidates[0])
    options.generator = os.path.abspath(options.generator)
    for path in (options.program, options.generator):
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the test build (-DQINGHE_AUTOMATION=ON) first")
    options.work_dir = os.path.abspath(options.work_dir)


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_program_options(parser, "measured")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--scale", type=float, default=1.0, help="scale of the large workspace (1 = 10,000 cases; 5 or more is held to the targets for 50,000)")
    parser.add_argument("--scale5", action="store_true", help="also measure the workspace at scale 5 (50,000 cases)")
    parser.add_argument("--work-dir", default=os.path.join(ROOT, "build", "window-bench"),
                        help="where the generated workspaces (kept between runs), their working copies and the "
                             "big file live")
    parser.add_argument("--static-cap", type=int, default=0,
                        help="at most this many rows in the static lists the scroll figures compare with (0: as many "
                             "as the windowed list; at 50,000 cases a whole static list takes many minutes to lay out)")
    parser.add_argument("--archive-mib", type=int, default=1024, help="size of the archived file")
    parser.add_argument("--hang-guard", type=float, default=900, help="seconds any one step may take")
    parser.add_argument("--acceleration", default="auto",
                        help="the view's hardware-acceleration policy, or several separated by commas, measured "
                             "side by side: auto (the program's own choice), always (the engine's GPU path) or "
                             "never")
    parser.add_argument("--json", help="also write every run's figures to this file")
    options = parser.parse_args()
    find_program(options)
    options.acceleration = list(dict.fromkeys(options.acceleration.split(",")))
    if not set(options.acceleration) <= {"auto", "always", "never"}:
        parser.error(f"--acceleration: auto, always or never, not {','.join(options.acceleration)}")
    return options


# ---------------------------------------------------------------------------
# Workspaces.

def generated_workspace(options, scale):
    """The bench generator's workspace at `scale`, made once and kept in the
    work folder (made afresh by a generator of another version)."""
    folder = os.path.join(options.work_dir, f"scale-{scale:g}")
    env = dict(os.environ, QINGHE_BENCH_SCALE=repr(scale), QINGHE_BENCH_DIR=folder)
    subprocess.run([options.generator, "--generate-only"], env=env, check=True, stdout=subprocess.DEVNULL)
    return folder


def read_only(path):
    return sqlite3.connect("file:" + os.path.join(path, "workspace.db") + "?mode=ro", uri=True)


def busiest(db, table):
    """The active case with the most rows in `table`: id, number, title, row ids."""
    row = db.execute(f"SELECT c.id, c.case_number, c.title, COUNT(*) AS n FROM cases c JOIN {table} t "
                     "ON t.case_id = c.id WHERE c.status = 'active' GROUP BY c.id ORDER BY n DESC, c.id LIMIT 1"
                     ).fetchone()
    if row is None:
        raise SystemExit(f"the workspace has no active case with rows in {table}")
    row_ids = [r[0] for r in db.execute(f"SELECT id FROM {table} WHERE case_id = ?", (row[0],))]
    return {"id": row[0], "number": row[1], "title": row[2], "count": row[3], "ids": row_ids}


def workspace_facts(path):
    with read_only(path) as db:
        month = db.execute("SELECT strftime('%Y-%m', due_at, '+8 hours') AS m, COUNT(*) AS n FROM task_deadlines "
                           "WHERE status != 'candidate' GROUP BY m ORDER BY n DESC, m LIMIT 1").fetchone()
        if month is None:
            raise SystemExit("the workspace has no scheduled tasks")
        return {
            "cases": db.execute("SELECT COUNT(*) FROM cases").fetchone()[0],
            "materials": db.execute("SELECT COUNT(*) FROM materials").fetchone()[0],
            "events_case": busiest(db, "case_events"),
            "materials_case": busiest(db, "materials"),
            "month": month[0],
            "month_tasks": month[1],
        }


def working_copy(source, work_dir, name):
    """A copy of a generated workspace that the runs may change (archives go into it)."""
    target = os.path.join(work_dir, "runs", name)
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(source, target)
    return target


def big_file(work_dir, mib):
    """A file of `mib` MiB of random bytes (one random MiB repeated), made once."""
    path = os.path.join(work_dir, f"archive-{mib}MiB.bin")
    if os.path.exists(path) and os.path.getsize(path) == mib << 20:
        return path
    block = os.urandom(1 << 20)
    with open(path + ".part", "wb") as out:
        for _ in range(mib):
            out.write(block)
    os.replace(path + ".part", path)
    return path


def remove_archived_copies(workspace, name):
    """Deletes the copies the archive made (the rows stay; the runs never open them)."""
    for folder, _, files in os.walk(os.path.join(workspace, "attachments")):
        for file in files:
            if file.endswith(name):
                os.remove(os.path.join(folder, file))


# ---------------------------------------------------------------------------
# One run: the program started afresh, every figure once.

def web_process_rss_mib(session, field="VmRSS"):
    """Resident memory of the program's web process (the largest, should the
    engine keep a spare one); `field` "RssAnon" gives its anonymous part
    (heaps, the script engine, rendering buffers) without the mapped
    libraries and fonts, which are the same for any workspace."""
    return max((status_kib(pid, field) for pid in web_processes(session.app_pids[0])), default=0) / 1024


def start_mark_ns(trace, guard):
    """The program's start (CLOCK_MONOTONIC ns): the mark its main function
    writes first in its trace."""
    def mark():
        for line in read_text(trace).splitlines():
            if line.startswith("mark main "):
                return int(line.split()[2])
        return None
    return wait_for(mark, guard, interval=0.01, what="the program's start mark in the trace")


def close_session(session):
    """Ends `session` (None: nothing to end) and the program with it; a
    program that outlives its session is ended by id."""
    if session is None:
        return
    try:
        session.close()
    except Exception:  # noqa: BLE001 - whatever failed, the processes go
        for pid in session.app_pids + session.helper_pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


class MainLoopProbe(threading.Thread):
    """Asks the driver for the window's rectangle every 20 ms while it runs.
    The program's main loop answers that question (the page is not asked), so
    a slow answer is a stall of the window: it neither repaints nor takes
    input, whatever the page's own frames do meanwhile."""

    def __init__(self, session):
        super().__init__(daemon=True)
        self.session = session
        self.asked = []          # (sent, answered) on the wall clock, in seconds
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.is_set():
            sent = time.time()
            try:
                self.session.request("GET", "/window/rect")
            except Exception:  # noqa: BLE001 - the run reports its own failure
                return
            self.asked.append((sent, time.time()))
            self.stopping.wait(0.02)

    def stop(self):
        self.stopping.set()
        self.join()

    def longest_wait_ms(self, until):
        """The longest answer of a question asked before `until` (wall clock, s), counted up to `until`."""
        waits = [min(answered, until) - sent for sent, answered in self.asked if sent < until]
        return max(waits) * 1000 if waits else None


class Bench:
    def __init__(self, options, scratch, display, archive_path):
        self.options = options
        self.scratch = scratch
        self.display = display
        self.archive_path = archive_path
        self.guard = options.hang_guard

    def page(self, session, call, *args):
        self.step = call
        return session.run(f"return await window.__wb.{call};", *args)

    def measure(self, workspace, facts, label, acceleration="auto"):
        """Every run on `workspace` (a list of {figure: value}), and what the page chose to measure.
        `acceleration` is the view's hardware-acceleration policy: "auto" leaves it to the program."""
        trace = os.path.join(self.scratch, f"trace-{label}")
        answers = os.path.join(self.scratch, f"answers-{label}.json")
        with open(answers, "w", encoding="utf-8") as out:
            json.dump([[self.archive_path]] * 4, out)
        # A session bus of the workspace's own, as on a desktop: without one,
        # GLib spends every start looking for a bus to launch.
        with SessionBus() as bus:
            env = program_environment(self.display, self.scratch, bus, QINGHE_WORKSPACE=workspace,
                                      QINGHE_TEST_TRACE=trace, QINGHE_TEST_DIALOG_ANSWERS=answers,
                                      QINGHE_TEST_ACCELERATION=None if acceleration == "auto" else acceleration)
            return self.measure_in(env, workspace, trace, facts, label)

    def measure_in(self, env, workspace, trace, facts, label):
        log = os.path.join(self.scratch, f"driver-{label}.log")
        driver = DriverProcess(env, log)
        runs, notes = [], {}
        try:
            for index in range(self.options.runs):
                print(f"  {label}: run {index + 1} of {self.options.runs}", file=sys.stderr, flush=True)
                if os.path.exists(trace):
                    os.remove(trace)
                runs.append(self.one_run(driver, trace, facts, notes))
                remove_archived_copies(workspace, os.path.basename(self.archive_path))
                if "failed" in runs[-1]:
                    # The driver may still hold the failed run's session: start afresh.
                    driver.end()
                    driver = DriverProcess(env, log)
        finally:
            driver.end()
        return runs, notes

    def one_run(self, driver, trace, facts, notes):
        figures = {}
        session = None
        self.step = "start"
        try:
            session = Session(driver, self.options.program, capabilities={"pageLoadStrategy": "none"},
                              on_poll=WATCH_START, timeout=self.guard + 60, script_timeout=self.guard + 30)
            session.sync(PAGE, int(self.guard * 1000))
            start = self.page(session, "startUp()")
            # The program's start, stamped with CLOCK_MONOTONIC, on the page's
            # clock (the wall clock, from the page's time origin).
            wall_minus_monotonic = time.time_ns() - time.monotonic_ns()
            started_ms = (start_mark_ns(trace, self.guard) + wall_minus_monotonic) / 1e6 - start["timeOrigin"]
            figures["list_from_start"] = start["shownAt"] - started_ms
            figures["list_from_load"] = start["shownAt"]
            figures["start"] = {"program_start_ms": started_ms, "list_shown_at_ms": start["shownAt"]}
            if not start["early"]:
                figures["list_shown_bound"] = True
            busy = [facts["events_case"]["id"], facts["materials_case"]["id"]]
            notes.update(self.page(session, "prepare(args[0])", busy))
            figures["select_case"] = self.page(session, "selectCase()")
            rss = figures["rss_steps"] = {"cases": web_process_rss_mib(session)}

            self.step = "keystroke"
            key = session.sync("return window.__wb.armKeystroke();")
            session.send_keys(session.element("#case-search"), key)
            stroke = self.page(session, "keystroke()")
            figures["key_echo"] = stroke["echo"]
            figures["search_results"] = stroke["results"]
            figures["search_cleared"] = self.page(session, "clearSearch()")

            toggled = self.page(session, "archivedToggle()")
            figures["archived_on"], figures["archived_off"] = toggled["on"], toggled["off"]
            switched = self.page(session, "materialsAndBack()")
            figures["to_materials"], figures["to_cases"] = switched["there"], switched["back"]
            rss["materials"] = web_process_rss_mib(session)

            for case, figure, call in (("events_case", "events_tab", "eventsTab"),
                                       ("materials_case", "materials_tab", "materialsTab")):
                info = facts[case]
                self.page(session, "openCase(args[0], args[1], args[2])", info["id"], info["number"], info["title"])
                figures[figure] = self.page(session, f"{call}(args[0])", info["ids"])
                rss[figure] = web_process_rss_mib(session)
            self.page(session, "clearSearchUntimed()")

            schedule = self.page(session, "schedule(args[0])", facts["month"])
            figures["schedule_month"], figures["schedule_agenda"] = schedule["month"], schedule["agenda"]
            rss["schedule"] = web_process_rss_mib(session)
            for module in ("reports", "settings"):
                self.page(session, f"visit('{module}')")
                rss[module] = web_process_rss_mib(session)
            self.page(session, "backToCases()")
            time.sleep(1.0)  # let the page settle before memory is read
            figures["rss_modules_mib"] = web_process_rss_mib(session)
            figures["rss_modules_anon_mib"] = web_process_rss_mib(session, "RssAnon")
            self.page(session, "archiveOpen()")
            probe = MainLoopProbe(session)
            probe.start()
            try:
                archive = self.page(session, "archiveRun()")
            finally:
                probe.stop()
            figures["archive_gap"], figures["archive_ms"] = archive["gap"], archive["ms"]
            figures["archive_stall"] = probe.longest_wait_ms(archive["closedAt"] / 1000)
            self.page(session, "archiveSettle()")
            time.sleep(1.0)  # let the page settle before memory is read
            figures["web_rss_mib"] = web_process_rss_mib(session)
            self.scroll_and_quick_record(session, trace, facts, figures, notes)
        except Exception as error:  # noqa: BLE001 - a failed run is reported, the others go on
            figures["failed"] = f"{self.step}: " + (str(error).splitlines() or [repr(error)])[0][:300]
            print(f"    run failed: {figures['failed']}", file=sys.stderr, flush=True)
        finally:
            close_session(session)
        return figures


    def scroll_figures(self, session, key, selector, figures, notes):
        self.step = f"scroll {key}"
        scrolled = self.page(session, "scrollFigures(args[0], args[1])", selector, self.options.static_cap)
        figures[f"scroll_{key}"] = scrolled["windowed"]["mean"]
        figures[f"scroll_{key}_worst"] = scrolled["windowed"]["worst"]
        figures[f"scroll_{key}_static"] = scrolled["fixed"]["mean"]
        figures[f"scroll_{key}_static_worst"] = scrolled["fixed"]["worst"]
        notes[f"scroll_{key}_rows"] = scrolled["rows"]
        notes[f"scroll_{key}_static_rows"] = scrolled["staticRows"]

    def scroll_and_quick_record(self, session, trace, facts, figures, notes):
        """After the memory figures (the static lists take much memory): the
        scroll figures of the case list, the busiest case's 办案流水 and the
        library, and a quick record saved on the busiest case, with the
        commands the page sent for it (from the program's trace)."""
        self.scroll_figures(session, "cases", ".zk-case-scroll", figures, notes)
        info = facts["events_case"]
        self.page(session, "openCase(args[0], args[1], args[2])", info["id"], info["number"], info["title"])
        self.page(session, "showTab('events')")
        self.scroll_figures(session, "events", ".zk-document-body", figures, notes)
        # The quick record is saved with the whole case list shown, as a user would have it.
        self.page(session, "clearSearchUntimed()")
        self.step = "quick record"
        before = len(read_text(trace).splitlines())
        figures["quick_record"] = self.page(session, "quickRecord(args[0])", f"基准快速记录 {time.time():.0f}")
        notes["quick_record_commands"] = [line.split()[1] for line in read_text(trace).splitlines()[before:]
                                          if line.startswith("invoke ")]
        self.page(session, "visit('materials')")
        self.scroll_figures(session, "library", ".materials-scroll", figures, notes)


# ---------------------------------------------------------------------------
# The table.

def median_of(runs, key):
    values = [run[key] for run in runs if run.get(key) is not None]
    return statistics.median(values) if values else None


def cell(value, bound=False):
    if value is None:
        return "—"
    text = f"{value:.0f}" if value >= 10 else f"{value:.1f}"
    return ("≤" + text) if bound else text


def ratio_text(value, base):
    return f"{value / base:.2f}" if value is not None and base else "—"


def print_comparisons(measured, found):
    """What the figures are held to beside one another in the same run: a
    windowed list's scroll step against a static list of as many rows, the
    library's switch per row against the case list's whole-list change per
    row, and a quick record on the busiest case against one whole-list
    change of the case list."""
    for (facts, runs, _), notes in zip(measured, found):
        print(f"{facts['cases']:,} cases:")
        for key, _, label in SCROLLED_LISTS:
            windowed, fixed = median_of(runs, f"scroll_{key}"), median_of(runs, f"scroll_{key}_static")
            worst, fixed_worst = median_of(runs, f"scroll_{key}_worst"), median_of(runs, f"scroll_{key}_static_worst")
            rows, static_rows = notes.get(f"scroll_{key}_rows"), notes.get(f"scroll_{key}_static_rows")
            capped = f", static of {static_rows:,}" if static_rows is not None and static_rows != rows else ""
            print(f"  scroll {label} ({f'{rows:,}' if rows is not None else '?'} rows{capped}): mean {cell(windowed)} / static "
                  f"{cell(fixed)} ms (ratio {ratio_text(windowed, fixed)}), worst {cell(worst)} / static "
                  f"{cell(fixed_worst)} ms")
        change, library = median_of(runs, "search_cleared"), median_of(runs, "to_materials")
        active = notes.get("active")
        if change is not None and library is not None and active and facts["materials"]:
            per_case = change / active * 1000
            per_material = library / facts["materials"] * 1000
            print(f"  材料归档 {cell(library)} ms for {facts['materials']:,} materials = {per_material:.1f} ms per 1,000 rows; "
                  f"case list whole-list change {cell(change)} ms for {active:,} cases = {per_case:.1f} ms per 1,000 rows "
                  f"(ratio {ratio_text(per_material, per_case)})")
        steps = {}
        for run in runs:
            for step, mib in (run.get("rss_steps") or {}).items():
                steps.setdefault(step, []).append(mib)
        if steps:
            print("  web process memory (MiB) after each module: " +
                  ", ".join(f"{step} {statistics.median(values):.0f}" for step, values in steps.items()))
        record = median_of(runs, "quick_record")
        print(f"  quick record {cell(record)} ms = {ratio_text(record, change)} whole-list changes of the case list; "
              f"commands after the save: {', '.join(notes.get('quick_record_commands', [])) or '—'}")


def print_table(options, measured):
    """`measured`: (facts, runs, target index) per workspace, the 25-case one first."""
    load = os.getloadavg()
    print(f"\nwindow benchmark · {options.runs} run(s) each · medians · {options.program}")
    print(f"load average at the end {load[0]:.1f} / {load[1]:.1f} / {load[2]:.1f} on {os.cpu_count()} cores "
          "(figures from a loaded machine compare only within the same run)")
    small_runs = measured[0][1]
    head = f"{'':54}{measured[0][0]['cases']:>8,}"
    for facts, _, _ in measured[1:]:
        head += f"{facts['cases']:>10,}{'ratio':>7}{'target':>8}{'met':>5}"
    print(head + "   (cases)")
    for key, label, *targets in FIGURES:
        small = median_of(small_runs, key)
        bounded = lambda runs: (key in ("list_from_start", "list_from_load")  # noqa: E731
                                and any(run.get("list_shown_bound") for run in runs))
        line = f"{label:<54}"[:54] + f"{cell(small, bounded(small_runs)):>8}"
        for _, runs, target_index in measured[1:]:
            value = median_of(runs, key)
            target = targets[target_index]
            ratio = f"{value / small:.1f}" if value is not None and small else "—"
            met = "—" if target is None or value is None else ("yes" if value <= target else "no")
            line += f"{cell(value, bounded(runs)):>10}{ratio:>7}{('≤' + str(target)) if target else '—':>8}{met:>5}"
        print(line)
    print("ms unless stated; the search figures count from the end of the 260 ms debounce; "
          "≤: an upper bound (the list was drawn before the driver could watch)")
    for facts, runs, _ in measured:
        failed = [run["failed"] for run in runs if "failed" in run]
        print(f"{facts['cases']:,} cases: 办案流水 of a case with {facts['events_case']['count']:,} events, 材料索引 of one "
              f"with {facts['materials_case']['count']:,} materials, month {facts['month']} with "
              f"{facts['month_tasks']:,} tasks" + (f"; {len(failed)} run(s) failed, first: {failed[0]}" if failed else ""))


def print_side_by_side(policies, measured):
    """Every figure's median under each hardware-acceleration policy, workspace by
    workspace, with the ratio of each policy's figure to the first one's."""
    first = policies[0]
    print(f"\nside by side: hardware acceleration {' / '.join(policies)} (medians; ratio to {first})")
    head = f"{'':54}"
    for facts, _, _ in measured[first]:
        head += f"{facts['cases']:>8,}" + "".join(f"{policy[:8]:>9}{'ratio':>7}" for policy in policies[1:])
    print(head + "   (cases)")
    for key, label, *_ in FIGURES:
        line = f"{label:<54}"[:54]
        for index in range(len(measured[first])):
            base = median_of(measured[first][index][1], key)
            line += f"{cell(base):>8}"
            for policy in policies[1:]:
                value = median_of(measured[policy][index][1], key)
                line += f"{cell(value):>9}{ratio_text(value, base):>7}"
        print(line)


def main():
    options = parse_options()
    os.makedirs(options.work_dir, exist_ok=True)
    # A workspace of 50,000 cases or more is held to the targets for 50,000.
    scales = [(SMALL_SCALE, None), (options.scale, 1 if options.scale >= 5 else 0)]
    if options.scale5 and options.scale != 5:
        scales.append((5.0, 1))
    print("preparing the workspaces and the big file …", file=sys.stderr, flush=True)
    archive_path = big_file(options.work_dir, options.archive_mib)
    prepared = []
    try:
        for scale, target_index in scales:
            copy = working_copy(generated_workspace(options, scale), options.work_dir,
                                f"{len(prepared)}-scale-{scale:g}")
            prepared.append((scale, copy, workspace_facts(copy), target_index))
        # Per policy: (facts, runs, target index) and the notes, per workspace. The
        # policies take turns on each workspace, so that they are measured side by side.
        measured = {policy: [] for policy in options.acceleration}
        found = {policy: [] for policy in options.acceleration}
        with scratch_dir() as scratch, Xvfb() as xvfb:
            bench = Bench(options, scratch, xvfb.display, archive_path)
            for scale, copy, facts, target_index in prepared:
                for policy in options.acceleration:
                    print(f"measuring {facts['cases']:,} cases, hardware acceleration {policy} …", file=sys.stderr,
                          flush=True)
                    runs, notes = bench.measure(copy, facts, f"{os.path.basename(copy)}-{policy}", policy)
                    measured[policy].append((facts, runs, target_index))
                    found[policy].append(notes)
    finally:
        for _, copy, _, _ in prepared:
            shutil.rmtree(copy, ignore_errors=True)
    for policy in options.acceleration:
        if len(options.acceleration) > 1:
            print(f"\n==== hardware acceleration: {policy}")
        print_table(options, measured[policy])
        print_comparisons(measured[policy], found[policy])
    if len(options.acceleration) > 1:
        print_side_by_side(options.acceleration, measured)
    complete = all(run.get(key) is not None or key.startswith("archived_")
                   for results in measured.values() for _, runs, _ in results for run in runs for key, *_ in FIGURES)
    if options.json:
        with open(options.json, "w", encoding="utf-8") as out:
            json.dump([{"scale": scale, "acceleration": policy, "runs": runs, "found": notes}
                       for policy in options.acceleration
                       for (scale, *_), (_, runs, _), notes in zip(prepared, measured[policy], found[policy])],
                      out, indent=2, ensure_ascii=False)
    # A run that could not measure every figure fails the benchmark (the smoke test relies on it).
    sys.exit(0 if complete else 1)


if __name__ == "__main__":
    main()
