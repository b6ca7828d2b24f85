// The case ledger: the case list panel, the four tab bodies of the case
// document (overview, events, materials, tasks), the case inspector, and the
// dialogs of the ledger (case master data, party, work record, quick record)
// with archiving and restoring a case.
//
// The view never decides ownership, counts or versions: every write goes to
// one command, and what is shown afterwards comes from the loaders of the
// store reading the affected lists again. From a write's reply only the id of
// a created or updated case (to select it) and the id of a created event (to
// link its attachments) are used. No case is ever chosen on the user's
// behalf.
//
// Markup is built with `html` only, so every text from the state is escaped.
// Elements inside dialogs carry `data-…` hooks of their own, never
// `data-action`: the page shell routes every `data-action` click in the
// document, dialogs included.

import { api, pickFiles } from '../api.js';
import { html, icon, optionList, setHtml } from '../dom.js';
import {
  AMOUNT_ERROR,
  centsToYuanInput,
  fileNameOf,
  formatDateTime,
  formatMoney,
  formatSize,
  fromLocalInput,
  relativeDue,
  taskDue,
  toDateTimeInput,
  yuanToCents,
} from '../format.js';
import {
  EVENT_TYPE_LABELS,
  EVENT_TYPE_OPTIONS,
  MATERIAL_SOURCE_LABELS,
  MATERIAL_STATUS_LABELS,
  PARTY_ROLE_LABELS,
  STAGE_OPTIONS,
  TASK_KIND_LABELS,
  eventSourceLabels,
  labelOf,
} from '../vocabulary.js';
import { region } from '../regions.js';
import { windowedList } from '../windowed-lists.js';
import { confirmAction, errorText, openFormDialog, reportFailure, toast } from '../dialogs.js';
import {
  currentCase,
  loadCaseData,
  loadCases,
  markSaved,
  notify,
  refreshCaseWorkspace,
  selectCase,
  state,
} from '../store.js';

/** The user's display name, fixed in the front end (there is no user setting). */
const USER_NAME = '苏言川';

/** A recording more than this long after its occurrence is flagged as backfilled. */
const BACKFILL_GAP_MS = 15 * 60 * 1000;

const RECENT_EVENT_COUNT = 6;
const OVERVIEW_TASK_COUNT = 5;
const INSPECTOR_DEADLINE_COUNT = 3;

/** Between the parts of the overview's meta line: a bar with an ideographic space on each side. */
const META_SEPARATOR = '\u3000|\u3000';

const NO_CASE_MESSAGE = '请先在左侧选择或新建一件案卷';
const ARCHIVED_RECORDING_MESSAGE = '案卷已归档，恢复后才能继续记录';
const TIME_FORMAT_ERROR = '实际发生时间格式不正确';
const BACKFILL_HINT = '该记录将标记为「补记」，同时保留真实录入时间。';
const CONTINUE_NOTE = '上一条已保存，可继续记下一条。';
const EDIT_ATTACHMENT_HINT = '已有附件请到「材料索引」查看或重新归入，本对话框不修改归档原件。';

const QUICK_RECORD_ATTACHMENTS = Object.freeze({ category: '其他', source: 'file', note: '快速记录附件' });

const NEW_CASE_DEFAULTS = Object.freeze({
  title: '',
  caseNumber: '',
  cause: '',
  stage: '咨询',
  representation: '原告代理人',
  clientName: '',
  opponentName: '',
  court: '',
  lawyer: USER_NAME,
  amountCents: null,
  commissionedOn: '',
  summary: '',
});

const VISIBILITY_OPTIONS = Object.freeze([
  Object.freeze({ value: 'internal', label: '内部备注（默认不进客户汇报）' }),
  Object.freeze({ value: 'client', label: '客户可见' }),
]);

const RECORD_STATUS_OPTIONS = Object.freeze([
  Object.freeze({ value: 'confirmed', label: '已确认' }),
  Object.freeze({ value: 'draft', label: '草稿' }),
]);

/** The task groups of the tasks tab, in display order. */
const TASK_GROUPS = Object.freeze([
  Object.freeze({ status: 'open', label: '未完成' }),
  Object.freeze({ status: 'candidate', label: '待确认候选' }),
  Object.freeze({ status: 'done', label: '已完成' }),
  Object.freeze({ status: 'cancelled', label: '已取消' }),
]);

// Class names come from these tables, never from data.
const DUE_TONE_CLASSES = Object.freeze({ danger: 'task-due danger', warning: 'task-due warning', muted: 'task-due muted' });
const MATERIAL_STATUS_TAGS = Object.freeze({ missing: 'tag tag-danger' });

/**
 * Parties whose phone numbers are shown in full. Kept for the life of the
 * page, across repaints and case switches; never emptied.
 */
const revealedPartyIds = new Set();

// ---------------------------------------------------------------------------
// Small helpers.

/** The loaded detail of the selected case, or null (also while another case's detail is still held). */
function detailOf(currentState) {
  const detail = currentState.caseDetail;
  return detail && detail.id === currentState.selectedCaseId ? detail : null;
}

const isActive = (item) => item?.status === 'active';
const isOpenOrCandidate = (task) => task.status === 'open' || task.status === 'candidate';
const orDash = (value) => (value === null || value === undefined || value === '' ? '—' : value);

function disabledUnless(enabled) {
  return enabled ? '' : html` disabled aria-disabled="true"`;
}

/**
 * A phone number as the party table shows it: "—" when empty, the whole
 * (trimmed) number when revealed, "****" for four characters or fewer, else
 * the first three characters, "****" and the last four.
 */
export function maskPhone(phone, revealed = false) {
  const number = String(phone ?? '').trim();
  if (number === '') return '—';
  if (revealed) return number;
  const characters = Array.from(number);
  if (characters.length <= 4) return '****';
  return `${characters.slice(0, 3).join('')}****${characters.slice(-4).join('')}`;
}

/**
 * The status tag of a case: "已归档" outlined for an archived case; else its
 * stage ("在办" when empty), in the warning tone for "开庭" and the brand
 * tone otherwise.
 */
export function caseStatusTag(item) {
  if (item?.status === 'archived') return html`<span class="tag tag-outline">已归档</span>`;
  const stage = item?.stage || '在办';
  return html`<span class="${stage === '开庭' ? 'tag tag-warning' : 'tag tag-brand'}">${stage}</span>`;
}

// ---------------------------------------------------------------------------
// The case list panel.

function caseDateLine(item) {
  if (item.status === 'archived') return html`<span class="zk-case-item-date">已归档</span>`;
  if (item.nextDueAt) {
    const due = relativeDue(item.nextDueAt);
    return html`<span class="${due.tone === 'danger' ? 'zk-case-item-date urgent' : 'zk-case-item-date'}">下一期限 ${due.text}</span>`;
  }
  return html`<span class="zk-case-item-date">${item.eventCount ?? 0} 条流水 · ${item.openTaskCount ?? 0} 项待办</span>`;
}

function caseListItem(item, selectedId) {
  const active = item.id === selectedId;
  return html`<button type="button" class="${active ? 'zk-case-item active' : 'zk-case-item'}" role="option" aria-selected="${
    active ? 'true' : 'false'
  }" data-action="case:select" data-case-id="${item.id}">
  <span class="zk-case-item-title">${item.title}</span>
  <span class="zk-case-item-meta"><span class="zk-case-item-cause">${item.cause || '未填案由'}</span>${caseStatusTag(item)}</span>
  <span class="zk-case-item-number mono">${item.caseNumber || '未填写案号'}</span>
  ${caseDateLine(item)}
</button>`;
}

/**
 * The case list panel: title and counts, filters, the list and its footer.
 * The list is windowed: only the items in view are drawn, and the selected
 * case is scrolled into view whenever the selection changes.
 */
export function renderCaseList(currentState) {
  const { cases, caseFilter, selectedCaseId } = currentState;
  const stageOptions = [{ value: '', label: '全部阶段' }, ...STAGE_OPTIONS.map((stage) => ({ value: stage, label: stage }))];
  const list = cases.length
    ? windowedList('case-list', cases, {
        className: 'zk-case-rows',
        role: 'listbox',
        label: '案件列表',
        row: (item) => caseListItem(item, selectedCaseId),
        reveal: selectedCaseId,
      })
    : html`<div class="zk-case-empty">${icon('briefcase')}<span>暂无案件</span><button type="button" class="link" data-action="case:new">新建第一件案卷</button></div>`;
  return html`<aside class="zk-case-list">
  <div class="zk-case-list-head">
    <div class="zk-case-list-title">案件 <small>${cases.length} 件${caseFilter.includeArchived ? '（含归档）' : ''}</small></div>
    <div class="zk-case-filter">
      <label class="search-input-wrap">${icon('search', 'icon icon-sm')}<input id="case-search" type="search" data-input-action="case:search" value="${caseFilter.query}" placeholder="搜索案件或案号" aria-label="搜索案件" autocomplete="off"></label>
      <select id="case-stage-filter" class="select" data-change-action="case:stage" aria-label="案件阶段">${optionList(stageOptions, caseFilter.stage)}</select>
    </div>
    <label class="zk-case-archive-toggle"><input id="case-archived-filter" type="checkbox" data-change-action="case:archived"${caseFilter.includeArchived ? html` checked` : ''}>含已归档</label>
  </div>
  <div class="zk-case-scroll" data-scroll-region="case-list">${list}</div>
  <div class="zk-list-footer"><span class="zk-list-time">更新于 <span data-paint-time></span></span><button type="button" class="link" data-action="case:new">${icon('plus')}新建</button></div>
</aside>`;
}

// ---------------------------------------------------------------------------
// Pieces shared by the tabs and the inspector.

function sectionHead(title, actions = '') {
  return html`<div class="section-heading-row"><h3>${title}</h3>${actions ? html`<div class="head-actions">${actions}</div>` : ''}</div>`;
}

function documentHead(title, line, actions) {
  return html`<header class="document-section-head">
  <div><h2>${title}</h2><p>${line}</p></div>
  <div class="head-actions">${actions}</div>
</header>`;
}

/** An empty text, then for an archived case the sentence on how to go on, else a link. */
function inlineEmpty(text, archived, archivedText, link) {
  return html`<p class="inline-empty">${text}${archived ? archivedText : link}</p>`;
}

function properties(rows, className = 'zk-properties') {
  return html`<dl class="${className}">${rows.map(
    ([label, value]) => html`<div class="zk-property"><dt>${label}</dt><dd>${orDash(value)}</dd></div>`,
  )}</dl>`;
}

function eventHeadline(event) {
  return `${labelOf(EVENT_TYPE_LABELS, event.eventType)} · ${event.title}`;
}

/**
 * The source text of an event ("手工记录 · 补记"), each label kept on one
 * line: a narrow column wraps the text between its labels, never inside one.
 */
function eventSource(event) {
  const [first, ...more] = eventSourceLabels(event);
  return html`<span class="source-label">${first}</span>${more.map((label) => html` <span class="source-label">· ${label}</span>`)}`;
}

/** The small line of a task: due time and kind, then assignee, basis and the AI mark when present. */
function taskMeta(task) {
  const parts = [`${formatDateTime(task.dueAt)} · ${labelOf(TASK_KIND_LABELS, task.kind)}`];
  if (task.assignee) parts.push(` · ${task.assignee}`);
  if (task.basis) parts.push(` · 依据：${task.basis}`);
  if (task.source === 'ai_candidate') parts.push(' · AI 候选');
  return parts.join('');
}

function taskToggle(task, idPrefix) {
  return html`<input type="checkbox" id="${idPrefix}${task.id}" data-action="task:toggle" data-task-id="${task.id}"${
    task.status === 'done' ? html` checked` : ''
  }${task.status === 'cancelled' ? html` disabled aria-disabled="true"` : ''}>`;
}

function taskActions(task) {
  return html`<div class="row-actions">${
    task.status === 'candidate' ? html`<button type="button" class="link" data-action="task:confirm" data-task-id="${task.id}">确认</button>` : ''
  }${
    task.status === 'open' ? html`<button type="button" class="link" data-action="task:cancel" data-task-id="${task.id}">取消</button>` : ''
  }<button type="button" class="link" data-action="task:edit" data-task-id="${task.id}">编辑</button></div>`;
}

/** One task row of the overview (without actions) or the tasks tab (with them). */
function taskRow(task, withActions) {
  const candidate = task.status === 'candidate';
  const classes = candidate ? 'zk-task candidate' : task.status === 'done' ? 'zk-task done' : 'zk-task';
  const due = taskDue(task);
  const label = html`<strong>${task.title}</strong><small>${taskMeta(task)}</small>`;
  return html`<div class="${classes}">
  ${candidate ? html`<span class="tag tag-warning">候选</span>` : taskToggle(task, 'task-')}
  ${candidate ? html`<div class="task-label">${label}</div>` : html`<label class="task-label" for="task-${task.id}">${label}</label>`}
  <span class="${labelOf(DUE_TONE_CLASSES, due.tone, 'task-due')}">${due.text}</span>
  ${withActions ? taskActions(task) : ''}
</div>`;
}

// ---------------------------------------------------------------------------
// Overview tab.

function partyRows(parties) {
  return parties.map((party) => {
    const revealed = revealedPartyIds.has(party.id);
    const hasPhone = String(party.phone ?? '').trim() !== '';
    return html`<tr>
  <td><strong>${party.name}</strong>${party.note ? html`<small>${party.note}</small>` : ''}</td>
  <td>${labelOf(PARTY_ROLE_LABELS, party.role)}</td>
  <td><span class="mono">${maskPhone(party.phone, revealed)}</span>${
    hasPhone ? html`<button type="button" class="link link-inline" data-action="party:reveal" data-party-id="${party.id}">${revealed ? '隐藏' : '显示'}</button>` : ''
  }</td>
  <td>${party.organization || '—'}</td>
  <td><div class="row-actions"><button type="button" class="link" data-action="party:edit" data-party-id="${party.id}">编辑</button><button type="button" class="link danger" data-action="party:delete" data-party-id="${party.id}">删除</button></div></td>
</tr>`;
  });
}

function partiesSection(detail) {
  const parties = detail.parties ?? [];
  const content = parties.length
    ? html`<table class="zk-timeline zk-party-table">
  <thead><tr><th>名称</th><th>角色</th><th>联系方式</th><th>单位</th><th><span class="sr-only">操作</span></th></tr></thead>
  <tbody>${partyRows(parties)}</tbody>
</table>`
    : html`<p class="inline-empty">尚未登记当事人或联系人。</p>`;
  return html`<section class="case-section">
  ${sectionHead('当事人与联系人', html`<button type="button" class="btn btn-secondary btn-sm" data-action="party:new">${icon('plus')}添加联系人</button>`)}
  ${content}
</section>`;
}

function recentEventsSection(events, archived) {
  const recent = events.slice(0, RECENT_EVENT_COUNT);
  const content = recent.length
    ? html`<table class="zk-timeline zk-recent-table">
  <thead><tr><th>时间</th><th>事项</th><th>来源</th></tr></thead>
  <tbody>${recent.map(
    (event) => html`<tr>
  <td class="mono">${formatDateTime(event.occurredAt)}</td>
  <td><strong>${eventHeadline(event)}</strong>${event.summary ? html`<small>${event.summary}</small>` : ''}</td>
  <td>${eventSource(event)}</td>
</tr>`,
  )}</tbody>
</table>`
    : inlineEmpty(
        '本期还没有办案流水。',
        archived,
        '案卷已归档，恢复后可继续记录。',
        html`<button type="button" class="link" data-action="case:quick-record">立即记一条</button>`,
      );
  return html`<section class="case-section">
  ${sectionHead('近期办案流水', html`<button type="button" class="link" data-action="doc:tab" data-tab="events">查看全部${icon('chevron')}</button>`)}
  ${content}
</section>`;
}

function openTasksSection(tasks) {
  const open = tasks.filter(isOpenOrCandidate).slice(0, OVERVIEW_TASK_COUNT);
  return html`<section class="case-section">
  ${sectionHead('未完成待办与期限', html`<button type="button" class="link" data-action="doc:tab" data-tab="tasks">查看全部</button>`)}
  ${open.length ? html`<div class="task-list">${open.map((task) => taskRow(task, false))}</div>` : html`<p class="inline-empty">暂无未完成事项。</p>`}
</section>`;
}

function recordItem(record) {
  return html`<div class="record-item" role="listitem">
  <div class="record-head"><strong>${record.title}</strong>${
    record.visibility === 'internal' ? html`<span class="tag tag-warning">内部备注</span>` : html`<span class="tag tag-brand">客户可见</span>`
  }<span class="record-version">v${record.version}</span><button type="button" class="link" data-action="record:edit" data-record-id="${record.id}">编辑</button></div>
  <div class="record-body">${record.body}</div>
</div>`;
}

function recordsSection(records, archived) {
  const content = records.length
    ? windowedList('case-records', records, { className: 'record-list', role: 'list', label: '律师工作记录', row: recordItem })
    : html`<p class="inline-empty">尚未添加工作记录。内部备注默认不会进入客户汇报。</p>`;
  return html`<section class="case-section">
  ${sectionHead('律师工作记录', html`<button type="button" class="btn btn-secondary btn-sm" data-action="record:new"${disabledUnless(!archived)}>${icon('plus')}新增记录</button>`)}
  ${content}
</section>`;
}

/**
 * The overview tab ("案卷概览"). The recent events and the open tasks are
 * regions of their own: a record or a task saved into the case changes them
 * alone, and the rest of the overview keeps its nodes.
 */
export function renderSummary(currentState) {
  const detail = detailOf(currentState);
  if (!detail) return '';
  const archived = !isActive(detail);
  const meta = [
    `${detail.clientName || '未填写委托人'} · ${detail.representation || '未填写在案身份'}`,
    META_SEPARATOR,
    detail.court || '未填写受理机构',
    META_SEPARATOR,
  ];
  return html`<article class="case-document">
  ${archived ? html`<div class="archived-banner">${icon('lock')}<span>本案卷已归档，只读展示；恢复后才能继续追加记录。</span></div>` : ''}
  <header class="zk-document-heading case-heading">
    <div class="zk-document-kicker">案卷 / ${detail.caseNumber || '未编号'}</div>
    <div class="case-heading-row">
      <h1 class="zk-document-title">${detail.title}</h1>
      <div class="case-heading-actions">
        <button type="button" class="btn btn-secondary" data-action="case:edit">${icon('edit')}编辑主档</button>
        ${
          archived
            ? html`<button type="button" class="btn btn-secondary" data-action="case:restore">${icon('refresh')}恢复案卷</button>`
            : html`<button type="button" class="btn btn-secondary" data-action="case:archive">${icon('lock')}归档案卷</button>`
        }
      </div>
    </div>
    <div class="zk-document-meta case-meta">${meta}${caseStatusTag(detail)}</div>
  </header>
  <section class="case-section">
    ${sectionHead('案件信息')}
    ${properties(
      [
        ['委托人', detail.clientName],
        ['对方当事人', detail.opponentName],
        ['案由', detail.cause],
        ['案件阶段', detail.stage],
        ['在案身份', detail.representation],
        ['承办律师', detail.lawyer],
        ['委托日期', detail.commissionedOn],
        ['标的额', formatMoney(detail.amountCents)],
      ],
      'zk-properties case-properties',
    )}
  </section>
  <section class="case-section">
    ${sectionHead('案情摘要')}
    ${detail.summary ? html`<p class="zk-case-summary">${detail.summary}</p>` : html`<p class="inline-empty">尚未填写案情摘要。</p>`}
  </section>
  ${partiesSection(detail)}
  ${region('case-recent-events', recentEventsSection(currentState.events, archived))}
  ${region('case-open-tasks', openTasksSection(currentState.caseTasks))}
  ${recordsSection(currentState.caseRecords, archived)}
</article>`;
}

// ---------------------------------------------------------------------------
// Events tab.

function eventMaterialChips(event) {
  const materials = event.materials ?? [];
  if (!materials.length) return '';
  return html`<div class="event-materials">${materials.map(
    (material) => html`<button type="button" class="material-chip" data-action="material:open" data-material-id="${material.id}" title="${material.originalName}">${icon('paperclip')}<span>${material.originalName}</span></button>`,
  )}</div>`;
}

function eventRow(event) {
  return html`<tr>
  <td><span class="mono">${formatDateTime(event.occurredAt)}</span><small>录入 ${formatDateTime(event.createdAt)}</small></td>
  <td><strong>${eventHeadline(event)}</strong>${event.summary ? html`<small>${event.summary}</small>` : ''}${eventMaterialChips(event)}</td>
  <td>${event.participants || '—'}</td>
  <td>${eventSource(event)}</td>
  <td><div class="row-actions"><button type="button" class="link" data-action="case:event-edit" data-event-id="${event.id}">编辑</button></div></td>
</tr>`;
}

function eventTable(events) {
  return html`<table class="zk-timeline zk-event-table">
  <thead><tr><th>发生时间</th><th>事项</th><th>参与人</th><th>来源</th><th><span class="sr-only">操作</span></th></tr></thead>
  ${windowedList('case-events', events, { tag: 'tbody', row: eventRow })}
</table>`;
}

/** The events tab ("办案流水"). */
export function renderEvents(currentState) {
  const detail = detailOf(currentState);
  if (!detail) return '';
  const archived = !isActive(detail);
  const events = currentState.events;
  const content = events.length
    ? eventTable(events)
    : inlineEmpty(
        '还没有办案流水。',
        archived,
        '案卷已归档，恢复后可继续记录。',
        html`<button type="button" class="link" data-action="case:quick-record">记录第一条</button>`,
      );
  return html`<section class="case-document case-document-flush">
  ${documentHead(
    '办案流水',
    '按实际发生时间倒序；补记与实时记录分别标注。',
    html`<button type="button" class="btn btn-primary" data-action="case:quick-record"${disabledUnless(!archived)}>${icon('plus')}快速记录</button>`,
  )}
  ${content}
</section>`;
}

// ---------------------------------------------------------------------------
// Materials tab.

function caseMaterialRow(material) {
  return html`<tr>
  <td><button type="button" class="zk-file-link" data-action="material:open" data-material-id="${material.id}">${icon('file')}<span><strong>${material.originalName}</strong><small>${labelOf(MATERIAL_SOURCE_LABELS, material.source)} · ${material.eventTitle || '未关联事件'}</small></span></button></td>
  <td>${material.category || '其他'}</td>
  <td class="mono">${formatSize(material.sizeBytes)}</td>
  <td class="mono">${formatDateTime(material.archivedAt)}</td>
  <td><span class="${labelOf(MATERIAL_STATUS_TAGS, material.status, 'tag tag-brand')}">${labelOf(MATERIAL_STATUS_LABELS, material.status)}</span></td>
  <td><div class="row-actions"><button type="button" class="link" data-action="material:reveal" data-material-id="${material.id}">定位</button>${
    material.status === 'missing' ? html`<button type="button" class="link" data-action="material:relocate" data-material-id="${material.id}">重新定位</button>` : ''
  }</div></td>
</tr>`;
}

/** The materials tab ("材料索引"). */
export function renderCaseMaterials(currentState) {
  const detail = detailOf(currentState);
  if (!detail) return '';
  const archived = !isActive(detail);
  const materials = currentState.caseMaterials;
  const content = materials.length
    ? html`<table class="zk-timeline zk-material-table">
  <thead><tr><th>材料名称</th><th>类别</th><th>大小</th><th>归档时间</th><th>状态</th><th><span class="sr-only">操作</span></th></tr></thead>
  ${windowedList('case-materials', materials, { tag: 'tbody', row: caseMaterialRow })}
</table>`
    : inlineEmpty(
        '案卷还没有材料。',
        archived,
        '案卷已归档，恢复后可继续归档。',
        html`<button type="button" class="link" data-action="material:archive">选择文件归入案卷</button>`,
      );
  return html`<section class="case-document case-document-flush">
  ${documentHead(
    '案卷材料',
    '原件保存在受控案卷目录，索引与案件、流水互链。',
    html`<button type="button" class="btn btn-secondary" data-action="material:check">${icon('refresh')}检查缺失</button>
<button type="button" class="btn btn-primary" data-action="material:archive"${disabledUnless(!archived)}>${icon('upload')}归入材料</button>`,
  )}
  ${content}
</section>`;
}

// ---------------------------------------------------------------------------
// Tasks tab.

/** The tasks tab ("待办期限"). */
export function renderCaseTasks(currentState) {
  const detail = detailOf(currentState);
  if (!detail) return '';
  const archived = !isActive(detail);
  const tasks = currentState.caseTasks;
  const groups = TASK_GROUPS.map(({ status, label }) => {
    const members = tasks.filter((task) => task.status === status);
    if (!members.length) return '';
    return html`<section class="task-group">
  <h3 class="task-group-title">${label}<span class="task-group-count">${members.length}</span></h3>
  ${members.map((task) => taskRow(task, true))}
</section>`;
  });
  const content = tasks.length
    ? groups
    : inlineEmpty(
        '暂无待办或期限。',
        archived,
        '案卷已归档，恢复后可继续新建。',
        html`<button type="button" class="link" data-action="task:new" data-case-id="${detail.id}">新建第一条</button>`,
      );
  return html`<section class="case-document case-document-flush">
  ${documentHead(
    '待办与期限',
    '人工创建的正式事项；AI 候选必须确认后才进入正式提醒。',
    html`<button type="button" class="btn btn-primary" data-action="task:new" data-case-id="${detail.id}"${disabledUnless(!archived)}>${icon('plus')}新建待办</button>`,
  )}
  ${content}
</section>`;
}

// ---------------------------------------------------------------------------
// Inspector.

function inspectorProperties(detail, tasks) {
  const deadlines = tasks.filter((task) => task.status === 'open').slice(0, INSPECTOR_DEADLINE_COUNT);
  const deadlineRows = deadlines.length
    ? deadlines.map((task) => {
        const due = relativeDue(task.dueAt);
        return html`<div class="zk-deadline">
  <div class="zk-deadline-title"><span>${task.title}</span><span class="${due.tone === 'danger' ? 'tag tag-danger' : 'tag tag-warning'}">${due.text}</span></div>
  <small class="muted-text">${formatDateTime(task.dueAt)}${task.assignee ? ` · ${task.assignee}` : ''}</small>
</div>`;
      })
    : html`<p class="muted-text">暂无期限。</p>`;
  return html`<section class="zk-inspector-group">
  <h3 class="zk-inspector-heading">案件信息<button type="button" class="icon-button" data-action="case:edit" aria-label="编辑案件" title="编辑案件">${icon('edit')}</button></h3>
  ${properties([
    ['案号', detail.caseNumber],
    ['案由', detail.cause],
    ['阶段', detail.stage],
    ['委托人', detail.clientName],
    ['身份', detail.representation],
    ['机构', detail.court],
    ['标的额', formatMoney(detail.amountCents)],
    ['流水', `${detail.eventCount ?? 0} 条`],
    ['材料', `${detail.materialCount ?? 0} 份`],
  ])}
</section>
<section class="zk-inspector-group">
  <h3 class="zk-inspector-heading">最近期限</h3>
  <div>${deadlineRows}</div>
</section>
<p class="zk-note">基础台账完全离线；AI 会谈整理尚未接入，不影响当前记录与导出。</p>`;
}

function inspectorTasks(tasks) {
  const open = tasks.filter(isOpenOrCandidate);
  const rows = open.length
    ? open.map((task) => {
        const label = html`<strong>${task.title}</strong><small>${formatDateTime(task.dueAt)} · ${labelOf(TASK_KIND_LABELS, task.kind)}</small>`;
        return task.status === 'candidate'
          ? html`<div class="zk-task candidate"><span class="tag tag-warning">候选</span><div class="task-label">${label}</div></div>`
          : html`<div class="zk-task">${taskToggle(task, 'inspector-task-')}<label class="task-label" for="inspector-task-${task.id}">${label}</label></div>`;
      })
    : html`<p class="muted-text">暂无未完成事项。</p>`;
  return html`<section class="zk-inspector-group">
  <h3 class="zk-inspector-heading">未完成事项</h3>
  <div>${rows}</div>
</section>`;
}

/** The case inspector ("案件面板"), the fourth column. */
export function renderInspector(currentState) {
  const detail = detailOf(currentState);
  if (!detail) {
    return html`<aside class="zk-inspector"><div class="zk-inspector-body"><p class="muted-text">未选择案卷。</p></div></aside>`;
  }
  const tab = currentState.inspectorTab === 'tasks' ? 'tasks' : 'properties';
  const tabButton = (id, label) =>
    html`<button type="button" role="tab" class="${tab === id ? 'zk-inspector-tab active' : 'zk-inspector-tab'}" aria-selected="${
      tab === id ? 'true' : 'false'
    }" data-action="ui:inspector-tab" data-tab="${id}">${label}</button>`;
  return html`<aside class="zk-inspector" aria-label="案件面板">
  <div class="zk-inspector-tabs" role="tablist">${tabButton('properties', '案件属性')}${tabButton('tasks', '期限与待办')}</div>
  <div class="zk-inspector-body" data-scroll-region="inspector:${tab}">${
    tab === 'tasks' ? inspectorTasks(currentState.caseTasks) : inspectorProperties(detail, currentState.caseTasks)
  }</div>
</aside>`;
}

// ---------------------------------------------------------------------------
// The master-data dialog.

function stageOptionsFor(stage) {
  const options = STAGE_OPTIONS.map((value) => ({ value, label: value }));
  if (stage && !STAGE_OPTIONS.includes(stage)) options.push({ value: stage, label: stage });
  return options;
}

function openCaseDialog(existing) {
  const values = existing ?? NEW_CASE_DEFAULTS;
  const editing = Boolean(existing);
  openFormDialog({
    title: editing ? '编辑案件主档' : '新建案件',
    subtitle: editing ? existing.title : '案卷身份信息，可在建案后继续补充',
    size: 'lg',
    formId: 'case-master-form',
    fields: [
      { name: 'title', label: '案件名称', value: values.title, placeholder: '例如：韩朔诉许砚秋民间借贷纠纷', required: true, full: true },
      { name: 'caseNumber', label: '案号', value: values.caseNumber, placeholder: '例如：（2026）京0105民初1234号' },
      { name: 'cause', label: '案由', value: values.cause, placeholder: '例如：民间借贷纠纷' },
      { name: 'stage', label: '案件阶段', type: 'select', options: stageOptionsFor(values.stage), value: values.stage },
      { name: 'representation', label: '在案身份', value: values.representation, placeholder: '例如：原告代理人' },
      { name: 'clientName', label: '委托人', value: values.clientName, placeholder: '自然人姓名或单位名称' },
      { name: 'opponentName', label: '对方当事人', value: values.opponentName },
      { name: 'court', label: '受理机构', value: values.court, placeholder: '法院或仲裁机构' },
      { name: 'lawyer', label: '承办律师', value: values.lawyer },
      {
        name: 'amount',
        label: '标的额（元）',
        type: 'number',
        value: centsToYuanInput(values.amountCents),
        placeholder: '非诉专项可留空',
        attrs: html` min="0" step="0.01"`,
      },
      { name: 'commissionedOn', label: '委托日期', type: 'date', value: values.commissionedOn },
      { name: 'summary', label: '案情摘要', type: 'textarea', value: values.summary, placeholder: '简要记录争议事实与当前目标', full: true },
    ],
    submitLabel: editing ? '保存修改' : '建立案卷',
    busyText: editing ? '保存中…' : '建立中…',
    submitOnEnter: true,
    read(dialog) {
      const typed = dialog.values();
      // A number field holding text it cannot read reports an empty value;
      // that is refused like any other unreadable amount, never saved as none.
      const amount = dialog.field('amount').validity.badInput ? { error: AMOUNT_ERROR } : yuanToCents(typed.amount);
      if (amount.error) dialog.stop(amount.error);
      return {
        title: typed.title,
        caseNumber: typed.caseNumber,
        cause: typed.cause,
        stage: typed.stage,
        representation: typed.representation,
        clientName: typed.clientName,
        opponentName: typed.opponentName,
        court: typed.court,
        lawyer: typed.lawyer,
        amountCents: amount.cents,
        commissionedOn: typed.commissionedOn,
        summary: typed.summary,
      };
    },
    write: (input) => (editing ? api.caseUpdate(existing.id, input) : api.caseCreate(input)),
    async after(saved) {
      await loadCases();
      await selectCase(saved.id);
      markSaved();
      toast(editing ? '案件主档已保存' : '案卷已建立');
      notify();
    },
  });
}

// ---------------------------------------------------------------------------
// Archiving and restoring.

async function archiveCase() {
  const current = currentCase();
  if (!current) return;
  const confirmed = await confirmAction({
    title: '归档案卷',
    message: `归档「${current.title}」后不能再追加流水与材料，历史记录仍可查看和导出。`,
    confirmLabel: '归档',
    danger: true,
  });
  if (!confirmed) return;
  await api.caseArchive(current.id);
  await loadCases();
  await loadCaseData();
  toast('案卷已归档');
  notify();
}

async function restoreCase() {
  const current = currentCase();
  if (!current) return;
  await api.caseRestore(current.id);
  await loadCases();
  await loadCaseData();
  toast('案卷已恢复，可继续记录');
  notify();
}

// ---------------------------------------------------------------------------
// Parties.

function findParty(partyId) {
  return (detailOf(state)?.parties ?? []).find((party) => party.id === partyId) ?? null;
}

const PARTY_ROLE_OPTIONS = Object.freeze(
  Object.entries(PARTY_ROLE_LABELS).map(([value, label]) => Object.freeze({ value, label })),
);

function openPartyDialog(current, party) {
  const editing = Boolean(party);
  openFormDialog({
    title: editing ? '编辑联系人' : '添加联系人',
    subtitle: current.title,
    formId: 'case-party-form',
    fields: [
      { name: 'name', label: '姓名/名称', value: party?.name, required: true },
      { name: 'role', label: '角色', type: 'select', options: PARTY_ROLE_OPTIONS, value: party?.role ?? PARTY_ROLE_OPTIONS[0].value },
      { name: 'phone', label: '联系方式', value: party?.phone },
      { name: 'organization', label: '单位/机构', value: party?.organization },
      { name: 'note', label: '备注', value: party?.note, full: true },
    ],
    submitLabel: editing ? '保存' : '添加',
    read(dialog) {
      const typed = dialog.values();
      return {
        name: typed.name,
        role: typed.role,
        phone: typed.phone,
        organization: typed.organization,
        note: typed.note,
        ...(editing ? { id: party.id } : {}),
        caseId: current.id,
      };
    },
    write: (input) => api.partySave(input),
    async after() {
      await refreshCaseWorkspace();
      toast(editing ? '联系人已保存' : '联系人已添加');
    },
  });
}

async function deleteParty(element) {
  const party = findParty(element.dataset.partyId);
  if (!party) return;
  const confirmed = await confirmAction({
    title: '删除联系人',
    message: `确定删除「${party.name}」？历史流水不受影响。`,
    confirmLabel: '删除',
    danger: true,
  });
  if (!confirmed) return;
  await api.partyDelete(party.id);
  await refreshCaseWorkspace();
  toast('联系人已删除');
}

// ---------------------------------------------------------------------------
// Work records.

function openRecordDialog(current, record) {
  const editing = Boolean(record);
  openFormDialog({
    title: editing ? '编辑工作记录' : '新增工作记录',
    subtitle: current.title,
    formId: 'case-record-form',
    fields: [
      { name: 'title', label: '标题', value: record?.title, required: true, full: true },
      { name: 'visibility', label: '可见范围', type: 'select', options: VISIBILITY_OPTIONS, value: record?.visibility === 'client' ? 'client' : 'internal' },
      { name: 'status', label: '记录状态', type: 'select', options: RECORD_STATUS_OPTIONS, value: record?.status === 'draft' ? 'draft' : 'confirmed' },
      {
        name: 'body',
        label: '正文',
        type: 'textarea',
        rows: 6,
        value: record?.body,
        placeholder: '记录办案判断、内部备忘或可以向客户说明的进展',
        full: true,
      },
    ],
    submitLabel: '保存',
    read(dialog) {
      const typed = dialog.values();
      return {
        ...(editing ? { id: record.id } : {}),
        caseId: current.id,
        title: typed.title,
        body: typed.body,
        visibility: typed.visibility,
        status: typed.status,
      };
    },
    write: (input) => api.workRecordSave(input),
    async after() {
      await loadCaseData();
      markSaved();
      notify();
      toast('工作记录已保存');
    },
  });
}

// ---------------------------------------------------------------------------
// The quick record.

/** The case the quick record would write into, or null after telling the user why not. */
function writableCase() {
  const current = currentCase();
  if (!current) {
    toast(NO_CASE_MESSAGE, 'error');
    return null;
  }
  if (!isActive(current)) {
    toast(ARCHIVED_RECORDING_MESSAGE, 'error');
    return null;
  }
  return current;
}

function attachmentChips(paths) {
  return paths.map(
    (path, index) => html`<span class="attachment-chip" title="${path}">${icon('paperclip')}<span class="attachment-name">${fileNameOf(path)}</span><button type="button" class="icon-button" data-remove-attachment="${index}" aria-label="移除附件">${icon('close')}</button></span>`,
  );
}

const ATTACHMENT_FIELD = html`<div class="form-group full">
  <div class="attachment-field-head"><span class="form-label">附件</span><button type="button" class="link" data-pick-files>${icon('paperclip')}选择文件</button></div>
  <div class="attachment-preview" data-attachments></div>
</div>`;

/** The backfill hint under the time field: shown when the time lies more than 15 minutes back. */
function showBackfillHint(dialog) {
  const occurredAt = fromLocalInput(dialog.field('occurredAt').value);
  const backfilled = occurredAt !== '' && Date.now() - Date.parse(occurredAt) > BACKFILL_GAP_MS;
  const hint = dialog.form.querySelector('[data-backfill-hint]');
  hint.textContent = backfilled ? BACKFILL_HINT : '';
  hint.classList.toggle('warning', backfilled);
}

/** "选择文件" and the chips' remove buttons of a new quick record; `paths` is the dialog's list. */
function wireAttachments(dialog, paths) {
  const chips = dialog.form.querySelector('[data-attachments]');
  const show = () => setHtml(chips, html`${attachmentChips(paths)}`);
  dialog.form.querySelector('[data-pick-files]').addEventListener('click', async () => {
    try {
      const picked = await pickFiles({ multiple: true });
      for (const path of picked) if (!paths.includes(path)) paths.push(path);
      show();
    } catch (error) {
      toast(errorText(error), 'error');
    }
  });
  chips.addEventListener('click', (clicked) => {
    const remove = clicked.target instanceof Element ? clicked.target.closest('[data-remove-attachment]') : null;
    if (!remove) return;
    paths.splice(Number(remove.dataset.removeAttachment), 1);
    show();
  });
  return show;
}

/** A new event's save, with its picked files archived behind it; a failed archive leaves a warning. */
async function createEventWithFiles(input, paths) {
  const saved = await api.eventCreate(input);
  let warning = '';
  if (paths.length) {
    try {
      await api.materialArchive({ caseId: input.caseId, eventId: saved.id, ...QUICK_RECORD_ATTACHMENTS, paths });
    } catch (error) {
      // The event stays saved; only its attachments are missing.
      warning = `记录已保存，但附件归档失败：${errorText(error)}`;
    }
  }
  return { saved, warning, archived: paths.length };
}

function openQuickRecord(current, event) {
  const editing = Boolean(event);
  const initialTime = toDateTimeInput(editing ? event.occurredAt : new Date());
  /** The picked attachment paths of a new record, in picking order, each once. */
  const paths = [];
  let showAttachments = () => {};
  openFormDialog({
    title: editing ? '编辑办案记录' : '快速记录',
    subtitle: current.title,
    size: 'lg',
    formId: 'case-quick-record-form',
    formClass: 'quick-record-form',
    fields: [
      { name: 'eventType', label: '事项类型', type: 'select', options: EVENT_TYPE_OPTIONS, value: editing ? event.eventType : EVENT_TYPE_OPTIONS[0].value },
      {
        name: 'occurredAt',
        label: '实际发生时间',
        type: 'datetime',
        value: initialTime,
        attrs: html` required`,
        extra: html`<span class="form-hint" data-backfill-hint></span>`,
      },
      { name: 'title', label: '一句话记录', value: event?.title, placeholder: '例如：与委托人确认开庭材料', required: true, full: true },
      { name: 'summary', label: '补充说明', type: 'textarea', value: event?.summary, placeholder: '可选：沟通要点、下一步、需补材料', full: true },
      { name: 'participants', label: '参与人', value: event?.participants, placeholder: '例如：苏言川、韩朔', full: true },
      editing ? html`<p class="form-hint full">${EDIT_ATTACHMENT_HINT}</p>` : ATTACHMENT_FIELD,
      html`<p class="form-hint full quick-record-continued" data-continue-note hidden>${CONTINUE_NOTE}</p>`,
    ],
    submitLabel: editing ? '保存修改' : '保存到办案流水',
    closeLabel: '关闭',
    extraButtons: editing ? '' : html`<button type="button" class="btn btn-secondary" data-save-continue>保存并继续记</button>`,
    submitOnEnter: true,
    local: () => paths,
    mount(dialog) {
      const timeInput = dialog.field('occurredAt');
      timeInput.addEventListener('input', () => showBackfillHint(dialog));
      timeInput.addEventListener('change', () => showBackfillHint(dialog));
      showBackfillHint(dialog);
      if (!editing) showAttachments = wireAttachments(dialog, paths);
    },
    read(dialog) {
      const typed = dialog.values();
      // An unchanged time field keeps the stored instant: the field shows
      // minutes only, and re-sending them would move the event's time.
      const occurredAt = editing && typed.occurredAt === initialTime ? event.occurredAt : fromLocalInput(typed.occurredAt);
      if (!occurredAt) dialog.stop(TIME_FORMAT_ERROR);
      return {
        caseId: current.id,
        eventType: typed.eventType,
        title: typed.title,
        summary: typed.summary,
        occurredAt,
        participants: typed.participants,
        source: 'manual',
      };
    },
    write: (input) => (editing ? api.eventUpdate(event.id, input) : createEventWithFiles(input, [...paths])),
    async after(reply, dialog, { keepOpen }) {
      if (editing) {
        await refreshCaseWorkspace();
        toast('办案记录已更新');
        return;
      }
      try {
        await refreshCaseWorkspace();
      } catch (error) {
        reportFailure(error, dialog.action);
      }
      if (reply.warning) toast(reply.warning, 'error');
      else if (reply.archived) toast(`已保存流水并归档 ${reply.archived} 份材料`);
      else toast('已保存到当前案卷的办案流水');
      if (!keepOpen || !dialog.open) return;

      dialog.field('title').value = '';
      dialog.field('summary').value = '';
      paths.length = 0;
      showAttachments();
      dialog.field('occurredAt').value = toDateTimeInput(new Date());
      showBackfillHint(dialog);
      dialog.form.querySelector('[data-continue-note]').hidden = false;
      dialog.field('title').focus();
    },
  });
}

// ---------------------------------------------------------------------------
// Actions.

export const actions = Object.freeze({
  'case:new': () => openCaseDialog(null),
  'case:edit': () => {
    const current = currentCase();
    if (current) openCaseDialog(current);
  },
  'case:archive': () => archiveCase(),
  'case:restore': () => restoreCase(),
  'case:quick-record': () => {
    const current = writableCase();
    if (current) openQuickRecord(current, null);
  },
  'case:event-edit': (element) => {
    const event = state.events.find((item) => item.id === element.dataset.eventId);
    if (!event) return;
    const current = writableCase();
    if (current) openQuickRecord(current, event);
  },
  'party:new': () => {
    const current = currentCase();
    if (current) openPartyDialog(current, null);
  },
  'party:edit': (element) => {
    const current = currentCase();
    const party = findParty(element.dataset.partyId);
    if (current && party) openPartyDialog(current, party);
  },
  'party:delete': (element) => deleteParty(element),
  'party:reveal': (element) => {
    const id = element.dataset.partyId;
    if (revealedPartyIds.has(id)) revealedPartyIds.delete(id);
    else revealedPartyIds.add(id);
    notify();
  },
  'record:new': () => {
    const current = currentCase();
    if (current) openRecordDialog(current, null);
  },
  'record:edit': (element) => {
    const current = currentCase();
    const record = state.caseRecords.find((item) => item.id === element.dataset.recordId);
    if (current && record) openRecordDialog(current, record);
  },
});
