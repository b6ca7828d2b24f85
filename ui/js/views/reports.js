// The deliverables module ("办案日志"): for the selected case, the list of
// saved deliverable versions beside one editable draft (a work log, client
// report or review summary).
//
// The road of a deliverable: the generate dialog chooses kind, period and
// scope; the backend writes the preview (`report_preview`); the lawyer edits
// the Markdown body; "保存版本" stores it as a new numbered version
// (`report_save`); export writes a Markdown or DOCX file of a saved version
// (`report_export`). The body is always written by the backend, never
// assembled here; every save creates a new version; export takes only the id
// of a saved version and saves an unsaved or edited draft first; the saved
// list comes only from `report_list`, read again after every save, export
// and case change.
//
// Typing in the body never repaints the page: a page-wide input listener
// copies the text into the draft and updates the save badge alone, so that
// focus, caret and input-method composition are never disturbed.

import { api, finishBeforeClosing } from '../api.js';
import { html, icon, option } from '../dom.js';
import { dateKey, dayRangeIso, fileNameOf, formatDate, formatDateTime, monthBounds, todayKey } from '../format.js';
import { caseOptions, optionsOnFirstUse, region } from '../regions.js';
import { EVENT_TYPE_LABELS, EVENT_TYPE_OPTIONS, REPORT_KIND_LABELS, STAGE_OPTIONS, labelOf } from '../vocabulary.js';
import { chooseAction, confirmAction, openFormDialog, reportFailure, toast } from '../dialogs.js';
import { currentCase, loadCaseData, loadReports, markSaved, notify, setStatus, state } from '../store.js';

/** The deliverable kinds the generate dialog offers, in order. */
export const KIND_OPTIONS = Object.freeze(
  Object.entries(REPORT_KIND_LABELS).map(([value, label]) => Object.freeze({ value, label })),
);

/** Tag classes of event types in the source list; any other type is outlined. */
const EVENT_TAG_CLASS = Object.freeze({
  phone: 'tag tag-brand',
  meeting: 'tag tag-blue',
  material: 'tag tag-warning',
  hearing: 'tag tag-danger',
});
const OTHER_EVENT_TAG_CLASS = 'tag tag-outline';

const SOURCE_KIND_LABELS = Object.freeze({ event: '事件', work_record: '工作记录', material: '材料' });

const EXPORT_LABELS = Object.freeze({ markdown: 'Markdown', docx: 'DOCX' });

/** The three redaction switches: option key, label, unit and excluded-count key. */
const SCOPE_ITEMS = Object.freeze([
  Object.freeze({ key: 'includeInternal', label: '内部备注', unit: '条', count: 'internalNoteCount' }),
  Object.freeze({ key: 'includeContacts', label: '联系方式', unit: '位', count: 'contactCount' }),
  Object.freeze({ key: 'includeAttachments', label: '原始附件', unit: '份', count: 'attachmentCount' }),
]);

/** The save badge: its text comes with the draft, its class from here. */
const BADGE_CLASSES = Object.freeze({
  unsaved: 'report-save-state',
  dirty: 'report-save-state dirty',
  saved: 'report-save-state saved',
});

const NO_CASE = '请先选择案卷';

// Module state: the kind the next generate dialog proposes (the kind of the
// latest preview), and whether a save is under way.
let lastKind = 'work_log';
let saveInFlight = false;

// ---------------------------------------------------------------------------
// Plain values.

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const listOf = (value) => (Array.isArray(value) ? value : []);
const textOf = (value) => (value === null || value === undefined ? '' : String(value));

/**
 * True when `text` holds nothing but Unicode White_Space, the characters the
 * backend trims before it refuses an empty body.
 */
const BLANK = /^[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]*$/;
function isBlank(text) {
  return BLANK.test(textOf(text));
}

function kindLabel(kind) {
  const code = textOf(kind);
  return code === '' ? '输出物' : labelOf(REPORT_KIND_LABELS, code, code);
}

function eventTypeLabel(code) {
  const type = textOf(code);
  return type === '' ? '事项' : labelOf(EVENT_TYPE_LABELS, type, type);
}

/** A count of an excluded-counts record when it is a number, else null. */
function countIn(excluded, key) {
  const value = excluded?.[key];
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/**
 * The options of a preview or a saved version in one shape: the three
 * switches as booleans (only `true` includes), `stage` as text, `eventTypes`
 * as a list of texts. Anything missing or of another type takes the
 * default: not included, no stage, all types.
 */
export function normalizeOptions(value) {
  const source = isObject(value) ? value : {};
  return {
    includeInternal: source.includeInternal === true,
    includeContacts: source.includeContacts === true,
    includeAttachments: source.includeAttachments === true,
    stage: typeof source.stage === 'string' ? source.stage : '',
    eventTypes: listOf(source.eventTypes).filter((type) => typeof type === 'string'),
  };
}

/** True when the event-type list narrows the report (not empty, not every type). */
function narrowsTypes(eventTypes) {
  return eventTypes.length > 0 && eventTypes.length < EVENT_TYPE_OPTIONS.length;
}

/**
 * The scope line of the export confirmation: the switched-off items with
 * their excluded counts where the draft has them, the switched-on items,
 * and the number of event types when the list narrows the report.
 */
export function scopeSummary(draft) {
  const options = normalizeOptions(draft?.options);
  const excluded = isObject(draft?.excluded) ? draft.excluded : null;
  const included = [];
  const left = [];
  for (const { key, label, unit, count } of SCOPE_ITEMS) {
    if (options[key]) {
      included.push(label);
    } else {
      const number = countIn(excluded, count);
      left.push(number === null ? label : `${label} ${number} ${unit}`);
    }
  }
  const parts = [];
  if (left.length > 0) parts.push(`未包含 ${left.join('、')}`);
  if (included.length > 0) parts.push(`已包含 ${included.join('、')}`);
  if (narrowsTypes(options.eventTypes)) parts.push(`事件类型 ${options.eventTypes.length} 类`);
  return `范围：${parts.join('；')}`;
}

// ---------------------------------------------------------------------------
// The draft.

/** The body each unsaved preview was generated with, the text its edits are measured against. */
const generatedBodies = new WeakMap();

function draftFromPreview(preview, options) {
  const draft = {
    caseId: preview.caseId,
    kind: preview.kind,
    title: textOf(preview.title),
    periodStart: preview.periodStart,
    periodEnd: preview.periodEnd,
    body: textOf(preview.body),
    items: listOf(preview.items),
    sourceRefs: listOf(preview.sourceRefs),
    excluded: isObject(preview.excluded) ? preview.excluded : null,
    options: normalizeOptions(options),
    savedId: null,
    version: null,
    savedBody: null,
    exportedAt: null,
    exportPath: null,
  };
  generatedBodies.set(draft, draft.body);
  return draft;
}

function draftFromDeliverable(deliverable) {
  const stored = isObject(deliverable.options) ? deliverable.options : {};
  return {
    caseId: deliverable.caseId,
    kind: deliverable.kind,
    title: textOf(deliverable.title),
    periodStart: deliverable.periodStart,
    periodEnd: deliverable.periodEnd,
    body: textOf(deliverable.body),
    items: [],
    sourceRefs: listOf(deliverable.sourceRefs),
    excluded: isObject(stored.excluded) ? stored.excluded : null,
    options: normalizeOptions(stored),
    savedId: deliverable.id,
    version: deliverable.version,
    savedBody: textOf(deliverable.body),
    exportedAt: deliverable.exportedAt ?? null,
    exportPath: deliverable.exportPath ?? null,
  };
}

/** The `options` a saved version keeps: the draft's options plus its frozen excluded counts. */
function savedOptions(draft) {
  const options = normalizeOptions(draft.options);
  return draft.excluded ? { ...options, excluded: draft.excluded } : options;
}

/** The draft shown in the editor: only a draft of the selected case. */
function visibleDraft() {
  const draft = state.reportDraft;
  return draft && state.selectedCaseId && draft.caseId === state.selectedCaseId ? draft : null;
}

/**
 * True when the draft's body differs from the text it started from: the
 * saved version's body, or, for a preview never saved, the body the
 * backend generated. Text the lawyer typed is what must not be lost.
 */
export function hasUnsavedEdits(draft) {
  if (!draft) return false;
  const start = draft.savedId ? draft.savedBody : generatedBodies.get(draft);
  return typeof start === 'string' && draft.body !== start;
}

function badgeOf(draft) {
  if (!draft.savedId) return { text: '未保存版本', className: BADGE_CLASSES.unsaved };
  if (draft.body !== draft.savedBody) return { text: '有未保存修改', className: BADGE_CLASSES.dirty };
  return { text: `已保存 v${draft.version}`, className: BADGE_CLASSES.saved };
}

function periodText(draft) {
  return `${formatDate(draft.periodStart)} 至 ${formatDate(draft.periodEnd)}`;
}

function bodyArea() {
  return document.querySelector('[data-report-body]');
}

/** Takes the text area's text into the draft, when the text area shows this draft. */
function takeBodyFromEditor(draft) {
  const area = bodyArea();
  if (area && visibleDraft() === draft) draft.body = area.value;
}

function showBadge(draft) {
  const badge = document.getElementById('report-save-state');
  if (badge) {
    const { text, className } = badgeOf(draft);
    badge.textContent = text;
    badge.className = className;
  }
}

/**
 * The page-wide input listener of the body: the draft takes the text and
 * only the save badge changes; the page is not repainted.
 */
function onBodyInput(event) {
  const area = event.target instanceof Element ? event.target.closest('[data-report-body]') : null;
  if (!area) return;
  const draft = visibleDraft();
  if (!draft) return;
  draft.body = area.value;
  showBadge(draft);
}

// The click count of the click being dispatched: the second click of a
// double click arrives after a fast save has already finished, so the
// in-flight flag alone cannot keep it from saving a second version.
let clickCount = 0;
function onClickCapture(event) {
  clickCount = event.detail;
}

if (typeof document !== 'undefined') {
  document.addEventListener('input', onBodyInput);
  document.addEventListener('click', onClickCapture, true);
}

// ---------------------------------------------------------------------------
// Toolbar.

/**
 * A selected case that the list filter hides (an archived one) stays the
 * select's value, as a last option of its own, rather than showing
 * "选择案卷" while it is in use.
 */
function unlistedCurrentCase(state) {
  const current = currentCase();
  if (!current || state.cases.some((item) => item.id === current.id)) return '';
  return option(current.id, current.title, current.id === state.selectedCaseId);
}

/** The command bar of the module. */
export function toolbar(state) {
  const selected = Boolean(state.selectedCaseId);
  const extra = unlistedCurrentCase(state);
  const empty = state.cases.length === 0 && !extra;
  // Closed, the picker shows only its choice, so it is drawn with its head
  // and the selected case, and gets every case when it is first pressed or
  // focused: the page neither builds nor holds thousands of options (kept
  // while another module is shown) for a select that is seldom opened.
  const chosen = state.selectedCaseId ? state.cases.find((item) => item.id === state.selectedCaseId) : null;
  return html`<button type="button" class="zk-command primary" data-action="report:generate"${
    selected ? '' : html` disabled aria-disabled="true" title="${NO_CASE}"`
  }>${icon('plus')}<span>生成输出物</span></button>
<button type="button" class="zk-command" data-action="app:open-exports">${icon('folder')}<span>打开导出目录</span></button>
<span class="zk-tool-separator" aria-hidden="true"></span>
${region(
    'report-case-picker',
    html`<label class="reports-case-picker"><span>案卷</span><select id="report-case-select" class="reports-case-select" data-change-action="report:case" aria-label="选择案卷"${
      empty ? html` disabled` : ''
    }${optionsOnFirstUse('report-case-select', state.cases, () => caseSelectOptions(state))}>${caseSelectHead(state)}${
      chosen ? option(chosen.id, chosen.title, true) : ''
    }${extra}</select></label>`,
  )}`;
}

function caseSelectHead(state) {
  const empty = state.cases.length === 0 && !unlistedCurrentCase(state);
  return option('', empty ? '暂无案卷' : '选择案卷');
}

/** Every option of the case picker: its head, every listed case, then the selected case the list hides. */
function caseSelectOptions(state) {
  return html`${caseSelectHead(state)}${caseOptions(state.cases, state.selectedCaseId)}${unlistedCurrentCase(state)}`;
}

// ---------------------------------------------------------------------------
// Saved list.

function renderSavedItem(report, activeId) {
  const active = report.id === activeId;
  const exported = report.exportedAt
    ? html`<span class="report-list-export exported">${icon('download')}已导出 ${formatDateTime(report.exportedAt)}</span>`
    : html`<span class="report-list-export">未导出</span>`;
  return html`<button type="button" class="${active ? 'report-list-item active' : 'report-list-item'}" data-action="report:open" data-report-id="${report.id}" title="${report.title}"${
    active ? html` aria-current="true"` : ''
  }>
  <span class="report-list-head"><span class="report-list-title">${report.title}</span><span class="tag tag-brand">${kindLabel(report.kind)}</span></span>
  <span class="report-list-meta">v${report.version} · ${formatDateTime(report.createdAt)}</span>
  ${exported}
</button>`;
}

function renderSavedList(state) {
  const selected = Boolean(state.selectedCaseId);
  let content;
  if (!selected) {
    content = html`<p class="reports-list-empty">先在命令栏选择案卷。</p>`;
  } else if (state.reports.length === 0) {
    content = html`<p class="reports-list-empty">还没有保存过输出物。生成并保存后会出现在这里。</p>`;
  } else {
    content = state.reports.map((report) => renderSavedItem(report, state.reportViewId));
  }
  return html`<aside class="reports-list" aria-label="已保存输出物">
  <div class="reports-list-head"><h2 class="reports-list-title">已保存输出物</h2><span class="reports-list-count">${
    selected ? `${state.reports.length} 份` : '未选择案卷'
  }</span></div>
  <div class="reports-list-scroll" data-scroll-region="reports:list">${content}</div>
</aside>`;
}

// ---------------------------------------------------------------------------
// Editor.

function renderEditorEmpty(title, text, withAction) {
  return html`<div class="empty-state reports-editor-empty">
  <div class="empty-state-icon">${icon('file')}</div>
  <h3>${title}</h3>
  <p>${text}</p>
  ${withAction ? html`<button type="button" class="btn btn-primary" data-action="report:generate">${icon('plus')}生成输出物</button>` : ''}
</div>`;
}

function renderSourceItem(item) {
  const type = textOf(item.eventType);
  const tagClass = Object.hasOwn(EVENT_TAG_CLASS, type) ? EVENT_TAG_CLASS[type] : OTHER_EVENT_TAG_CLASS;
  const names = listOf(item.materials).map(textOf);
  return html`<li class="report-source">
  <div class="report-source-top"><span class="report-source-time">${formatDateTime(item.occurredAt)}</span><span class="${tagClass}">${eventTypeLabel(type)}</span>${
    item.backfilled ? html`<span class="tag tag-outline">补记</span>` : ''
  }</div>
  <strong class="report-source-title">${item.title}</strong>
  ${item.summary ? html`<p class="report-source-summary">${item.summary}</p>` : ''}
  <span class="report-source-id mono" title="来源事件 ${item.eventId}">${item.eventId}</span>
  ${names.length > 0 ? html`<p class="report-source-files">附件：${names.join('、')}</p>` : ''}
</li>`;
}

function sourceVersionText(version) {
  const text = textOf(version);
  // A version that names an instant (an event's update time) reads as one;
  // "v2" or "archived" stand as they are.
  return text.includes('T') ? formatDateTime(text, text) : text;
}

function renderSourceRef(ref) {
  const kind = textOf(ref?.kind);
  const label = kind === '' ? '来源' : labelOf(SOURCE_KIND_LABELS, kind, kind);
  const version = sourceVersionText(ref?.version);
  return html`<li class="report-source report-ref">
  <div class="report-source-top"><span class="report-ref-kind">${label}</span>${
    version ? html`<span class="report-ref-version">${version}</span>` : ''
  }</div>
  <strong class="report-source-title">${ref?.title}</strong>
  <span class="report-source-id mono" title="来源 ${ref?.id}">${ref?.id}</span>
</li>`;
}

function sideSection(title, aside, content, extraClass = '') {
  return html`<section class="${extraClass ? `reports-side-section ${extraClass}` : 'reports-side-section'}">
  <div class="reports-side-head"><h3>${title}</h3>${aside ? html`<span>${aside}</span>` : ''}</div>
  ${content}
</section>`;
}

function statRows(rows) {
  return html`<dl class="reports-stats">${rows.map(
    ([label, value, className]) => html`<div class="${className ? `reports-stat ${className}` : 'reports-stat'}"><dt>${label}</dt><dd>${value}</dd></div>`,
  )}</dl>`;
}

function renderSources(draft, sourceCount) {
  let content;
  if (draft.items.length > 0) {
    content = html`<ul class="reports-sources">${draft.items.map(renderSourceItem)}</ul>`;
  } else if (draft.sourceRefs.length > 0) {
    content = html`<ul class="reports-sources">${draft.sourceRefs.map(renderSourceRef)}</ul>`;
  } else {
    content = html`<p class="reports-side-empty">该版本没有记录事件来源。</p>`;
  }
  return sideSection('来源事项', `${sourceCount} 项`, content, 'reports-side-sources');
}

function renderExcluded(draft) {
  const excluded = draft.excluded;
  if (!excluded) {
    return sideSection('排除统计', '', html`<p class="reports-side-empty">该版本未记录排除统计。</p>`, 'reports-side-excluded');
  }
  const counts = SCOPE_ITEMS.map(({ count }) => countIn(excluded, count) ?? 0);
  const total = counts.reduce((sum, value) => sum + value, 0);
  return sideSection(
    '排除统计',
    `共 ${total} 项`,
    html`${statRows([
      ['内部备注', `${counts[0]} 条`],
      ['联系人', `${counts[1]} 位`],
      ['原始附件', `${counts[2]} 份`],
    ])}<p class="reports-side-note">仅统计未写入正文的内容。</p>`,
    'reports-side-excluded',
  );
}

function renderScope(draft) {
  const options = draft.options;
  const included = (on) => (on ? '已包含' : '未包含');
  const types = narrowsTypes(options.eventTypes)
    ? options.eventTypes.map(eventTypeLabel).join('、')
    : '全部类型';
  const rows = [
    ['内部备注', included(options.includeInternal)],
    ['联系方式', included(options.includeContacts)],
    ['原始附件', included(options.includeAttachments)],
    ['事件类型', types, 'reports-stat-wrap'],
  ];
  if (options.stage) rows.push(['阶段', options.stage]);
  return sideSection('范围选项', '', statRows(rows), 'reports-side-scope');
}

function renderExportState(draft) {
  return sideSection(
    '导出状态',
    draft.exportedAt ? formatDateTime(draft.exportedAt) : '尚未导出',
    draft.exportPath
      ? html`<p class="reports-export-path mono">${draft.exportPath}</p>`
      : html`<p class="reports-side-note">导出文件写入本地 exports 目录。</p>`,
    'reports-side-export',
  );
}

function renderDraft(draft) {
  const badge = badgeOf(draft);
  const sourceCount = draft.items.length > 0 ? draft.items.length : draft.sourceRefs.length;
  // The parser drops one line feed right after <textarea>; the one written
  // here keeps a body that begins with an empty line whole.
  return html`<header class="reports-editor-head">
  <h1 class="reports-editor-title">${draft.title}</h1>
  <div class="reports-editor-meta">
    <span class="tag tag-brand">${kindLabel(draft.kind)}</span>
    <span class="reports-editor-version">${draft.savedId ? `v${draft.version}` : '预览'}</span>
    <span class="reports-editor-period">${periodText(draft)}</span>
    <span id="report-save-state" class="${badge.className}">${badge.text}</span>
  </div>
  <div class="reports-editor-actions">
    <button type="button" class="btn btn-secondary" data-action="report:regenerate">${icon('refresh')}重新生成</button>
    <button type="button" class="btn btn-secondary" data-action="report:save">${icon('check')}保存版本</button>
    <button type="button" class="btn btn-secondary" data-action="report:export" data-format="markdown">${icon('download')}导出 Markdown</button>
    <button type="button" class="btn btn-primary" data-action="report:export" data-format="docx">${icon('download')}导出 DOCX</button>
  </div>
</header>
<div class="reports-editor-body">
  <div class="reports-text-pane">
    <div class="reports-pane-head"><span>正文 · Markdown 可编辑</span><span>来源 ${sourceCount} 项</span></div>
    <textarea id="report-body" class="reports-textarea" data-report-body data-scroll-region="reports:body" spellcheck="false" aria-label="报告正文">
${draft.body}</textarea>
  </div>
  <aside class="reports-side" data-scroll-region="reports:side" aria-label="来源与范围">
    ${renderSources(draft, sourceCount)}
    ${renderExcluded(draft)}
    ${renderScope(draft)}
    ${renderExportState(draft)}
  </aside>
</div>`;
}

function renderEditor(state) {
  let content;
  if (!state.selectedCaseId) {
    content = renderEditorEmpty('未选择案卷', '在命令栏选择案卷后，可生成办案日志、客户汇报或复盘总结。', false);
  } else {
    const draft = visibleDraft();
    content = draft
      ? renderDraft(draft)
      : renderEditorEmpty(currentCase()?.title || '输出物', '生成一份新的输出物，或从左侧打开已保存版本。', true);
  }
  return html`<section class="reports-editor">${content}</section>`;
}

/** The module body: the saved list beside the editor. */
export function render(state) {
  return html`<section class="module-view reports-view">
  <div class="reports-body">
    ${renderSavedList(state)}
    ${renderEditor(state)}
  </div>
</section>`;
}

// ---------------------------------------------------------------------------
// The generate dialog.

function checkBox(name, value, label, checked) {
  return html`<label class="reports-dialog-check"><input type="checkbox" name="${name}" value="${value}"${
    checked ? html` checked` : ''
  }><span>${label}</span></label>`;
}

/** The dialog's starting values: from a seed (重新生成) or the defaults. */
function dialogValues(seed) {
  if (seed) {
    return {
      kind: seed.kind,
      stage: seed.options.stage,
      from: dateKey(seed.periodStart),
      to: dateKey(seed.periodEnd),
      eventTypes: seed.options.eventTypes.length > 0 ? seed.options.eventTypes : EVENT_TYPE_OPTIONS.map(({ value }) => value),
      options: seed.options,
    };
  }
  const [year, month] = todayKey().split('-').map(Number);
  const { first, last } = monthBounds(year, month);
  return {
    kind: lastKind,
    stage: '',
    from: first,
    to: last,
    eventTypes: EVENT_TYPE_OPTIONS.map(({ value }) => value),
    options: normalizeOptions(null),
  };
}

/** The stage choices: "沿用案件阶段", the suggestions and a seed's own stage outside them. */
function stageChoices(stage) {
  const stages = STAGE_OPTIONS.map((value) => ({ value, label: value }));
  if (stage && !STAGE_OPTIONS.includes(stage)) stages.push({ value: stage, label: stage });
  return [{ value: '', label: '沿用案件阶段' }, ...stages];
}

function dialogFields(values) {
  return [
    { name: 'kind', label: '输出类型', type: 'select', options: KIND_OPTIONS, value: values.kind },
    { name: 'stage', label: '案件阶段', type: 'select', options: stageChoices(values.stage), value: values.stage },
    { name: 'from', label: '开始日期', type: 'date', value: values.from, attrs: html` required` },
    { name: 'to', label: '结束日期', type: 'date', value: values.to, attrs: html` required` },
    html`<fieldset class="form-group full reports-dialog-field">
      <legend class="form-label required">事件类型</legend>
      <div class="reports-dialog-types">${EVENT_TYPE_OPTIONS.map(({ value, label }) =>
        checkBox('eventTypes', value, label, values.eventTypes.includes(value)),
      )}</div>
    </fieldset>`,
    html`<fieldset class="form-group full reports-dialog-field">
      <legend class="form-label">脱敏选项</legend>
      <div class="reports-dialog-switches">
        ${checkBox('includeInternal', 'true', '包含内部备注', values.options.includeInternal)}
        ${checkBox('includeContacts', 'true', '包含联系方式', values.options.includeContacts)}
        ${checkBox('includeAttachments', 'true', '包含原始附件', values.options.includeAttachments)}
      </div>
      <p class="form-hint">默认不包含；勾选后才会写入正文并计入导出范围。</p>
    </fieldset>`,
  ];
}

/**
 * Reads and checks the dialog: the request of `report_preview` for `caseId`,
 * or `{error}` with the message to show in the dialog.
 */
function readRequest(form, caseId) {
  const eventTypes = [...form.querySelectorAll('input[name="eventTypes"]:checked')].map((box) => box.value);
  if (eventTypes.length === 0) return { error: '至少选择一种事件类型' };
  const start = form.elements.from.value.trim();
  const end = form.elements.to.value.trim();
  if (!start || !end) return { error: '请选择完整的统计时间范围' };
  const from = dayRangeIso(start)?.from;
  const to = dayRangeIso(end)?.to;
  if (!from || !to) return { error: '统计时间格式不正确' };
  if (Date.parse(from) > Date.parse(to)) return { error: '开始日期不能晚于结束日期' };
  const checked = (name) => form.elements[name].checked;
  return {
    caseId,
    kind: form.elements.kind.value,
    from,
    to,
    options: {
      includeInternal: checked('includeInternal'),
      includeContacts: checked('includeContacts'),
      includeAttachments: checked('includeAttachments'),
      stage: form.elements.stage.value,
      eventTypes,
    },
  };
}

/** Puts a fresh preview into the editor and shows the module. */
async function takePreview(preview, options) {
  lastKind = textOf(preview.kind) || lastKind;
  state.reportDraft = draftFromPreview(preview, options);
  state.reportViewId = null;
  state.module = 'reports';
  state.inspector = false;
  setStatus('报告预览已生成，尚未保存');
  try {
    await loadReports();
  } catch (error) {
    // The preview stands; the list is read again on the next save or visit.
    console.error(error);
  }
  notify();
  toast('已生成预览，可编辑正文并保存版本');
}

function openGenerateDialog(seed) {
  const caseItem = currentCase();
  if (!state.selectedCaseId || !caseItem) {
    toast(NO_CASE, 'error');
    return;
  }
  const caseId = state.selectedCaseId;
  openFormDialog({
    title: '生成输出物',
    subtitle: caseItem.title,
    size: 'lg',
    formClass: 'reports-dialog',
    formAttrs: html` data-report-form`,
    fields: dialogFields(dialogValues(seed)),
    submitLabel: '生成预览',
    busyText: '生成中…',
    read(dialog) {
      const request = readRequest(dialog.form, caseId);
      if (request.error) dialog.stop(request.error);
      return request;
    },
    write: (request) => api.reportPreview(request),
    async after(preview, dialog, { input, wasOpen }) {
      // A dialog closed while the preview was on its way asked for nothing.
      if (wasOpen) await takePreview(preview, input.options);
    },
  });
}

// ---------------------------------------------------------------------------
// Saving and exporting.

/**
 * Saves the draft as a new version. Resolves with the saved deliverable,
 * or null when nothing was saved (a save already running, no draft, an
 * empty body). Command and list failures pass on to the caller.
 */
async function saveDraft({ withToast }) {
  if (saveInFlight) return null;
  const draft = state.reportDraft;
  if (!draft) return null;
  takeBodyFromEditor(draft);
  if (isBlank(draft.body)) {
    toast('正文不能为空，无法保存版本', 'error');
    return null;
  }
  saveInFlight = true;
  try {
    const sentBody = draft.body;
    const saved = await api.reportSave({
      caseId: draft.caseId,
      kind: draft.kind,
      title: draft.title,
      periodStart: draft.periodStart,
      periodEnd: draft.periodEnd,
      body: sentBody,
      format: 'markdown',
      options: savedOptions(draft),
      sourceRefs: draft.sourceRefs,
    });
    draft.savedId = saved.id;
    draft.version = saved.version;
    draft.savedBody = textOf(saved.body);
    // The backend trims the body; the editor takes the stored text, unless
    // the lawyer typed on while the save was under way: that newer text
    // stays and reads as an unsaved change.
    if (draft.body === sentBody) draft.body = draft.savedBody;
    draft.exportedAt = saved.exportedAt ?? null;
    draft.exportPath = saved.exportPath ?? null;
    if (state.reportDraft === draft) state.reportViewId = saved.id;
    await loadReports();
    markSaved();
    setStatus(`已保存「${draft.title}」v${saved.version}`);
    notify();
    if (withToast) toast(`已保存版本 v${saved.version}`);
    return saved;
  } finally {
    saveInFlight = false;
  }
}

function versionText(draft, needsSave) {
  if (!draft.savedId) return '尚未保存，将先保存当前正文为新版本';
  if (needsSave) return '将先保存当前修改为新版本';
  return `已保存 v${draft.version}`;
}

const needsSaving = (draft) => !draft.savedId || draft.body !== draft.savedBody;

async function exportDraft(format) {
  const draft = state.reportDraft;
  if (!draft) return;
  takeBodyFromEditor(draft);
  if (isBlank(draft.body)) {
    toast('正文不能为空，无法导出', 'error');
    return;
  }
  const label = EXPORT_LABELS[format];
  const message =
    `${kindLabel(draft.kind)}「${draft.title}」；期间 ${periodText(draft)}；格式 ${label}；` +
    `${versionText(draft, needsSaving(draft))}；${scopeSummary(draft)}；导出文件写入本地 exports 目录。`;
  const confirmed = await confirmAction({ title: '确认导出范围', message, confirmLabel: `导出 ${label}` });
  if (!confirmed || state.reportDraft !== draft) return;
  // The save and the export belong together: a window closed between them waits for both.
  await finishBeforeClosing(() => saveAndExport(draft, format));
}

async function saveAndExport(draft, format) {
  const label = EXPORT_LABELS[format];
  // What is exported is what the editor holds now.
  takeBodyFromEditor(draft);
  let deliverableId = draft.savedId;
  if (needsSaving(draft)) {
    const saved = await saveDraft({ withToast: false });
    if (!saved) return;
    deliverableId = saved.id;
  }
  const result = await api.reportExport(deliverableId, format);
  draft.exportedAt = new Date().toISOString();
  draft.exportPath = result.path;
  await loadReports();
  markSaved();
  setStatus(`已导出 ${label}：${result.path}`);
  notify();
  toast(`已导出 ${label}：${fileNameOf(result.path)}`);
}

// ---------------------------------------------------------------------------
// Unsaved edits.

const UNSAVED_CHOICES = Object.freeze([
  Object.freeze({ value: 'discard', label: '放弃修改', tone: 'danger' }),
  Object.freeze({ value: 'save', label: '保存版本', tone: 'primary' }),
]);

/** The question that is being asked, shared by everything that waits on its answer. */
let pendingSettle = null;

/** Sets the draft back to the text it started from, in the editor too. */
function discardEdits(draft) {
  draft.body = draft.savedId ? draft.savedBody : generatedBodies.get(draft);
  const area = bodyArea();
  if (area && visibleDraft() === draft) area.value = draft.body;
  showBadge(draft);
}

async function askAboutEdits(draft, revertOnDiscard) {
  const choice = await chooseAction({
    title: '正文有未保存的修改',
    message: `「${draft.title}」的正文有未保存的修改。保存为新版本，还是放弃这些修改？`,
    choices: UNSAVED_CHOICES,
  });
  if (choice === 'save') return Boolean(await saveDraft({ withToast: true }));
  if (choice === 'discard' && revertOnDiscard && state.reportDraft === draft) discardEdits(draft);
  return choice === 'discard';
}

/**
 * Settles the editor's unsaved edits before something replaces or leaves
 * the draft (another version, 重新生成, another case, another module, the
 * window closing). Resolves true at once when there are none; otherwise asks
 * "保存版本 / 放弃修改 / 取消" and resolves true after a successful save or
 * on 放弃修改, false on 取消 or when the save saved nothing; a failing save
 * rejects. On 放弃修改 the draft is left to the action that replaces it (so
 * an action that fails leaves the draft as it was), unless
 * `revertOnDiscard`, for an action that does not replace it (leaving the
 * module): then the draft returns to the text it started from.
 */
export function settleUnsavedEdits({ revertOnDiscard = false } = {}) {
  const draft = state.reportDraft;
  if (!draft) return Promise.resolve(true);
  takeBodyFromEditor(draft);
  if (!hasUnsavedEdits(draft)) return Promise.resolve(true);
  if (!pendingSettle) {
    pendingSettle = askAboutEdits(draft, revertOnDiscard).finally(() => {
      pendingSettle = null;
    });
  }
  return pendingSettle;
}

/**
 * The window's close request: true when it may close (nothing unsaved, or
 * settled by saving or discarding), false to stay (取消, or a save that
 * failed, which is reported like a failed action).
 */
export async function confirmClose() {
  try {
    return await settleUnsavedEdits();
  } catch (error) {
    reportFailure(error, 'report:save');
    return false;
  }
}

/** Runs `action` once the unsaved edits are settled; nothing on 取消. */
async function afterSettling(action) {
  if (await settleUnsavedEdits()) await action();
}

// ---------------------------------------------------------------------------
// Actions.

export const actions = Object.freeze({
  /** Opens the generate dialog with the defaults (also from the case ledger's "生成日志"). */
  'report:generate': () => afterSettling(() => openGenerateDialog(null)),

  /** Opens the generate dialog seeded from the draft. */
  'report:regenerate': () => {
    const seed = visibleDraft();
    return afterSettling(() => openGenerateDialog(seed));
  },

  /** Loads a saved version into the editor, replacing the draft. */
  'report:open': (element) =>
    afterSettling(async () => {
      const deliverable = await api.reportGet(element.dataset.reportId);
      state.reportViewId = deliverable.id;
      state.reportDraft = draftFromDeliverable(deliverable);
      setStatus(`已加载「${textOf(deliverable.title)}」v${deliverable.version}`);
      notify();
    }),

  /** Saves the draft as a new version; the repeated clicks of a double click save nothing. */
  'report:save': async () => {
    if (clickCount > 1) return;
    await saveDraft({ withToast: true });
  },

  /** Exports the draft's saved version as Markdown or DOCX, saving it first when needed. */
  'report:export': (element) => exportDraft(element.dataset.format === 'docx' ? 'docx' : 'markdown'),

  /** The toolbar's case choice: drops the draft and shows the chosen case's versions. */
  'report:case': async (element) => {
    const caseId = element.value || null;
    let settled = false;
    try {
      settled = await settleUnsavedEdits();
    } finally {
      // 取消 or a failed save: the select shows the draft's case again.
      if (!settled) element.value = state.selectedCaseId ?? '';
    }
    if (!settled) return;
    state.selectedCaseId = caseId;
    state.reportDraft = null;
    state.reportViewId = null;
    try {
      await loadCaseData();
      if (caseId) {
        await loadReports(caseId);
        setStatus('已切换报告案卷');
      } else {
        state.reports = [];
        setStatus('未选择案卷');
      }
    } finally {
      notify();
    }
  },
});
