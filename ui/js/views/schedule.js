// The schedule of tasks and deadlines ("日程与期限"): one calendar month, as a
// six-week calendar with the selected day's list beside it or as a table of
// the whole month (the agenda), filtered by case and by status; the task
// dialog (new and edit), cancelling a task, confirming a candidate, and the
// jump from a task to its case with a way back.
//
// Three rules hold throughout:
// 1. Calendar, day list and agenda show one and the same result,
//    `schedule.tasks`: the tasks due in the shown month, of the case filter's
//    case or of all cases. The status filter and the mode only filter that
//    array in the page; a change of month or case filter, and every write,
//    query again.
// 2. Months and days are calendar days at +08:00, whatever the machine's
//    zone; due times are typed as +08:00 wall-clock times and sent as UTC.
// 3. Candidates never appear here: the month's query leaves them out.
//
// `task:new`, `task:edit`, `task:cancel` and `task:confirm` are shared with
// the case ledger (command bar, tasks tab, overview); the check boxes raise
// the shell's `task:toggle`, and the way back is the shell's `app:return`.

import { api } from '../api.js';
import { html, icon, option, optionList } from '../dom.js';
import {
  dateKey,
  formatDate,
  formatDateTime,
  formatTime,
  fromLocalInput,
  monthBounds,
  monthCells,
  shiftMonth,
  taskDue,
  toDateTimeInput,
  todayKey,
} from '../format.js';
import { caseFilterSelect, caseOptions, region } from '../regions.js';
import { EVENT_TYPE_LABELS, TASK_KIND_LABELS, TASK_STATUS_LABELS, labelOf } from '../vocabulary.js';
import { windowedList } from '../windowed-lists.js';
import { confirmAction, errorText, openFormDialog, toast } from '../dialogs.js';
import { loadCases, loadSchedule, notify, refreshCaseWorkspace, selectCase, state } from '../store.js';

/** Weekday heads of the grid; weeks begin on Monday. */
export const WEEKDAY_HEADERS = Object.freeze(['一', '二', '三', '四', '五', '六', '日']);

/** Weekday labels indexed with Sunday = 0; a day reads "周" and its label. */
export const WEEKDAY_LABELS = Object.freeze(['日', '一', '二', '三', '四', '五', '六']);

/** The tone of each task kind; any other kind takes the brand tone. */
export const KIND_TONES = Object.freeze({ todo: 'brand', deadline: 'warning', hearing: 'danger', appointment: 'blue' });

/** Tasks shown in one calendar day; the rest are counted. */
export const MAX_CELL_ITEMS = 3;

export const STATUS_FILTERS = Object.freeze([
  Object.freeze({ value: '', label: '全部状态' }),
  Object.freeze({ value: 'open', label: TASK_STATUS_LABELS.open }),
  Object.freeze({ value: 'done', label: TASK_STATUS_LABELS.done }),
  Object.freeze({ value: 'cancelled', label: TASK_STATUS_LABELS.cancelled }),
]);

const DEADLINE_HINT = '期限按截止时间进入日程，请核对依据与来源事件。';

// Class names by tone and status; never built from data.
const CHIP_CLASSES = Object.freeze({
  brand: 'calendar-event',
  warning: 'calendar-event warning',
  danger: 'calendar-event danger',
  blue: 'calendar-event blue',
});
const DOT_CLASSES = Object.freeze({
  brand: 'legend-dot',
  warning: 'legend-dot warning',
  danger: 'legend-dot danger',
  blue: 'legend-dot blue',
});
const KIND_TAG_CLASSES = Object.freeze({
  brand: 'tag tag-brand',
  warning: 'tag tag-warning',
  danger: 'tag tag-danger',
  blue: 'tag tag-blue',
});
const STATUS_STATE_CLASSES = Object.freeze({ done: 'done', cancelled: 'cancelled' });
const STATUS_TAG_CLASSES = Object.freeze({
  open: 'tag tag-outline',
  done: 'tag tag-brand',
  cancelled: 'tag tag-outline schedule-tag-cancelled',
});
const DUE_CLASSES = Object.freeze({
  danger: 'schedule-due danger',
  warning: 'schedule-due warning',
  muted: 'schedule-due',
});

// ---------------------------------------------------------------------------
// Small helpers.

const kindTone = (kind) => labelOf(KIND_TONES, kind, 'brand');
const kindLabel = (kind) => labelOf(TASK_KIND_LABELS, kind, kind);
const stateClass = (status) => labelOf(STATUS_STATE_CLASSES, status, '');
const withState = (base, status) => (stateClass(status) ? `${base} ${stateClass(status)}` : base);
const byDue = (a, b) => String(a.dueAt).localeCompare(String(b.dueAt));

function keyParts(key) {
  const [year, month, day] = String(key).split('-').map(Number);
  return { year, month, day };
}

/** "周一" … "周日" for a date key, independent of any zone. */
function weekdayText(key) {
  const { year, month, day } = keyParts(key);
  return `周${WEEKDAY_LABELS[new Date(Date.UTC(year, month - 1, day)).getUTCDay()]}`;
}

function monthTitle(schedule) {
  return `${schedule.year}年${schedule.month}月`;
}

/** The month's tasks after the status filter, in the order of the query (earliest due first). */
function visibleTasks(schedule) {
  const status = schedule.status;
  return status ? schedule.tasks.filter((task) => task.status === status) : schedule.tasks;
}

const openCount = (tasks) => tasks.filter((task) => task.status === 'open').length;

function tasksByDay(tasks) {
  const days = new Map();
  for (const task of tasks) {
    const key = dateKey(task.dueAt);
    if (!days.has(key)) days.set(key, []);
    days.get(key).push(task);
  }
  return days;
}

/** The task with `taskId`, from the schedule's month first, then from the selected case. */
function findTask(taskId) {
  if (!taskId) return null;
  return (
    state.schedule.tasks.find((task) => task.id === taskId) ??
    state.caseTasks.find((task) => task.id === taskId) ??
    null
  );
}

/** The title of a case the page knows of. */
function knownCaseTitle(caseId) {
  if (!caseId) return '';
  if (state.caseDetail && state.caseDetail.id === caseId) return state.caseDetail.title;
  return (
    state.cases.find((item) => item.id === caseId)?.title ??
    state.schedule.tasks.find((task) => task.caseId === caseId)?.caseTitle ??
    ''
  );
}

function statusTag(status) {
  const label = labelOf(TASK_STATUS_LABELS, status, status);
  return html`<span class="${labelOf(STATUS_TAG_CLASSES, status, 'tag tag-outline')}">${label}</span>`;
}

function legend() {
  return html`<div class="calendar-legend schedule-legend" role="group" aria-label="事项类型图例">${Object.entries(TASK_KIND_LABELS).map(
    ([kind, label]) => html`<span><span class="${DOT_CLASSES[kindTone(kind)]}" aria-hidden="true"></span>${label}</span>`,
  )}</div>`;
}

function toggleBox(task, idPrefix) {
  const done = task.status === 'done';
  const cancelled = task.status === 'cancelled';
  return html`<input type="checkbox" id="${idPrefix}${task.id}" data-action="task:toggle" data-task-id="${task.id}"${
    done ? html` checked` : ''
  }${cancelled ? html` disabled` : ''} aria-label="完成或恢复「${task.title}」">`;
}

function taskLinks(task) {
  return html`${
    task.status === 'open' ? html`<button type="button" class="link" data-action="task:cancel" data-task-id="${task.id}">取消</button>` : ''
  }<button type="button" class="link" data-action="task:edit" data-task-id="${task.id}">编辑</button>`;
}

// ---------------------------------------------------------------------------
// Command bar.

/** The case filter of the schedule (see `caseFilterSelect`). */
const CASE_FILTER = {
  id: 'schedule-case-filter',
  className: 'schedule-case-select',
  action: 'schedule:case',
  label: '按案卷筛选',
  allLabel: '全部案件',
  titleOf: knownCaseTitle,
};

function caseFilter(currentState) {
  return { cases: currentState.cases, caseId: currentState.schedule.caseId };
}

function statusFilterSelect(schedule) {
  return html`<select id="schedule-status-filter" class="select schedule-status-select" data-change-action="schedule:status" aria-label="按状态筛选">
  ${optionList(STATUS_FILTERS, schedule.status)}
</select>`;
}

function modeButton(mode, current, iconName, label) {
  const active = mode === current;
  return html`<button type="button" class="${active ? 'active' : ''}" data-action="schedule:mode" data-mode="${mode}" aria-pressed="${active ? 'true' : 'false'}">${icon(iconName)}${label}</button>`;
}

/**
 * The module's controls in the command bar. The parts that change with the
 * schedule are regions of their own, so that changing the mode, the month
 * or the status filter leaves the select of every case where it is.
 */
export function toolbar(currentState = state) {
  const schedule = currentState.schedule;
  const mode = schedule.mode === 'agenda' ? 'agenda' : 'month';
  const tasks = visibleTasks(schedule);
  return html`<button type="button" class="zk-command primary" data-action="task:new">${icon('plus')}<span>新建待办或期限</span></button>
<span class="zk-tool-separator" aria-hidden="true"></span>
${region('schedule-mode', html`<div class="segmented schedule-mode-switch" role="group" aria-label="日程视图">${modeButton('month', mode, 'grid', '月历')}${modeButton('agenda', mode, 'list', '议程')}</div>`)}
<span class="zk-tool-separator" aria-hidden="true"></span>
<button type="button" class="icon-button schedule-prev" data-action="schedule:prev" title="上一月" aria-label="上一月">${icon('chevron', 'icon schedule-chevron-back')}</button>
${region('schedule-month-label', html`<span class="schedule-month-label">${monthTitle(schedule)}</span>`)}
<button type="button" class="icon-button schedule-next" data-action="schedule:next" title="下一月" aria-label="下一月">${icon('chevron')}</button>
<button type="button" class="zk-command schedule-today" data-action="schedule:today">今天</button>
<span class="zk-tool-separator" aria-hidden="true"></span>
${region('schedule-case-filter', caseFilterSelect(CASE_FILTER, caseFilter(currentState), () => caseFilter(state)))}
${region('schedule-status-filter', statusFilterSelect(schedule))}
${region('schedule-count', html`<span class="schedule-count">共 ${tasks.length} 项 · 未完成 ${openCount(tasks)}</span>`)}`;
}

// ---------------------------------------------------------------------------
// Month calendar.

function chipTooltip(task) {
  return [
    `${formatDateTime(task.dueAt)} ${kindLabel(task.kind)}：${task.title}`,
    task.assignee ? `负责人 ${task.assignee}` : '',
    task.basis ? `依据 ${task.basis}` : '',
  ]
    .filter(Boolean)
    .join(' · ');
}

function calendarChip(task) {
  return html`<span class="${withState(CHIP_CLASSES[kindTone(task.kind)], task.status)}" data-action="task:edit" data-task-id="${task.id}" title="${chipTooltip(task)}"><span class="calendar-event-time">${formatTime(task.dueAt)}</span>${task.title}</span>`;
}

function calendarCell(cell, dayTasks) {
  const classes = ['calendar-cell', cell.outside ? 'outside' : '', cell.today ? 'today' : '', cell.selected ? 'selected' : '']
    .filter(Boolean)
    .join(' ');
  const count = dayTasks.length;
  const name = `${cell.date} ${weekdayText(cell.date)}，${count > 0 ? `共 ${count} 项事项` : '无事项'}`;
  const more = count - MAX_CELL_ITEMS;
  return html`<button type="button" class="${classes}" data-action="schedule:select-date" data-date="${cell.date}" aria-label="${name}"${
    cell.selected ? html` aria-pressed="true"` : ''
  }><span class="calendar-number">${cell.day}</span>${dayTasks.slice(0, MAX_CELL_ITEMS).map(calendarChip)}${
    more > 0 ? html`<span class="calendar-more">还有 ${more} 项</span>` : ''
  }</button>`;
}

function dayTask(task) {
  const tone = kindTone(task.kind);
  const due = taskDue(task);
  const meta = [
    formatDateTime(task.dueAt),
    kindLabel(task.kind),
    task.assignee,
    task.basis ? `依据：${task.basis}` : '',
    task.caseTitle,
  ]
    .filter(Boolean)
    .join(' · ');
  return html`<div class="${withState('schedule-task', task.status)}" role="listitem">
  ${toggleBox(task, 'schedule-task-')}
  <div class="schedule-task-body">
    <label class="schedule-task-label" for="schedule-task-${task.id}"><span class="${DOT_CLASSES[tone]}" aria-hidden="true"></span><span class="schedule-task-title">${task.title}</span>${statusTag(task.status)}</label>
    <div class="schedule-task-meta">${meta}</div>
    <div class="schedule-task-actions"><span class="${labelOf(DUE_CLASSES, due.tone, DUE_CLASSES.muted)}">${due.text}</span>${
      task.sourceEventId ? html`<span class="schedule-task-source">来源：${task.sourceEventTitle ?? ''}</span>` : ''
    }<span class="schedule-task-links">${taskLinks(task)}<button type="button" class="link" data-action="schedule:open-case" data-task-id="${task.id}">打开案件</button></span></div>
  </div>
</div>`;
}

function dayPanel(schedule, days) {
  const day = schedule.selectedDate || todayKey();
  const { month, day: dayNumber } = keyParts(day);
  const tasks = [...(days.get(day) ?? [])].sort(byDue);
  const open = openCount(tasks);
  return html`<aside class="schedule-day-panel" aria-label="当天事项">
  <div class="schedule-day-head"><strong class="schedule-day-date">${month}月${dayNumber}日</strong><span class="schedule-day-weekday">${weekdayText(day)}</span><span class="schedule-day-count">${tasks.length} 项${open > 0 ? ` · 未完成 ${open}` : ''}</span></div>
  <div class="schedule-day-list" data-scroll-region="schedule-day">${
    tasks.length > 0
      ? windowedList('schedule-day', tasks, { className: 'schedule-day-rows', role: 'list', label: '当天事项', row: dayTask })
      : html`<p class="schedule-day-empty">当天没有事项。<button type="button" class="link" data-action="task:new">新建待办</button></p>`
  }</div>
  <div class="schedule-day-foot"><span>候选期限确认后才进入提醒</span><button type="button" class="btn btn-secondary btn-sm" data-action="task:new">${icon('plus')}新建</button></div>
</aside>`;
}

function monthView(schedule) {
  const tasks = visibleTasks(schedule);
  const days = tasksByDay(tasks);
  const cells = monthCells(schedule.year, schedule.month, schedule.selectedDate);
  return html`<div class="schedule-month">
  <div class="schedule-calendar">
    <div class="schedule-head"><h2 class="schedule-title">${monthTitle(schedule)}</h2><span class="schedule-head-count">本月 ${tasks.length} 项</span>${legend()}</div>
    <div class="calendar-grid schedule-weekdays">${WEEKDAY_HEADERS.map((label) => html`<div class="calendar-weekday">${label}</div>`)}</div>
    <div class="calendar-grid schedule-grid">${cells.map((cell) => calendarCell(cell, days.get(cell.date) ?? []))}</div>
  </div>
  ${dayPanel(schedule, days)}
</div>`;
}

// ---------------------------------------------------------------------------
// Agenda.

function agendaRow(task) {
  const due = taskDue(task);
  const details = [task.assignee ? `负责人 ${task.assignee}` : '', task.basis ? `依据 ${task.basis}` : '', task.note]
    .filter(Boolean)
    .join(' · ');
  const rowClass = labelOf({ done: 'is-done', cancelled: 'is-cancelled' }, task.status, '');
  return html`<tr${rowClass ? html` class="${rowClass}"` : ''}>
  <td class="schedule-agenda-time">${formatDate(task.dueAt)}<small>${formatTime(task.dueAt)} · ${due.text}</small></td>
  <td><strong class="schedule-agenda-title">${task.title}</strong>${details ? html`<small>${details}</small>` : ''}${
    task.sourceEventId ? html`<small>来源事件：${task.sourceEventTitle ?? ''}</small>` : ''
  }</td>
  <td><span class="${KIND_TAG_CLASSES[kindTone(task.kind)]}">${kindLabel(task.kind)}</span></td>
  <td><button type="button" class="link schedule-case-link" data-action="schedule:open-case" data-task-id="${task.id}">${task.caseTitle || '未关联案件'}</button></td>
  <td>${statusTag(task.status)}</td>
  <td><div class="schedule-agenda-actions">${toggleBox(task, 'schedule-agenda-task-')}${taskLinks(task)}</div></td>
</tr>`;
}

function agendaView(schedule) {
  const tasks = [...visibleTasks(schedule)].sort(byDue);
  const open = openCount(tasks);
  const body =
    tasks.length > 0
      ? html`<table class="zk-data-table schedule-agenda-table">
  <caption class="sr-only">整月议程</caption>
  <thead><tr><th>时间</th><th>事项</th><th>类型</th><th>关联案件</th><th>状态</th><th>操作</th></tr></thead>
  ${windowedList('schedule-agenda', tasks, { tag: 'tbody', row: agendaRow })}
</table>`
      : html`<div class="empty-state">
  <div class="empty-state-icon">${icon('calendar')}</div>
  <h3>本月没有符合条件的事项</h3>
  <p>调整案件或状态筛选，或直接新建一条待办。</p>
  <button type="button" class="btn btn-primary" data-action="task:new">${icon('plus')}新建待办或期限</button>
</div>`;
  return html`<div class="schedule-agenda">
  <div class="schedule-head"><h2 class="schedule-title">${monthTitle(schedule)}</h2><span class="schedule-head-count">整月议程 · 共 ${tasks.length} 项${
    open > 0 ? ` · 未完成 ${open}` : ''
  }</span>${legend()}</div>
  <div class="zk-data-scroll schedule-agenda-scroll" data-scroll-region="schedule-agenda">${body}</div>
</div>`;
}

/** The module body: the agenda in mode `agenda`, else the month calendar. */
export function render(currentState = state) {
  const schedule = currentState.schedule;
  return html`<section class="module-view schedule-view">${schedule.mode === 'agenda' ? agendaView(schedule) : monthView(schedule)}</section>`;
}

/** The month's query; does not repaint. */
export function reload() {
  return loadSchedule();
}

// ---------------------------------------------------------------------------
// The task dialog.

/** The cases a task may belong to: active cases, plus the edited task's own case. */
function offeredCases(task) {
  return state.cases.filter((item) => item.status === 'active' || (task && item.id === task.caseId));
}

function initialCaseId(task, presetCaseId) {
  if (task) return task.caseId;
  return presetCaseId || state.selectedCaseId || state.schedule.caseId || '';
}

function initialDue(task) {
  if (task) return toDateTimeInput(task.dueAt);
  if (state.module === 'schedule' && state.schedule.selectedDate) return `${state.schedule.selectedDate}T09:00`;
  return toDateTimeInput(new Date());
}

function sourceEventLabel(event) {
  return `${formatDate(event.occurredAt)} ${labelOf(EVENT_TYPE_LABELS, event.eventType, '事件')} · ${event.title}`;
}

/** Reads the month again, then the case workspace (which repaints). */
async function afterTaskWrite() {
  await loadSchedule();
  await refreshCaseWorkspace();
}

/**
 * Fills the source-event select with the events of `caseId`, `chosen`
 * preselected; only the answer for the case chosen last counts.
 */
function showSourceEvents(dialog, caseId, chosen) {
  const hint = dialog.form.querySelector('[data-source-hint]');
  if (!caseId) {
    dialog.settle('sourceEventId', [['', '请先选择案卷']], { disabled: true });
    hint.textContent = '';
    return;
  }
  dialog.answer('sourceEventId', () => api.eventList({ caseId }), {
    waiting: [['', '读取事件中…']],
    fill: (events) => {
      dialog.fill('sourceEventId', [['', '不关联事件'], ...events.map((event) => [event.id, sourceEventLabel(event)])], chosen);
      hint.textContent = events.length === 0 ? '该案卷还没有办案事件，可暂不关联。' : '';
    },
    fail: (error) => {
      dialog.fill('sourceEventId', [['', '事件读取失败']]);
      hint.textContent = errorText(error);
    },
  });
}

/**
 * Opens the task dialog: a new task (preset to `presetCaseId` when given)
 * or the edited `task`. Checks and command errors stay in the dialog.
 */
function openTaskDialog({ task = null, presetCaseId = '' } = {}) {
  const editing = Boolean(task);
  const offered = offeredCases(task);
  const caseId = initialCaseId(task, presetCaseId);
  const kind = task ? task.kind : 'todo';
  const caseChoices = html`${option('', '请选择案卷', !caseId)}${caseOptions(state.cases, caseId, { activeOnly: true, alsoOffer: task?.caseId })}${
    caseId && !offered.some((item) => item.id === caseId) ? option(caseId, task?.caseTitle || knownCaseTitle(caseId) || '当前案卷', true) : ''
  }`;
  openFormDialog({
    title: editing ? '编辑待办或期限' : '新建待办或期限',
    subtitle: offered.find((item) => item.id === caseId)?.title ?? '',
    size: 'lg',
    formClass: 'schedule-task-form',
    fields: [
      {
        name: 'caseId',
        label: '案卷',
        type: 'select',
        required: true,
        options: caseChoices,
        attrs: editing ? html` disabled` : '',
        hint: editing ? '事项归属案卷不可更改。' : '',
      },
      {
        name: 'kind',
        label: '类型',
        type: 'select',
        options: Object.entries(TASK_KIND_LABELS).map(([value, label]) => ({ value, label })),
        value: kind,
        extra: html`<span class="form-hint" data-kind-hint>${kind === 'deadline' ? DEADLINE_HINT : ''}</span>`,
      },
      { name: 'title', label: '标题', value: task?.title, placeholder: '例如：补交银行流水并标注还款记录', required: true, full: true },
      { name: 'dueAt', label: '截止时间', type: 'datetime', value: initialDue(task), required: true, hint: '按东八区填写，保存时转换为 UTC。' },
      { name: 'assignee', label: '负责人', value: task?.assignee, placeholder: '例如：苏言川' },
      { name: 'basis', label: '依据', value: task?.basis, placeholder: '例如：开庭传票、法院通知' },
      {
        name: 'sourceEventId',
        label: '来源事件',
        type: 'select',
        options: [{ value: '', label: '请先选择案卷' }],
        attrs: html` disabled`,
        extra: html`<span class="form-hint" data-source-hint></span>`,
      },
      { name: 'note', label: '说明', type: 'textarea', rows: 3, value: task?.note, placeholder: '可选：需携带材料、注意事项', full: true },
    ],
    submitLabel: editing ? '保存修改' : '创建事项',
    busyText: editing ? '保存中…' : '创建中…',
    mount(dialog) {
      const { caseId: caseSelect, kind: kindSelect } = dialog.form.elements;
      const kindHint = dialog.form.querySelector('[data-kind-hint]');
      kindSelect.addEventListener('change', () => {
        kindHint.textContent = kindSelect.value === 'deadline' ? DEADLINE_HINT : '';
      });
      caseSelect.addEventListener('change', () => showSourceEvents(dialog, caseSelect.value, ''));
      showSourceEvents(dialog, caseSelect.value, task?.sourceEventId ?? '');
    },
    read(dialog) {
      // The case select is read from the control itself, also while it is disabled.
      const chosenCase = dialog.field('caseId').value;
      if (!chosenCase) dialog.stop('请选择案卷');
      const title = dialog.field('title').value.trim();
      if (!title) dialog.stop('请填写事项标题');
      const dueAt = fromLocalInput(dialog.field('dueAt').value);
      if (!dueAt) dialog.stop('请选择正确的截止时间');
      const input = {
        caseId: chosenCase,
        kind: dialog.field('kind').value || 'todo',
        title,
        dueAt,
        assignee: dialog.field('assignee').value.trim(),
        basis: dialog.field('basis').value.trim(),
        note: dialog.field('note').value,
        // While the select offers no choice (still loading, or the list
        // failed) an edited task keeps its link rather than losing it to a
        // list it could not show; a new task has none.
        sourceEventId: dialog.answered('sourceEventId') ? dialog.field('sourceEventId').value || null : (task?.sourceEventId ?? null),
        source: task ? task.source : 'manual',
      };
      // The dialog has no reminder field, and an update without one
      // clears it: an edited task sends its reminder back unchanged.
      if (task?.reminderAt) input.reminderAt = task.reminderAt;
      return input;
    },
    write: (input) => (task ? api.taskUpdate(task.id, input) : api.taskCreate(input)),
    async after() {
      await afterTaskWrite();
      toast(task ? '待办或期限已保存' : '已新建待办或期限');
    },
  });
}

// ---------------------------------------------------------------------------
// Navigation.

/**
 * Applies `change` to the schedule and runs the month's query. When the
 * query fails the month, day and filter go back to what they were, so the
 * page never shows one month's tasks under another month's name; the error
 * passes on to the shell.
 */
async function queryWith(change) {
  const schedule = state.schedule;
  const before = { year: schedule.year, month: schedule.month, selectedDate: schedule.selectedDate, caseId: schedule.caseId };
  change(schedule);
  try {
    await loadSchedule();
  } catch (error) {
    Object.assign(schedule, before);
    notify();
    throw error;
  }
  notify();
}

function moveMonth(delta) {
  return queryWith((schedule) => {
    const { year, month } = shiftMonth(schedule.year, schedule.month, delta);
    const { first, last } = monthBounds(year, month);
    schedule.year = year;
    schedule.month = month;
    const inMonth = (key) => key >= first && key <= last;
    if (!inMonth(schedule.selectedDate)) {
      const today = todayKey();
      schedule.selectedDate = inMonth(today) ? today : first;
    }
  });
}

/**
 * Chooses the day `date` (a date key): within the shown month at once,
 * otherwise through that month's query.
 */
function showDate(date) {
  const { year, month } = keyParts(date);
  const schedule = state.schedule;
  if (year === schedule.year && month === schedule.month) {
    schedule.selectedDate = date;
    notify();
    return undefined;
  }
  return queryWith((changed) => {
    changed.year = year;
    changed.month = month;
    changed.selectedDate = date;
  });
}

function goToday() {
  return showDate(todayKey());
}

function selectDate(element) {
  const date = element.dataset.date;
  if (!/^\d{4}-\d{2}-\d{2}$/.test(date ?? '')) return undefined;
  return showDate(date);
}

/**
 * Opens a task's case in the ledger and leaves the way back: the return
 * context holds the schedule's month, mode, day and filters, which the
 * shell's "返回日程" restores.
 */
async function openTaskCase(element) {
  const task = findTask(element.dataset.taskId);
  if (!task) return;
  const { year, month, mode, selectedDate, caseId, status } = state.schedule;
  state.returnContext = { label: '日程', schedule: { year, month, mode, selectedDate, caseId, status } };
  state.module = 'cases';
  state.inspector = false;
  await loadCases();
  await selectCase(task.caseId);
}

// ---------------------------------------------------------------------------
// Actions.

async function cancelTask(element) {
  const task = findTask(element.dataset.taskId);
  if (!task) return;
  const confirmed = await confirmAction({
    title: '取消事项',
    message: `取消「${task.title}」后不再计入未完成提醒，记录仍保留在案卷待办中。`,
    confirmLabel: '确认取消',
    danger: true,
  });
  if (!confirmed) return;
  await api.taskSetStatus(task.id, 'cancelled');
  await afterTaskWrite();
  toast('事项已取消');
}

async function confirmCandidate(element) {
  const task = findTask(element.dataset.taskId);
  if (!task) return;
  await api.taskConfirm(task.id);
  await afterTaskWrite();
  toast('候选事项已确认，进入正式提醒');
}

export const actions = Object.freeze({
  /** A new task, preset to the element's `data-case-id` when it carries one. */
  'task:new': (element) => openTaskDialog({ presetCaseId: element?.dataset?.caseId ?? '' }),
  'task:edit': (element) => {
    const task = findTask(element.dataset.taskId);
    if (task) openTaskDialog({ task });
  },
  'task:cancel': (element) => cancelTask(element),
  'task:confirm': (element) => confirmCandidate(element),
  'schedule:mode': (element) => {
    state.schedule.mode = element.dataset.mode === 'agenda' ? 'agenda' : 'month';
    notify();
  },
  'schedule:prev': () => moveMonth(-1),
  'schedule:next': () => moveMonth(1),
  'schedule:today': () => goToday(),
  'schedule:select-date': (element) => selectDate(element),
  /** Selection change of the case filter: the month's query runs again. */
  'schedule:case': (element) =>
    queryWith((schedule) => {
      schedule.caseId = element.value;
    }),
  /** Selection change of the status filter: filters the month in the page only. */
  'schedule:status': (element) => {
    state.schedule.status = element.value;
    notify();
  },
  'schedule:open-case': (element) => openTaskCase(element),
});
