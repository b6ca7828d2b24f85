#!/usr/bin/env python3
"""Window soak: the real program (the test build) in its window for a set
time, driven through WebKitWebDriver by a seeded random mix of what a user
does (switch modules, select cases and tabs, search and clear, tick 含已归档,
open and cancel dialogs, save quick records, tasks and reports, move months),
on the window benchmark's generated workspaces (25 cases, and 10,000 at
scale 1). The web process's resident memory is sampled every second; the
soak prints its peak in every sample period against the bound of the
workspace, and whether every action gave the right result.

    python3 bench/window/window_soak.py [--build build/test] [--minutes 10] [--seed 1]

The same seed gives the same sequence of actions and choices. Every action is
checked in the page on what it shows (and, for a save, on what the backend
then lists); an action that went wrong is reported with the step that failed,
and the window is brought back to no open dialog before the next one. The
run fails when an action went wrong or a memory figure could not be taken,
never on a memory figure: the bounds are there to be read."""

import argparse
import json
import os
import random
import shutil
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from window_bench import (PAGE, ROOT, SMALL_SCALE, add_program_options, close_session, find_program,  # noqa: E402
                          generated_workspace, read_only, working_copy, workspace_facts)
from window_harness import (DriverProcess, Session, SessionBus, Xvfb, program_environment, scratch_dir,  # noqa: E402
                            status_kib, web_processes)

# The web process's resident memory may reach at most this in any sample (MiB).
BOUNDS = ((SMALL_SCALE, 500), (1.0, 800))

# What a user does, and how often, by weight.
ACTIONS = (
    ("module", 3),
    ("select_case", 3),
    ("tab", 3),
    ("search", 2),
    ("archived", 1),
    ("dialog", 2),
    ("quick_record", 1),
    ("task", 1),
    ("report", 1),
    ("month", 2),
)

# The page side: installed once per page after the window benchmark's
# helpers (window.__wbKit). Every action takes random numbers in [0, 1) from
# the seeded generator for its choices, and resolves with a short note of
# what it did or fails with what went wrong.
SOAK = r"""
if (window.__soak) return true;
const { $, $$, squash, attr, frames, when, settled, clickOn, typeInto, listIs, railCurrent, tabSelected, headingReads,
  ids, caseList, shownMonth } = window.__wbKit;
const [activeCount, allCount] = arguments;
const CASE_ITEM = '[data-action="case:select"]';
const MODULES = ['cases', 'materials', 'schedule', 'reports', 'settings'];
const MODULE_LABELS = { cases: '案件台账', materials: '材料归档', schedule: '日程与期限', reports: '办案日志', settings: '工作区设置' };
const TABS = ['summary', 'events', 'materials', 'tasks'];
const DIALOGS = [
  ['case:new', false],
  ['case:quick-record', true],
  ['task:new', true],
  ['report:generate', true],
];

const pick = (list, r) => list[Math.min(list.length - 1, Math.floor(r * list.length))];
const shell = window.qingheShell;

// The toasts shown since the current action began (emptied as each begins).
const toasts = [];
new MutationObserver((records) => {
  for (const record of records) for (const node of record.addedNodes) {
    if (node instanceof Element && node.classList.contains('toast')) toasts.push(squash(node.textContent));
  }
}).observe(document.getElementById('toast-root'), { childList: true });
const toastShown = (text) => when(() => toasts.some((shown) => shown.startsWith(text)), `the toast ${text}`);

const currentModule = () => MODULES.find(railCurrent) ?? null;
const statusReads = (text) => squash($('.status-text')?.textContent) === text;
const listCount = () => squash($('.zk-case-list-title small')?.textContent);
const selectedId = () => $(`${CASE_ITEM}.active`)?.dataset.caseId ?? null;
const modalOpen = () => $('#modal-root .modal-backdrop') !== null;

async function toModule(module) {
  if (currentModule() === module) return;
  clickOn(`[data-action="module:${module}"]`);
  await settled(() => railCurrent(module) && statusReads(`${MODULE_LABELS[module]} · 已加载`), `the module ${module}`);
}

/** The case ledger with the whole list of active cases (no search, archived left out). */
async function toCaseList() {
  await toModule('cases');
  await settled(() => listCount() === `${activeCount} 件`, 'the whole case list');
}

/** Selects one of the case items drawn in the list (the list's top rows). */
async function selectCase(r) {
  await toCaseList();
  const items = $$(CASE_ITEM);
  if (items.length === 0) throw new Error('no case item drawn');
  const item = pick(items, r);
  const id = item.dataset.caseId;
  const title = squash(item.querySelector('.zk-case-item-title')?.textContent);
  if (!title) throw new Error('a case item without a title');
  clickOn(`${CASE_ITEM}[data-case-id="${attr(id)}"]`);
  await settled(() => headingReads(title) && selectedId() === id, `the case ${title}`);
  return { id, title };
}

/** The case ledger with a case selected (one is selected when none is). */
async function withCase(r) {
  await toCaseList();
  const id = selectedId();
  if (id !== null) return { id, title: squash($(`${CASE_ITEM}.active .zk-case-item-title`)?.textContent) };
  return selectCase(r);
}

/** A field changed as typing changes it. */
function fill(field, text) {
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

/** Submits the open dialog's form and waits for it to close with `toast`. */
async function submitDialog(formSelector, toast) {
  clickOn('#modal-root [data-submit]');
  await toastShown(toast);
  await settled(() => $(formSelector) === null && !modalOpen(), 'the dialog closed');
}

const soak = {
  async module(r, r2) {
    const from = currentModule();
    const module = pick(MODULES.filter((id) => id !== from), r);
    await toModule(module);
    return module;
  },

  async select_case(r) {
    return (await selectCase(r)).title;
  },

  async tab(r, r2) {
    await withCase(r2);
    const tab = pick(TABS, r);
    clickOn(`[data-action="doc:tab"][data-tab="${tab}"]`);
    await settled(() => tabSelected(tab) && $(`.zk-document-body[data-scroll-region="doc:${tab}"]`) !== null,
      `the ${tab} tab`);
    return tab;
  },

  /**
   * Searches for the title of a drawn case, then clears the search: the
   * whole list is back, each drawn case at the place it had before.
   */
  async search(r) {
    await toCaseList();
    const drawn = () => new Map($$(CASE_ITEM).map((item) => [item.getAttribute('aria-posinset'), item.dataset.caseId]));
    const before = drawn();
    const item = pick($$(CASE_ITEM), r);
    const title = squash(item.querySelector('.zk-case-item-title')?.textContent);
    const found = await caseList({ query: title });
    if (!found.some((other) => other.id === item.dataset.caseId)) throw new Error(`the search for ${title} misses its case`);
    typeInto('#case-search', title);
    await settled(() => listIs(ids(found), `${found.length} 件`), `the results for ${title}`);
    typeInto('#case-search', '');
    await settled(() => {
      const after = drawn();
      return listCount() === `${activeCount} 件` && after.size > 0 &&
        [...after].every(([place, id]) => !before.has(place) || before.get(place) === id);
    }, 'the cleared search');
    return `${title}: ${found.length}`;
  },

  async archived() {
    await toCaseList();
    clickOn('[data-change-action="case:archived"]');
    await settled(() => listCount() === `${allCount} 件（含归档）`, 'the list with archived cases');
    clickOn('[data-change-action="case:archived"]');
    await settled(() => listCount() === `${activeCount} 件`, 'the list without archived cases');
    return `${allCount} / ${activeCount}`;
  },

  /** Opens a dialog, types into its first text field, and closes it with its close button. */
  async dialog(r, r2) {
    const [action, needsCase] = pick(DIALOGS, r);
    if (needsCase) await withCase(r2);
    else await toCaseList();
    clickOn(`.zk-toolbar [data-action="${action}"]`);
    await settled(() => $('#modal-root .modal-backdrop .modal') !== null, `the dialog of ${action}`);
    const field = $('#modal-root .modal input[type="text"], #modal-root .modal input:not([type]), #modal-root .modal textarea');
    if (field) fill(field, '尚未保存的输入');
    clickOn('#modal-root .modal-head [data-modal-close]');
    await settled(() => !modalOpen(), `the dialog of ${action} closed`);
    return action;
  },

  async quick_record(r, r2, serial) {
    const current = await withCase(r2);
    const title = `连续使用快速记录 ${serial}`;
    clickOn('.zk-toolbar [data-action="case:quick-record"]');
    await settled(() => $('#case-quick-record-form') !== null, 'the quick-record dialog');
    fill($('#case-quick-record-form').elements.namedItem('title'), title);
    await submitDialog('#case-quick-record-form', '已保存到当前案卷的办案流水');
    const events = await shell.invoke('event_list', { filter: { caseId: current.id } });
    if (!events.some((event) => event.title === title)) throw new Error(`${title} is not in the case's events`);
    return current.title;
  },

  async task(r, r2, serial) {
    const current = await withCase(r2);
    const title = `连续使用待办 ${serial}`;
    clickOn('.zk-toolbar [data-action="task:new"]');
    await settled(() => $('.schedule-task-form') !== null, 'the task dialog');
    const form = $('.schedule-task-form');
    if (form.elements.caseId.value !== current.id) throw new Error('the task dialog is not preset to the selected case');
    if (!form.elements.dueAt.value) throw new Error('the task dialog has no due time');
    fill(form.elements.title, title);
    await submitDialog('.schedule-task-form', '已新建待办或期限');
    const tasks = await shell.invoke('task_list', { filter: { caseId: current.id, includeCandidates: true } });
    if (!tasks.some((task) => task.title === title)) throw new Error(`${title} is not in the case's tasks`);
    return current.title;
  },

  /** Generates the selected case's work log of this month and saves it as a new version. */
  async report(r, r2) {
    const current = await withCase(r2);
    const before = (await shell.invoke('report_list', { caseId: current.id })).length;
    clickOn('.zk-toolbar [data-action="report:generate"]');
    await settled(() => $('[data-report-form]') !== null, 'the generate dialog');
    await submitDialog('[data-report-form]', '已生成预览，可编辑正文并保存版本');
    await settled(() => railCurrent('reports') && $('[data-action="report:save"]') !== null, 'the preview');
    toasts.length = 0;
    clickOn('[data-action="report:save"]');
    await toastShown(`已保存版本 v${before + 1}`);
    const after = (await shell.invoke('report_list', { caseId: current.id })).length;
    if (after !== before + 1) throw new Error(`the case lists ${after} deliverables after saving the ${before + 1}th`);
    return `${current.title} v${after}`;
  },

  async month(r) {
    await toModule('schedule');
    await settled(() => shownMonth() !== null, 'the calendar');
    const before = shownMonth();
    const forward = r < 0.5;
    const [year, number] = before.split('-').map(Number);
    const index = year * 12 + number - 1 + (forward ? 1 : -1);
    const expected = `${Math.floor(index / 12)}-${String((index % 12) + 1).padStart(2, '0')}`;
    clickOn(`[data-action="schedule:${forward ? 'next' : 'prev'}"]`);
    await settled(() => shownMonth() === expected, `the month ${expected}`);
    return expected;
  },

  /** Runs one action: {done: note}, or {failed: what went wrong}. */
  async act(kind, r, r2, serial) {
    toasts.length = 0;
    try {
      if (!Object.hasOwn(soak, kind) || kind === 'act' || kind === 'recover') throw new Error(`no action ${kind}`);
      return { done: await soak[kind](r, r2, serial) };
    } catch (error) {
      return { failed: error instanceof Error ? error.message : JSON.stringify(error) };
    }
  },

  /** After a failed action: no dialog left open (a discard question answered with 放弃修改). */
  async recover() {
    for (let tries = 0; tries < 3 && modalOpen(); tries += 1) {
      const discard = $('#modal-root [data-discard-confirm]');
      if (discard) discard.click();
      else $('#modal-root .modal-head [data-modal-close]')?.click();
      await frames(2);
    }
    if (modalOpen()) throw new Error('a dialog stays open');
  },
};

window.__soak = soak;
return true;
"""


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_program_options(parser, "soaked")
    parser.add_argument("--minutes", type=float, default=10, help="how long each workspace is soaked")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--scale", type=float, default=1.0,
                        help="scale of the large workspace (1 = 10,000 cases); the 25-case one is always soaked")
    parser.add_argument("--workspaces", choices=("both", "small", "large"), default="both",
                        help="soak the 25-case workspace, the large one, or both (one after the other)")
    parser.add_argument("--sample-period", type=float, default=60,
                        help="seconds per sample period, whose peak is printed")
    parser.add_argument("--pause", type=float, default=0.5, help="seconds between two actions, as a user pauses")
    parser.add_argument("--work-dir", default=os.path.join(ROOT, "build", "window-bench"),
                        help="where the generated workspaces live (shared with window_bench.py)")
    parser.add_argument("--hang-guard", type=float, default=300, help="seconds any one action may take")
    parser.add_argument("--acceleration", choices=("auto", "always", "never"), default="auto",
                        help="the view's hardware-acceleration policy: auto (the program's own choice), always (the "
                             "engine's GPU path) or never")
    parser.add_argument("--json", help="also write every sample and action to this file")
    options = parser.parse_args()
    find_program(options)
    return options


def web_process_memory(program_pid):
    """The resident and the anonymous memory (MiB) of the program's web process
    (the largest, should the engine keep a spare one) and its id; zeros and
    None when there is none."""
    found = (0.0, 0.0, None)
    for pid in web_processes(program_pid):
        rss, anon = (status_kib(pid, field) / 1024 for field in ("VmRSS", "RssAnon"))
        if rss > found[0]:
            found = (rss, anon, pid)
    return found


class Sampler(threading.Thread):
    """Reads the web process's memory once a second while it runs."""

    def __init__(self, program_pid):
        super().__init__(daemon=True)
        self.program_pid = program_pid
        self.samples = []        # (seconds since the start, resident MiB, anonymous MiB); 0s: no web process
        self.web_pids = set()
        self.stopping = threading.Event()
        self.started_at = time.monotonic()

    def run(self):
        while not self.stopping.is_set():
            rss, anon, pid = web_process_memory(self.program_pid)
            self.samples.append((time.monotonic() - self.started_at, rss, anon))
            if pid is not None:
                self.web_pids.add(pid)
            self.stopping.wait(1.0)

    def stop(self):
        self.stopping.set()
        self.join()

    def peaks(self, period, duration):
        """The peak of every period (None for a period without a sample of a running web process)."""
        count = max(1, int(-(-duration // period)))
        peaks = [None] * count
        for at, rss, anon in self.samples:
            index = min(count - 1, int(at // period))
            if rss > 0:
                peaks[index] = (max(peaks[index][0], rss), max(peaks[index][1], anon)) if peaks[index] else (rss, anon)
        return peaks


def soak_workspace(options, display, scratch, workspace, facts, bound):
    """One session on `workspace`: its samples, actions and failures."""
    trace = os.path.join(scratch, f"trace-{os.path.basename(workspace)}")
    rng = random.Random(options.seed)
    kinds = [kind for kind, _ in ACTIONS]
    weights = [weight for _, weight in ACTIONS]
    done, failures = {}, []
    with SessionBus() as bus:
        env = program_environment(display, scratch, bus, QINGHE_WORKSPACE=workspace, QINGHE_TEST_TRACE=trace,
                                  QINGHE_TEST_ACCELERATION=None if options.acceleration == "auto" else options.acceleration)
        driver = DriverProcess(env, os.path.join(scratch, f"driver-{os.path.basename(workspace)}.log"))
        session = None
        sampler = None
        try:
            guard = options.hang_guard
            session = Session(driver, options.program, timeout=guard + 60, script_timeout=guard + 30)
            session.sync(PAGE, int(guard * 1000))
            session.sync(SOAK, facts["active"], facts["cases"])
            session.run("await window.__wbKit.settled(() => window.__wbKit.$('[data-action=\"case:select\"]') !== null,"
                        " 'the case list');")
            sampler = Sampler(session.app_pids[0])
            sampler.start()
            deadline = sampler.started_at + options.minutes * 60
            serial = 0
            while time.monotonic() < deadline:
                kind = rng.choices(kinds, weights)[0]
                serial += 1
                choice, second = rng.random(), rng.random()
                outcome = session.run("return await window.__soak.act(args[0], args[1], args[2], args[3]);",
                                      kind, choice, second, serial)
                if "failed" in outcome:
                    failures.append({"action": serial, "kind": kind, "error": outcome["failed"][:300]})
                    print(f"  action {serial} ({kind}) went wrong: {failures[-1]['error']}", file=sys.stderr, flush=True)
                    session.run("await window.__soak.recover();")
                else:
                    done[kind] = done.get(kind, 0) + 1
                time.sleep(options.pause)
        finally:
            if sampler is not None:
                sampler.stop()
            close_session(session)
            driver.end()
    duration = options.minutes * 60
    return {"cases": facts["cases"], "bound": bound, "samples": sampler.samples if sampler else [],
            "peaks": sampler.peaks(options.sample_period, duration) if sampler else [None],
            "web_processes": len(sampler.web_pids) if sampler else 0, "done": done, "failures": failures}


def print_result(options, result):
    peaks, bound = result["peaks"], result["bound"]
    period = options.sample_period
    print(f"\n{result['cases']:,} cases · bound {bound} MiB · web process resident memory, peak per {period:g} s")
    print(f"  {'period (s)':<14}{'peak MiB':>10}{'bound':>8}{'within':>8}{'anon MiB':>10}")
    for index, peak in enumerate(peaks):
        span = f"{index * period:g}–{(index + 1) * period:g}"
        if peak is None:
            print(f"  {span:<14}{'—':>10}{bound:>8}{'—':>8}{'—':>10}")
        else:
            print(f"  {span:<14}{peak[0]:>10.0f}{bound:>8}{'yes' if peak[0] <= bound else 'no':>8}{peak[1]:>10.0f}")
    measured = [peak[0] for peak in peaks if peak is not None]
    if measured:
        first = next(rss for _, rss, _ in result["samples"] if rss > 0)
        print(f"  first sample {first:.0f} MiB, session peak {max(measured):.0f} MiB; within the bound in "
              f"{sum(peak <= bound for peak in measured)} of {len(peaks)} periods; "
              f"{result['web_processes']} web process(es) seen")
    total = sum(result["done"].values()) + len(result["failures"])
    kinds = ", ".join(f"{kind} {result['done'].get(kind, 0)}" for kind, _ in ACTIONS)
    print(f"  actions {total}, right {total - len(result['failures'])} ({kinds})")
    for failure in result["failures"][:5]:
        print(f"  went wrong: action {failure['action']} ({failure['kind']}): {failure['error']}")


def main():
    options = parse_options()
    os.makedirs(options.work_dir, exist_ok=True)
    scales = list(dict.fromkeys(([SMALL_SCALE] if options.workspaces != "large" else []) +
                                ([options.scale] if options.workspaces != "small" else [])))
    results = []
    prepared = []
    try:
        for scale in scales:
            copy = working_copy(generated_workspace(options, scale), options.work_dir, f"soak-{os.getpid()}-scale-{scale:g}")
            facts = workspace_facts(copy)
            with read_only(copy) as db:
                facts["active"] = db.execute("SELECT COUNT(*) FROM cases WHERE status = 'active'").fetchone()[0]
            prepared.append((scale, copy, facts))
        with scratch_dir() as scratch, Xvfb() as xvfb:
            for scale, copy, facts in prepared:
                bound = BOUNDS[0][1] if scale <= BOUNDS[0][0] else BOUNDS[1][1]
                print(f"soaking {facts['cases']:,} cases for {options.minutes:g} min …", file=sys.stderr, flush=True)
                results.append(soak_workspace(options, xvfb.display, scratch, copy, facts, bound))
    finally:
        for _, copy, _ in prepared:
            shutil.rmtree(copy, ignore_errors=True)
    load = os.getloadavg()
    print(f"\nwindow soak · seed {options.seed} · {options.minutes:g} min per workspace · hardware acceleration "
          f"{options.acceleration} · {options.program}")
    print(f"load average at the end {load[0]:.1f} / {load[1]:.1f} / {load[2]:.1f} on {os.cpu_count()} cores")
    for result in results:
        print_result(options, result)
    if options.json:
        with open(options.json, "w", encoding="utf-8") as out:
            json.dump(results, out, indent=2, ensure_ascii=False)
    measured = all(peak is not None for result in results for peak in result["peaks"])
    right = all(not result["failures"] and result["done"] for result in results)
    # Fails when a figure could not be taken or an action went wrong; never on a memory figure.
    sys.exit(0 if measured and right else 1)


if __name__ == "__main__":
    main()
