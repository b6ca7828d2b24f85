// The one state object the whole page is painted from, the loaders that fill
// it through the gateway, and the repaint listeners. The page never derives
// counts, ownership, versions or statuses itself: after every write the
// affected lists (and the workspace summary where counts can change) are read
// again from the backend. Loaders do not repaint unless stated, and pass every
// `AppError` on to their caller.

import { api } from './api.js';
import { monthRangeIso, todayKey } from './format.js';
import { keepUnchangedRecords } from './unchanged-records.js';

const MODULE_STATUS_LABELS = Object.freeze({
  cases: '案件台账',
  materials: '材料归档',
  schedule: '日程与期限',
  reports: '办案日志',
  settings: '工作区设置',
});

function initialSchedule() {
  const today = todayKey();
  const [year, month] = today.split('-').map(Number);
  return { year, month, mode: 'month', selectedDate: today, caseId: '', status: '', tasks: [] };
}

export const state = {
  module: 'cases',
  cases: [],
  caseFilter: { query: '', stage: '', includeArchived: false },
  selectedCaseId: null,
  caseDetail: null,
  documentTab: 'summary',
  events: [],
  caseMaterials: [],
  caseTasks: [],
  caseRecords: [],
  materials: [],
  materialFilter: { query: '', category: '', caseId: '' },
  schedule: initialSchedule(),
  reports: [],
  reportDraft: null,
  reportViewId: null,
  workspace: null,
  sessionStartedAt: null,
  missingMaterials: [],
  status: { text: '本地工作区', tone: '', savedAt: null },
  inspector: false,
  inspectorTab: 'properties',
  returnContext: null,
};

const listeners = [];

/** Appends a repaint listener; listeners are called in subscription order. */
export function subscribe(listener) {
  listeners.push(listener);
}

// A repaint waits for the next animation frame, so that all the changes of
// one frame make one repaint. A page whose frames have stopped (a hidden
// window) still repaints after a short while, so that nothing waits on a
// frame that may not come.
const REPAINT_FALLBACK_MS = 100;
let repaintPending = false;
let repaintWaiters = [];
/** Counts the frames asked for: a frame asked for before a repaint that ran at once repaints nothing. */
let framesAsked = 0;

function nextFrame(run) {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    run();
  };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(once);
  setTimeout(once, REPAINT_FALLBACK_MS);
}

function repaint() {
  repaintPending = false;
  const waiters = repaintWaiters;
  repaintWaiters = [];
  try {
    for (const listener of listeners) listener(state);
  } finally {
    for (const run of waiters) run();
  }
}

/** Asks for a repaint: every listener is called with the state once, at the next frame. */
export function notify() {
  if (repaintPending) return;
  repaintPending = true;
  const frame = ++framesAsked;
  nextFrame(() => {
    if (repaintPending && frame === framesAsked) repaint();
  });
}

/**
 * Repaints at once, in place of any repaint asked for so far: the page then
 * shows the state before the next input event is handled, so keys typed
 * right after a click find what the click drew.
 */
function repaintNow() {
  framesAsked += 1;
  repaint();
}

/**
 * Runs `run` right after the repaint asked for so far, or at once when none
 * is pending: what is shown beside the page (a toast) appears in the same
 * frame as the change it reports.
 */
export function afterRepaint(run) {
  if (repaintPending) repaintWaiters.push(run);
  else run();
}

/** Resolves once the repaint asked for so far has run (at once when none is pending). */
export function repainted() {
  return new Promise((resolve) => afterRepaint(resolve));
}

/**
 * The failure the status bar shows: the action it belongs to and the last
 * message that was no failure (`calm`), which it gives the bar back to when
 * that action succeeds; null while the bar shows no failure.
 */
let failureShown = null;

/** Replaces the status text and tone ("" or "error"), keeping the saved time. */
export function setStatus(text, tone = '') {
  state.status.text = text;
  state.status.tone = tone;
  failureShown = null;
}

/**
 * Shows the failure `text` of the action `action` (a click action's name, a
 * form dialog's title) in the error tone. It stays until that action
 * succeeds (`actionStarted`), another failure takes its place or another
 * message replaces it; it does not repaint.
 */
export function showFailure(action, text) {
  const calm = failureShown ? failureShown.calm : { text: state.status.text, tone: state.status.tone };
  state.status.text = text;
  state.status.tone = 'error';
  failureShown = { action, calm };
}

/**
 * Call as `action` starts; call what it returns once it has succeeded: a
 * failure of `action` that the status bar showed when it started then gives
 * the bar back to the message it covered, and the page repaints. A failure
 * shown while it ran (its own, reported by the action itself, or another
 * action's) stays. The returned function answers whether the bar changed.
 */
export function actionStarted(action) {
  const shown = failureShown;
  return () => {
    if (!shown || shown !== failureShown || shown.action !== action) return false;
    setStatus(shown.calm.text, shown.calm.tone);
    notify();
    return true;
  };
}

/** Stamps the status bar's saved time with the current instant. */
export function markSaved() {
  state.status.savedAt = new Date().toISOString();
}

/**
 * Makes a loader that keeps only its newest request's answer:
 * `load(request, store)` sends `request()` at once, and when it answers and
 * no later request was made meanwhile, hands the answer to `store`. An
 * answer that arrives after a later request was made is dropped, failure
 * included (the later request's caller reports its own), so an older reply
 * that arrives last (a large list read before a short one) never overwrites
 * the list asked for last. A dropped request resolves once the newest one
 * has settled, so that what its caller paints next is the newest state.
 */
export function newestAnswer() {
  let newest = null;
  return async function load(request, store) {
    let settle;
    const mine = { settled: new Promise((resolve) => (settle = resolve)) };
    newest = mine;
    try {
      const answer = await request();
      if (newest === mine) {
        store(answer);
        return;
      }
    } catch (error) {
      if (newest === mine) throw error;
    } finally {
      settle();
    }
    for (let waited = newest; ; waited = newest) {
      await waited.settled;
      if (waited === newest) return;
    }
  };
}

const caseListLoad = newestAnswer();
const caseDataLoad = newestAnswer();
const materialListLoad = newestAnswer();
const scheduleLoad = newestAnswer();
const reportListLoad = newestAnswer();
const workspaceLoad = newestAnswer();

/**
 * Start-up: the workspace summary and the case list, nothing more. No case
 * is selected, so nothing is recorded into a case the user did not choose.
 */
export async function init() {
  state.sessionStartedAt = new Date().toISOString();
  await loadWorkspace();
  await loadCases();
  setStatus('本地工作区就绪');
  notify();
}

/** `case_list` with the case filter, into `cases`; only the newest read's answer is kept. */
export function loadCases() {
  const { query, stage, includeArchived } = state.caseFilter;
  return caseListLoad(
    () => api.caseList({ query, stage, includeArchived }),
    (cases) => {
      state.cases = keepUnchangedRecords(state.cases, cases);
    },
  );
}

/** Selects a case (none for an empty id), loads its work surfaces and repaints. */
export async function selectCase(caseId) {
  state.selectedCaseId = caseId || null;
  state.documentTab = 'summary';
  state.inspector = false;
  await loadCaseData();
  markSaved();
  notify();
}

function clearCaseData() {
  state.caseDetail = null;
  state.events = [];
  state.caseMaterials = [];
  state.caseTasks = [];
  state.caseRecords = [];
}

/**
 * Loads the selected case's detail and four lists with five reads sent
 * together, or clears them when no case is selected. Replies that arrive
 * after the selection moved to another case, or after a later load was
 * asked for, are dropped: the later load owns the state. When a read fails
 * nothing is stored; if the fields still hold another case's data (the
 * failed load was the first for a newly selected case) they are cleared, so
 * that the page never shows or writes into one case under another case's
 * selection.
 */
export async function loadCaseData() {
  const caseId = state.selectedCaseId;
  try {
    await caseDataLoad(
      () =>
        caseId
          ? Promise.all([
              api.caseGet(caseId),
              api.eventList({ caseId }),
              api.materialList({ caseId }),
              api.taskList({ caseId, includeCandidates: true }),
              api.workRecordList(caseId),
            ])
          : null,
      (replies) => {
        if (state.selectedCaseId !== caseId) return;
        if (!replies) {
          clearCaseData();
          return;
        }
        const [detail, events, materials, tasks, records] = replies;
        state.caseDetail = detail;
        state.events = events;
        state.caseMaterials = materials;
        state.caseTasks = tasks;
        state.caseRecords = records;
      },
    );
  } catch (error) {
    if (state.selectedCaseId === caseId && state.caseDetail && state.caseDetail.id !== caseId) {
      clearCaseData();
    }
    throw error;
  }
}

/**
 * Waits for every one of `loads` to settle, then fails with the first
 * failure among them, if any: reads sent together all store what they
 * read before the caller goes on.
 */
async function allSettled(loads) {
  const outcomes = await Promise.allSettled(loads);
  const failed = outcomes.find((outcome) => outcome.status === 'rejected');
  if (failed) throw failed.reason;
}

/** `workspace_info` into `workspace`; only the newest read's answer is kept. */
function loadWorkspace() {
  return workspaceLoad(
    () => api.workspaceInfo(),
    (workspace) => {
      state.workspace = workspace;
    },
  );
}

/**
 * The re-read after a write to a case: the case list, the selected case's
 * data and, once loaded, the workspace summary; stamps the saved time and
 * repaints. The reads depend on none of one another's answers, so they are
 * sent together (the backend answers them in the order sent): the later
 * ones' backend work overlaps the transfer and parse of the case list.
 */
export async function refreshCaseWorkspace() {
  await allSettled([loadCases(), loadCaseData(), state.workspace ? loadWorkspace() : null]);
  markSaved();
  notify();
}

/** `material_list` with the library's filter, into `materials`; only the newest read's answer is kept. */
export function loadMaterials() {
  const { query, category, caseId } = state.materialFilter;
  return materialListLoad(
    () => api.materialList({ query, category, caseId: caseId || null }),
    (materials) => {
      state.materials = materials;
    },
  );
}

/**
 * `material_check` into `missingMaterials`, then the library and, once
 * loaded, the workspace summary. Resolves with the number of missing
 * materials; does not repaint.
 */
export async function checkMaterials() {
  const missing = await api.materialCheck();
  state.missingMaterials = missing;
  await loadMaterials();
  if (state.workspace) await loadWorkspace();
  return missing.length;
}

/**
 * The schedule month's tasks (candidates left out), into `schedule.tasks`;
 * only the newest read's answer is kept.
 */
export function loadSchedule() {
  const { year, month, caseId } = state.schedule;
  const { from, to } = monthRangeIso(year, month);
  return scheduleLoad(
    () => api.taskList({ caseId: caseId || null, from, to, includeCandidates: false }),
    (tasks) => {
      state.schedule.tasks = tasks;
    },
  );
}

/**
 * The saved deliverables of a case (default: the selected case) into
 * `reports`; without a case the list is emptied and nothing is sent. A
 * `reportViewId` that is no longer listed is cleared. Only the newest
 * load's answer is kept (an emptying counts as one).
 */
export function loadReports(caseId = state.selectedCaseId) {
  return reportListLoad(
    () => (caseId ? api.reportList(caseId) : []),
    (reports) => {
      state.reports = reports;
      if (state.reportViewId && !state.reports.some((report) => report.id === state.reportViewId)) {
        state.reportViewId = null;
      }
    },
  );
}

/**
 * Changes the module, loads what it shows, resets the status text and
 * repaints. The case ledger and the settings are drawn at once from what the
 * page holds (the case list, read at start-up and kept by every module; the
 * workspace summary), before their read answers, so that what the user types
 * right after choosing them (Ctrl+K and a search) reaches them; the answer
 * repaints. The other modules show lists that the page does not hold, and
 * are drawn when their reads answer.
 */
export async function switchModule(module) {
  state.module = module;
  state.inspector = false;
  // The library is read afresh whenever it is shown; away from it, its
  // thousands of records would only hold memory.
  if (module !== 'materials') state.materials = [];
  if (module === 'cases' || module === 'settings') repaintNow();
  switch (module) {
    // Both reads are sent at once (the backend still answers them in the
    // order sent): the second one's backend work overlaps the first one's
    // transfer and parse, which for a large library is the longer part.
    case 'materials':
      await Promise.all([loadMaterials(), loadCases()]);
      break;
    case 'schedule':
      await Promise.all([loadCases(), loadSchedule()]);
      break;
    case 'reports':
      await Promise.all([loadCases(), loadReports(state.selectedCaseId || '')]);
      break;
    case 'settings':
      await loadWorkspace();
      break;
    case 'cases':
      await loadCases();
      break;
    default:
      break;
  }
  const label = Object.hasOwn(MODULE_STATUS_LABELS, module) ? MODULE_STATUS_LABELS[module] : '工作区';
  setStatus(`${label} · 已加载`);
  notify();
}

/**
 * The case the page acts on: the loaded detail of the selected case, else
 * the selected case's list item, else null.
 */
export function currentCase() {
  const id = state.selectedCaseId;
  if (state.caseDetail && state.caseDetail.id === id) return state.caseDetail;
  return state.cases.find((item) => item.id === id) ?? null;
}
