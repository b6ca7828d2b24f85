// The page shell: draws the window (top bar, command bar, module rail, case
// list, document, inspector, status bar) as HTML text from `state`, one text
// per region, on every repaint, keeping focus, caret, typed text and scroll
// offsets across repaints (view-state.js); and turns clicks, typing,
// selection changes and keyboard shortcuts into named actions that it routes
// to the view modules or handles itself.
//
// Repaints: `notify` asks for one, and all changes of one animation frame
// make one. Every region is built as text from the state each time, and only
// the regions whose text changed are put on the page afresh; the others keep
// their nodes, so that a change costs the browser only what changed. Long
// lists are windowed (`windowedList`, windowed-lists.js): they draw only the
// rows in view, and a row keeps its node while its markup stays the same.
//
// Actions are named noun:verb and carried by `data-action` (click),
// `data-input-action` (typing, debounced 260 ms per action name) and
// `data-change-action` (a committed selection change).
//
// ---------------------------------------------------------------------------
// Writing a view: what the shell takes for granted. The rules marked (checked)
// are enforced: at start-up, or as a "view check:" console warning while
// `window.qingheViewChecks` is true, which the browser tests set (and fail
// on); the shipped window does not set it. The others fail silently.
//
// Plugging in
//  1. A view exports `render(state)` (the module body's markup),
//     `toolbar(state)` (the command bar's left part) and `actions` (name →
//     handler); the materials and schedule views also `reload()`. The cases
//     view exports its panels instead (`renderCaseList`, `renderSummary`, …,
//     see `renderApp`).
//  2. Markup is built only with `html` (dom.js), which escapes what it
//     interpolates; data goes only into element text or quoted attributes.
//  3. Action names are unique across the views and the shell (checked: a
//     name claimed twice throws when the page loads, `mergeActions`).
//
// Handlers
//  4. A handler gets the element that carries the attribute (the page body
//     for a shortcut) and the state; its other arguments ride in data-*
//     attributes of that element. It may return a promise.
//  5. A click or change handler repaints by calling `notify()` itself. A
//     typing handler does not: it only sets the state and reads, and the
//     shell repaints once it resolves.
//  6. A handler lets a failure go: the shell shows it (a click's in the
//     status bar and a toast, typing's and a change's in a toast). A dialog's
//     save catches its own and shows it in the form (dialogs.js). A click's
//     failure stays in the status bar until the same action succeeds; a
//     handler that reports a failure itself names its action
//     (`showFailure`, store.js), or its failure outlasts the next success.
//  7. Every loader stores an answer only while its request is still the
//     latest of its kind: a reply overtaken by a later request is dropped, or
//     a slow answer shows old data under a newer choice.
//  8. A disabled command (`disabled`, `aria-disabled="true"`) runs no action.
//
// Rendering
//  9. Render is a pure function of the state: the same state gives the same
//     markup. No clock, no random ids, nothing read from the page. A region
//     whose markup changes is put on the page afresh, so markup that varies by
//     itself replaces its region at every repaint, with everything below
//     about what a replaced region loses. Today's date may be shown (it
//     changes once a day); the time of day may not: an element marked
//     `data-paint-time` gets the time of each repaint from the shell.
// 10. Lists are compared by identity: a windowed list takes its rows' keys
//     again, and `caseOptions` (regions.js) builds its options again, only
//     for another array. A new read stores a new array; an array changed in
//     place keeps showing its old rows and options.
// 11. `windowedList(key, items, {row})` and `region(key, markup)`: the key is
//     unique on the page, and each row or region is the markup of exactly one
//     element; a row is keyed by its item's `id`.
// 12. A scrolling container carries `data-scroll-region` with a key; its
//     offset is kept across repaints under that key.
//
// What a replaced region keeps
// 13. The focus and caret come back to an element with an `id` that the new
//     markup holds again (a windowed row keeps it by its place in the row).
//     A focused control without an id gets the focus back only when its tag
//     and data-* attributes find it again (`focusPlace`, focus.js), and never
//     its caret. Give every field an id (checked: a focused input, select or
//     text area without one whose region is replaced warns).
// 14. Typed text comes back only in `input[id]` and `textarea[id]` of a text
//     type (checked: typed text lost with a field without an id warns).
//
// What a kept region does
// 15. A region whose markup did not change keeps its nodes, and its selects,
//     check boxes and radio buttons are set back to what the markup says. The
//     handler of such a control therefore puts the new value into the state
//     before it repaints, or the control snaps back.
// 16. Dialogs and toasts live outside `#app` (dialogs.js): a repaint leaves
//     them alone, and a dialog's fields keep what is typed.

import { allFinished, api } from './api.js';
import { elementFrom, html, icon, setHtml } from './dom.js';
import { formatTime } from './format.js';
import { paintMarkedRegions, paintRegions, startPaint } from './regions.js';
import { PLATFORM } from './vocabulary.js';
import { syncWindows } from './windowed-lists.js';
import { captureViewState, keepTypedTexts, restoreFocus, restoreScroll, showMarkupValues } from './view-state.js';
import { keyOf } from './keys.js';
import { errorText, mayReplaceModal, openModal, reportFailure, toast } from './dialogs.js';
import { announceReload } from './reload-notice.js';
import {
  actionStarted,
  currentCase,
  init,
  loadCases,
  markSaved,
  notify,
  refreshCaseWorkspace,
  selectCase,
  state,
  subscribe,
  switchModule,
} from './store.js';
import * as casesView from './views/cases.js';
import * as materialsView from './views/materials.js';
import * as scheduleView from './views/schedule.js';
import * as reportsView from './views/reports.js';
import * as settingsView from './views/settings.js';

/** The modules of the rail, in rail order. */
export const MODULES = Object.freeze([
  Object.freeze({ id: 'cases', label: '案件台账', icon: 'briefcase' }),
  Object.freeze({ id: 'materials', label: '材料归档', icon: 'folder' }),
  Object.freeze({ id: 'schedule', label: '日程与期限', icon: 'calendar' }),
  Object.freeze({ id: 'reports', label: '办案日志', icon: 'file' }),
  Object.freeze({ id: 'settings', label: '工作区设置', icon: 'settings' }),
]);

export const MODULE_LABELS = Object.freeze(Object.fromEntries(MODULES.map(({ id, label }) => [id, label])));

/** The case document's tabs, in tab-row order. */
export const DOCUMENT_TABS = Object.freeze([
  Object.freeze({ id: 'summary', label: '案卷概览' }),
  Object.freeze({ id: 'events', label: '办案流水' }),
  Object.freeze({ id: 'materials', label: '材料索引' }),
  Object.freeze({ id: 'tasks', label: '待办期限' }),
]);

const USER_NAME = '苏言川';
const TYPING_DELAY_MS = 260;
const UNREGISTERED_ACTION = '未注册的界面动作';
const ARCHIVED_TOOLTIP = '案卷已归档，恢复后可继续记录';
const NO_CASE_TOOLTIP = '请先选择或新建案卷';

const BODY_VIEWS = Object.freeze({ materials: materialsView, schedule: scheduleView, reports: reportsView });

const SHORTCUT_HINTS = PLATFORM.mac
  ? [['⌘N', '新建案件'], ['⌘⇧R', '快速记录'], ['⌘K', '搜索']]
  : [['Ctrl N', '新建案件'], ['Ctrl Shift R', '快速记录'], ['Ctrl K', '搜索']];

/** The handler of `name` in `table`; only the table's own entries count. */
function handlerIn(table, name) {
  return Object.hasOwn(table, name) && typeof table[name] === 'function' ? table[name] : null;
}

// ---------------------------------------------------------------------------
// Action tables.

async function openWorkspaceFolder(kind, message) {
  await api.workspaceOpen(kind);
  toast(message);
}

function findTask(taskId) {
  return (
    state.caseTasks.find((task) => task.id === taskId) ??
    state.schedule.tasks.find((task) => task.id === taskId) ??
    null
  );
}

/**
 * False when the page would leave the deliverables module for `target`
 * while the editor holds unsaved edits and the user keeps them (取消).
 */
async function mayLeaveModule(target) {
  return state.module !== 'reports' || target === 'reports' || reportsView.settleUnsavedEdits({ revertOnDiscard: true });
}

export const shellActions = Object.freeze({
  'app:about': () => openAbout(),
  'app:open-workspace': () => openWorkspaceFolder('workspace', '已在系统文件管理器中打开工作区'),
  'app:open-attachments': () => openWorkspaceFolder('attachments', '已在系统文件管理器中打开附件目录'),
  'app:open-exports': () => openWorkspaceFolder('exports', '已在系统文件管理器中打开导出目录'),
  'app:return': async () => {
    const context = state.returnContext;
    if (!context || !(await mayLeaveModule('schedule'))) return;
    state.returnContext = null;
    state.module = 'schedule';
    if (context.schedule && typeof context.schedule === 'object') Object.assign(state.schedule, context.schedule);
    await scheduleView.reload();
    notify();
  },
  ...Object.fromEntries(
    MODULES.map(({ id }) => [
      `module:${id}`,
      async () => {
        if (await mayLeaveModule(id)) await switchModule(id);
      },
    ]),
  ),
  'case:select': (element) => selectCase(element.dataset.caseId),
  'doc:tab': (element) => {
    state.documentTab = element.dataset.tab;
    markSaved();
    notify();
  },
  'ui:toggle-inspector': () => {
    state.inspector = !state.inspector;
    notify();
  },
  'ui:inspector-tab': (element) => {
    state.inspectorTab = element.dataset.tab;
    notify();
  },
  'task:toggle': async (element) => {
    const task = findTask(element.dataset.taskId);
    if (!task) return;
    const done = task.status === 'done';
    await api.taskSetStatus(task.id, done ? 'open' : 'done');
    await refreshCaseWorkspace();
    if (state.module === 'schedule') {
      await scheduleView.reload();
      notify();
    }
    toast(done ? '待办已恢复' : '待办已完成');
  },
});

/** Selection-change handlers of the shell; each ends with a repaint. */
export const changeActions = Object.freeze({
  'case:stage': async (element) => {
    state.caseFilter.stage = element.value;
    await loadCases();
    notify();
  },
  'case:archived': async (element) => {
    state.caseFilter.includeArchived = element.checked;
    await loadCases();
    notify();
  },
  'material:category': async (element) => {
    state.materialFilter.category = element.value;
    await materialsView.reload();
    notify();
  },
  'material:case': async (element) => {
    state.materialFilter.caseId = element.value;
    await materialsView.reload();
    notify();
  },
});

/** Typing handlers of the shell (its one: the case search); the shell repaints after each. */
const inputActions = Object.freeze({
  'case:search': async (element) => {
    state.caseFilter.query = element.value;
    await loadCases();
  },
});

/**
 * The views' action tables (`[view, actions]` pairs) merged into one. A name
 * that two views claim, or that a view claims beside one of `shellTables`,
 * throws: the views' table is looked up first, so either claim would
 * silently take the other's place.
 */
export function mergeActions(viewTables, shellTables = []) {
  const owners = new Map();
  for (const table of shellTables) for (const name of Object.keys(table)) owners.set(name, 'the shell');
  const merged = Object.create(null);
  for (const [view, table] of viewTables) {
    for (const [name, handler] of Object.entries(table ?? {})) {
      if (owners.has(name)) throw new Error(`action "${name}" is claimed by ${owners.get(name)} and by the ${view} view`);
      owners.set(name, `the ${view} view`);
      merged[name] = handler;
    }
  }
  return Object.freeze(merged);
}

/** The views' handlers, in rail order; built when the page loads, so a name claimed twice stops the start. */
const viewActions = mergeActions(
  [
    ['cases', casesView.actions],
    ['materials', materialsView.actions],
    ['schedule', scheduleView.actions],
    ['reports', reportsView.actions],
    ['settings', settingsView.actions],
  ],
  [shellActions, changeActions, inputActions],
);

// ---------------------------------------------------------------------------
// Small texts.

/**
 * The last two pieces of a path joined with a backslash, whether it was
 * written with "/" or "\"; "本地工作区" for an empty path.
 */
export function shortPath(path) {
  const pieces = String(path ?? '')
    .split(/[\\/]/)
    .filter((piece) => piece !== '');
  if (pieces.length === 0) return '本地工作区';
  return pieces.slice(-2).join('\\');
}

function moduleLabel(id) {
  return Object.hasOwn(MODULE_LABELS, id) ? MODULE_LABELS[id] : MODULE_LABELS.settings;
}

// ---------------------------------------------------------------------------
// Regions.

function renderTopbar(current) {
  const root = state.workspace?.rootPath ?? '';
  const context = state.module === 'cases' && current ? current.title : moduleLabel(state.module);
  return html`<div class="app-topbar">
  <div class="app-brand"><span class="app-mark" aria-hidden="true">青</span><strong class="app-name">青禾案簿</strong><span class="app-divider" aria-hidden="true"></span></div>
  <span class="app-context" title="${context}">${context}</span>
  <div class="app-topbar-right">
    <button type="button" class="zk-command subtle" data-action="app:about">${icon('shield')}<span>离线 · 本地</span></button>
    <button type="button" class="zk-command subtle app-root-command" data-action="app:open-workspace" title="${root}">${icon('folder')}<span>${shortPath(root)}</span></button>
  </div>
</div>`;
}

function railCount(id) {
  switch (id) {
    case 'cases':
      return state.cases.filter((item) => item.status === 'active').length;
    case 'materials':
      return Number(state.workspace?.materialCount ?? 0);
    case 'schedule':
      return Number(state.workspace?.openTaskCount ?? 0);
    case 'reports':
      return state.reports.length;
    default:
      return 0;
  }
}

function renderRail() {
  const items = MODULES.map(({ id, label, icon: iconName }) => {
    const active = state.module === id;
    const count = id === 'settings' ? 0 : railCount(id);
    return html`<button type="button" class="${active ? 'zk-module active' : 'zk-module'}" data-action="module:${id}"${
      active ? html` aria-current="page"` : ''
    }>${icon(iconName)}<span class="zk-module-label">${label}</span>${
      count ? html`<span class="zk-module-count">${count}</span>` : ''
    }</button>`;
  });
  return html`<aside class="zk-modules">
  <div class="zk-modules-head"><span>律师工作</span>${icon('briefcase', 'icon icon-sm')}</div>
  <nav class="zk-module-list" aria-label="业务模块">${items}</nav>
  <div class="zk-modules-foot">
    <strong>${USER_NAME} · 个人工作区</strong>
    <span>${PLATFORM.word} 本地 · 完全离线</span>
    <button type="button" class="link" data-action="app:open-workspace">${icon('folder', 'icon icon-sm')}打开工作区目录</button>
  </div>
</aside>`;
}

function command({ iconName, label, action, primary = false, disabledTip = '', tooltip = '', extraClass = '' }) {
  const classes = ['zk-command', primary ? 'primary' : '', extraClass].filter(Boolean).join(' ');
  if (disabledTip) {
    return html`<button type="button" class="${classes}" data-action="${action}" disabled aria-disabled="true" title="${disabledTip}">${icon(iconName)}<span>${label}</span></button>`;
  }
  return html`<button type="button" class="${classes}" data-action="${action}"${
    tooltip ? html` title="${tooltip}"` : ''
  }>${icon(iconName)}<span>${label}</span></button>`;
}

function returnCommand() {
  const context = state.returnContext;
  if (!context) return '';
  return command({ iconName: 'arrow-left', label: `返回${context.label ?? ''}`, action: 'app:return' });
}

function renderCaseToolbar(current) {
  const selected = Boolean(state.selectedCaseId);
  const writable = selected && current?.status === 'active';
  const lockedTip = writable ? '' : selected ? ARCHIVED_TOOLTIP : NO_CASE_TOOLTIP;
  return html`${command({ iconName: 'plus', label: '新建案件', action: 'case:new', primary: true })}
${command({ iconName: 'edit', label: '快速记录', action: 'case:quick-record', disabledTip: lockedTip })}
${command({ iconName: 'upload', label: '归入材料', action: 'material:archive', tooltip: selected ? '' : '归档时可选择案卷' })}
${command({ iconName: 'calendar', label: '新建待办', action: 'task:new', disabledTip: lockedTip })}
<span class="zk-tool-separator" aria-hidden="true"></span>
${command({ iconName: 'file', label: '生成日志', action: 'report:generate', disabledTip: selected ? '' : NO_CASE_TOOLTIP })}
${command({ iconName: 'folder', label: '导出目录', action: 'app:open-exports' })}
<div class="zk-toolbar-right">${returnCommand()}${command({
    iconName: 'list',
    label: '案件面板',
    action: 'ui:toggle-inspector',
    extraClass: state.inspector ? 'active' : '',
  })}</div>`;
}

function renderToolbar(current) {
  let content;
  if (state.module === 'cases') {
    content = renderCaseToolbar(current);
  } else {
    const view = Object.hasOwn(BODY_VIEWS, state.module) ? BODY_VIEWS[state.module] : settingsView;
    const right = returnCommand();
    content = html`${view.toolbar(state)}${right ? html`<div class="zk-toolbar-right">${right}</div>` : ''}`;
  }
  return html`<div class="zk-toolbar">${content}</div>`;
}

function renderEmptyDocument() {
  return html`<div class="zk-empty-document">
  <div class="zk-empty-mark">${icon('briefcase')}</div>
  <h2>未选择案卷</h2>
  <p>从左侧案件列表选择一件案卷，或新建本案的第一件案卷。</p>
  <button type="button" class="btn btn-primary" data-action="case:new">${icon('plus')}新建案件</button>
</div>`;
}

function renderCaseDocumentBody(current) {
  if (!current) return renderEmptyDocument();
  switch (state.documentTab) {
    case 'summary':
      return casesView.renderSummary(state);
    case 'events':
      return casesView.renderEvents(state);
    case 'materials':
      return casesView.renderCaseMaterials(state);
    default:
      return casesView.renderCaseTasks(state);
  }
}

function renderDocumentTabs() {
  const tabs = DOCUMENT_TABS.map(({ id, label }) => {
    const active = state.documentTab === id;
    return html`<button type="button" role="tab" class="${active ? 'zk-document-tab active' : 'zk-document-tab'}" aria-selected="${
      active ? 'true' : 'false'
    }" data-action="doc:tab" data-tab="${id}">${label}</button>`;
  });
  return html`<div class="zk-document-tabs" role="tablist" aria-label="案卷文档">${tabs}</div>`;
}

function renderDocument(current) {
  if (state.module === 'cases') {
    return html`<section class="zk-document">
${renderDocumentTabs()}
<div class="zk-document-body" data-scroll-region="doc:${state.documentTab}">${renderCaseDocumentBody(current)}</div>
</section>`;
  }
  const view = Object.hasOwn(BODY_VIEWS, state.module) ? BODY_VIEWS[state.module] : settingsView;
  return html`<section class="zk-document">
<div class="zk-document-body" data-scroll-region="${state.module}">${view.render(state)}</div>
</section>`;
}

/** The class of the body grid: its columns follow the module and the inspector. */
function bodyClass() {
  if (state.module !== 'cases') return 'zk-body zk-body-module';
  return state.inspector ? 'zk-body zk-body-cases inspector-open' : 'zk-body zk-body-cases';
}

/** The regions of the body grid, in column order, as [key, markup]. */
function bodyRegions(current) {
  const regions = [['rail', renderRail()]];
  if (state.module === 'cases') regions.push(['case-list', casesView.renderCaseList(state)]);
  regions.push(['document', renderDocument(current)]);
  if (state.module === 'cases' && state.inspector) regions.push(['inspector', casesView.renderInspector(state)]);
  return regions;
}

function renderStatusbar(current) {
  const root = state.workspace?.rootPath ?? '';
  const schema = state.workspace?.schemaVersion ?? 1;
  const { text, tone, savedAt } = state.status;
  const hints = SHORTCUT_HINTS.map(([keys, meaning]) => html`<kbd>${keys}</kbd><span>${meaning}</span>`);
  return html`<footer class="zk-statusbar">
  <span class="status-item status-online"><span class="status-dot" aria-hidden="true"></span>离线 · 本地 SQLite v${schema}</span>
  <span class="status-item status-path" title="${root}">${shortPath(root)}</span>
  <span class="status-item status-case"${current ? html` title="${current.title}"` : ''}>当前案卷：${current ? current.title : '未选择案卷'}</span>
  <span class="${tone === 'error' ? 'status-item status-text status-error' : 'status-item status-text'}">${text}</span>
  <span class="status-spacer"></span>
  <span class="status-item status-keys">${hints}</span>
  <span class="status-item status-saved">${savedAt ? `已保存 ${formatTime(savedAt)}` : '本地自动保存'}</span>
</footer>`;
}

// ---------------------------------------------------------------------------
// Region repaints.

let shellNode = null;
let bodyNode = null;

/** Repaints the window from `state`: only the regions whose markup changed. */
function renderApp() {
  const app = document.getElementById('app');
  captureViewState(app);
  startPaint();
  const current = currentCase();
  const topbar = renderTopbar(current);
  const toolbar = renderToolbar(current);
  const body = bodyRegions(current);
  const statusbar = renderStatusbar(current);

  if (!shellNode) {
    shellNode = elementFrom(html`<section class="zk-shell"></section>`);
    bodyNode = elementFrom(html`<div class="zk-body"></div>`);
  }
  if (shellNode.parentNode !== app || app.childNodes.length !== 1) app.replaceChildren(shellNode);
  const painted = { kept: [], replaced: [] };
  paintRegions(shellNode, [['topbar', topbar], ['toolbar', toolbar], ['body', bodyNode], ['statusbar', statusbar]], painted);
  const className = bodyClass();
  if (bodyNode.className !== className) bodyNode.className = className;
  paintRegions(bodyNode, body, painted);
  paintMarkedRegions(app, painted);

  for (const node of painted.kept) showMarkupValues(node);
  keepTypedTexts(painted.replaced, (name) => typingTimers.has(name));
  showPaintTime(app);
  syncWindows(app, () => restoreScroll(app));
  restoreFocus();
}

/**
 * Writes the time of this repaint ("HH:mm" at +08:00) into every element
 * marked `data-paint-time`: the clock stays out of the markup, so a region
 * that shows it is not drawn afresh each minute.
 */
function showPaintTime(app) {
  const marked = app.querySelectorAll('[data-paint-time]');
  if (marked.length === 0) return;
  const time = formatTime(new Date());
  for (const element of marked) {
    if (element.textContent !== time) element.textContent = time;
  }
}

function renderFatal(error) {
  setHtml(
    document.getElementById('app'),
    html`<div class="fatal-error" role="alert">
  <h1>本地工作区启动失败</h1>
  <p>${errorText(error)}</p>
  <p class="mono">${state.workspace?.rootPath ?? ''}</p>
</div>`,
  );
}

// ---------------------------------------------------------------------------
// The about dialog.

function openAbout() {
  const info = state.workspace;
  const count = (key) => Number(info?.[key] ?? 0);
  openModal({
    title: '关于青禾案簿',
    body: html`<dl class="about-properties">
  <dt>版本</dt><dd>v${info?.appVersion ?? '0.1.0'} · 本地案卷 MVP</dd>
  <dt>数据范围</dt><dd>案件主档、办案流水、材料索引、待办期限、输出物</dd>
  <dt>存储位置</dt><dd class="mono">${info?.rootPath ?? ''}</dd>
  <dt>数据库</dt><dd>SQLite · 结构版本 ${info?.schemaVersion ?? 1}</dd>
  <dt>网络</dt><dd>基础台账不联网；AI 会谈整理尚未接入</dd>
  <dt>数据量</dt><dd>${count('caseCount')} 件案卷 · ${count('eventCount')} 条流水 · ${count('materialCount')} 份材料</dd>
</dl>
<p class="zk-note">所有案件、材料均保存在本机工作区，不读取全量微信聊天，不上传案卷正文。</p>`,
  });
}

// ---------------------------------------------------------------------------
// Routing.

/**
 * Runs the action `name` with `element`: the views' handler of that name,
 * else the shell's own in `shellTable`. An unknown name is only reported on
 * the console. A failure of the handler goes to `failed`. Resolves false
 * when the handler failed, else true.
 *
 * Clicks, typing and selection changes all run through here and differ only
 * in their shell table and in what a failure shows. A click (or shortcut)
 * is a command the user gave: its failure stays in the status bar in the
 * error tone besides the toast, until the same action succeeds, and the
 * page is repainted so that what the command did before it failed is
 * shown. Typing and selection changes only
 * narrow what a list shows and repaint themselves: their failure is a toast,
 * and the status bar keeps the module's message.
 */
async function runAction(name, element, shellTable, failed) {
  const handler = handlerIn(viewActions, name) ?? handlerIn(shellTable, name);
  if (!handler) {
    console.warn(UNREGISTERED_ACTION, name);
    return true;
  }
  try {
    await handler(element, state);
    return true;
  } catch (error) {
    failed(error);
    return false;
  }
}

function toastFailure(error) {
  console.error(error);
  toast(errorText(error), 'error');
}

/**
 * Runs a click action (or a shortcut's action) by name. Its failure stays in
 * the status bar until the same action succeeds (`actionStarted`): a later
 * success of its own takes it away, another action's leaves it.
 */
async function dispatch(name, element) {
  const succeeded = actionStarted(name);
  if (await runAction(name, element, shellActions, (error) => reportFailure(error, name))) succeeded();
}

function closestWith(target, attribute) {
  return target instanceof Element ? target.closest(`[${attribute}]`) : null;
}

function onClick(event) {
  const element = closestWith(event.target, 'data-action');
  if (!element) return;
  if (element.hasAttribute('disabled') || element.getAttribute('aria-disabled') === 'true') return;
  event.preventDefault();
  dispatch(element.dataset.action, element);
}

const typingTimers = new Map();

async function runInputAction(name, element) {
  if (await runAction(name, element, inputActions, toastFailure)) notify();
}

/**
 * Restarts the action's 260 ms timer. Keystrokes that are still being
 * composed by an input method (pinyin before a candidate is chosen) wait:
 * repainting the field would cancel the composition, so the timer starts
 * when the composition ends.
 */
function onTyping(event) {
  if (event.isComposing) return;
  const element = closestWith(event.target, 'data-input-action');
  if (!element) return;
  const name = element.dataset.inputAction;
  clearTimeout(typingTimers.get(name));
  typingTimers.set(
    name,
    setTimeout(() => {
      typingTimers.delete(name);
      runInputAction(name, element);
    }, TYPING_DELAY_MS),
  );
}

function onChange(event) {
  const element = closestWith(event.target, 'data-change-action');
  if (!element) return;
  runAction(element.dataset.changeAction, element, changeActions, toastFailure);
}

/**
 * Ctrl or Command with N: new case (with or without Shift); with K: focus
 * the case search when it is on screen; with Shift and R: quick record.
 * Nothing else is handled or prevented. A dialog that opens in place of one
 * with unsaved input asks first (`openModal`).
 */
function onKeyDown(event) {
  if (!event.ctrlKey && !event.metaKey) return;
  const key = keyOf(event).toLowerCase();
  if (key === 'n') {
    event.preventDefault();
    dispatch('case:new', document.body);
  } else if (key === 'k') {
    event.preventDefault();
    document.getElementById('case-search')?.focus();
  } else if (key === 'r' && event.shiftKey) {
    event.preventDefault();
    dispatch('case:quick-record', document.body);
  }
}

/**
 * The window's close request: true when it may close. It waits for the
 * writes on their way (the backend finishes them whatever the page does);
 * then a dialog with changes asks whether to give them up, and the
 * deliverable editor whether to keep its unsaved text.
 */
async function confirmWindowClose() {
  await allFinished();
  return (await mayReplaceModal()) && reportsView.confirmClose();
}

// ---------------------------------------------------------------------------
// Start.

async function boot() {
  // Asked by the native window before it closes: it closes only on true.
  window.qingheConfirmClose = confirmWindowClose;
  subscribe(renderApp);
  try {
    await init();
    renderApp();
    announceReload();
  } catch (error) {
    console.error(error);
    renderFatal(error);
  }
  document.addEventListener('click', onClick);
  document.addEventListener('input', onTyping);
  document.addEventListener('compositionend', onTyping);
  document.addEventListener('change', onChange);
  document.addEventListener('keydown', onKeyDown);
}

boot();
