// The material library ("材料归档"): one table of every archived material of
// the workspace with a text search, a category and a case filter; the dialog
// that archives picked files into a case; the workspace-wide check for
// missing originals; relocation of a missing original; opening an archived
// copy and revealing it in the file manager.
//
// The `material:*` actions are shared with the case ledger, whose materials
// and events tabs and command bar raise them too, so a material is looked up
// in the library's list first and then in the selected case's list.
//
// Writing happens at three points only: confirming the archive dialog, the
// missing-file check and a relocation. A status is never changed here: what
// the table shows is what the backend answers when the lists are read again.

import { api, pickFile, pickFiles } from '../api.js';
import { html, icon, option, setHtml } from '../dom.js';
import { formatDateTime, formatSize, fromLocalInput, toDateTimeInput } from '../format.js';
import { caseFilterSelect, caseOptions, region } from '../regions.js';
import {
  EVENT_TYPE_LABELS,
  MATERIAL_CATEGORIES,
  MATERIAL_SOURCE_LABELS,
  MATERIAL_STATUS_LABELS,
  labelOf,
} from '../vocabulary.js';
import { windowedList } from '../windowed-lists.js';
import { errorText, formField, openFormDialog, toast, withButtonBusy } from '../dialogs.js';
import {
  checkMaterials,
  loadCaseData,
  loadMaterials,
  markSaved,
  notify,
  refreshCaseWorkspace,
  showFailure,
  state,
} from '../store.js';

/** How the archive dialog links the new materials to a case event. */
export const RELATION_OPTIONS = Object.freeze([
  Object.freeze({ value: 'none', label: '不关联事件' }),
  Object.freeze({ value: 'existing', label: '关联既有事件' }),
  Object.freeze({ value: 'new', label: '新建材料收发事件' }),
]);

const RELATION_NOTES = Object.freeze({
  none: '',
  existing: '，并关联既有事件',
  new: '，并新建材料收发事件',
});

const STATUS_TAG_CLASSES = Object.freeze({ missing: 'tag tag-danger' });
const DEFAULT_STATUS_TAG = 'tag tag-brand';

const NO_CASES_TIP = '请先建立案卷';

// ---------------------------------------------------------------------------
// Small helpers.

/** The title of a case the page knows of: the loaded detail, else the list item. */
function knownCaseTitle(caseId) {
  if (!caseId) return '';
  if (state.caseDetail && state.caseDetail.id === caseId) return state.caseDetail.title;
  return state.cases.find((item) => item.id === caseId)?.title ?? '';
}

/** The material with `materialId`, from the library first, then from the selected case. */
function findMaterial(materialId) {
  if (!materialId) return null;
  return (
    state.materials.find((item) => item.id === materialId) ??
    state.caseMaterials.find((item) => item.id === materialId) ??
    null
  );
}

/**
 * The text of a failed step: "{prefix}：{message}", or the message as it
 * stands when it already begins with that prefix (the backend's relocation
 * refusals do), so that the prefix is given once.
 */
export function prefixedMessage(prefix, error) {
  const message = errorText(error);
  return message.startsWith(`${prefix}：`) ? message : `${prefix}：${message}`;
}

/**
 * A failed step of `action` outside a dialog: status bar in the error tone
 * (until `action` succeeds), an error toast, a repaint.
 */
function reportActionError(action, prefix, error) {
  const text = prefixedMessage(prefix, error);
  showFailure(action, text);
  toast(text, 'error');
  notify();
}

/**
 * Reads again what a material write changes: the library with its filters,
 * then the case list, the selected case's data and the workspace summary
 * (whose counts the rail, the case list and the inspector show); stamps the
 * saved time and repaints.
 */
async function refreshMaterialSurfaces() {
  await loadMaterials();
  await refreshCaseWorkspace();
}

// ---------------------------------------------------------------------------
// Command bar and module body.

/** The module's commands in the command bar. */
export function toolbar(currentState = state) {
  const noCases = currentState.cases.length === 0;
  const archive = noCases
    ? html`<button type="button" class="zk-command primary" data-action="material:archive" disabled aria-disabled="true" title="${NO_CASES_TIP}">${icon('upload')}<span>归入材料</span></button>`
    : html`<button type="button" class="zk-command primary" data-action="material:archive">${icon('upload')}<span>归入材料</span></button>`;
  return html`${archive}
<button type="button" class="zk-command" data-action="material:check">${icon('refresh')}<span>检查缺失</span></button>
<button type="button" class="zk-command" data-action="app:open-attachments">${icon('folder')}<span>打开附件目录</span></button>`;
}

function filtersSet(filter) {
  return String(filter.query ?? '').trim() !== '' || Boolean(filter.category) || Boolean(filter.caseId);
}

function categorySelect(filter) {
  return html`<select id="material-category-filter" class="select materials-category" data-change-action="material:category" aria-label="材料类别">
  ${option('', '全部类别', !filter.category)}
  ${MATERIAL_CATEGORIES.map((category) => option(category, category, category === filter.category))}
</select>`;
}

/** The case filter of the library (see `caseFilterSelect`). */
const CASE_FILTER = {
  id: 'material-case-filter',
  className: 'materials-case',
  action: 'material:case',
  label: '归属案卷',
  allLabel: '全部案卷',
  titleOf: knownCaseTitle,
};

function caseFilter(currentState) {
  return { cases: currentState.cases, caseId: currentState.materialFilter.caseId };
}

function countText(materials) {
  const missing = materials.filter((item) => item.status === 'missing').length;
  const base = `${materials.length} 份材料`;
  return missing > 0 ? `${base} · ${missing} 份原件缺失` : base;
}

function sourceText(source) {
  if (source === null || source === undefined || source === '') return '—';
  return labelOf(MATERIAL_SOURCE_LABELS, source, source);
}

function statusTag(status) {
  const label = status ? labelOf(MATERIAL_STATUS_LABELS, status, status) : '未知';
  return html`<span class="${labelOf(STATUS_TAG_CLASSES, status, DEFAULT_STATUS_TAG)}">${label}</span>`;
}

function materialRow(item) {
  const missing = item.status === 'missing';
  const action = missing
    ? html`<button type="button" class="link" data-action="material:relocate" data-material-id="${item.id}">重新定位</button>`
    : html`<button type="button" class="link" data-action="material:reveal" data-material-id="${item.id}">定位</button>`;
  return html`<tr${missing ? html` class="is-missing"` : ''}>
  <td><button type="button" class="zk-file-link material-file" title="打开原件" data-action="material:open" data-material-id="${item.id}">${icon('file')}<span class="material-file-text"><strong title="${item.originalName}">${item.originalName}</strong>${
    item.note ? html`<small class="material-note" title="${item.note}">${item.note}</small>` : ''
  }</span></button></td>
  <td><strong class="material-case">${item.caseTitle || '未关联案卷'}</strong><small>${item.eventTitle ? `事件：${item.eventTitle}` : '未关联事件'}</small></td>
  <td>${item.category || '其他'}</td>
  <td>${sourceText(item.source)}</td>
  <td><span class="mono">${formatSize(item.sizeBytes)}</span></td>
  <td class="material-time">${formatDateTime(item.archivedAt)}</td>
  <td>${statusTag(item.status)}</td>
  <td class="material-actions">${action}</td>
</tr>`;
}

function materialTable(materials) {
  return html`<table class="zk-data-table materials-table">
  <caption class="sr-only">材料库</caption>
  <thead><tr><th>材料名称</th><th>关联案件与事件</th><th>类别</th><th>来源</th><th>大小</th><th>归档时间</th><th>状态</th><th>操作</th></tr></thead>
  ${windowedList('material-library', materials, { tag: 'tbody', row: materialRow })}
</table>`;
}

function emptyLibrary(filter) {
  if (filtersSet(filter)) {
    return html`<div class="empty-state">
  <div class="empty-state-icon">${icon('search')}</div>
  <h3>没有匹配的材料</h3>
  <p>调整搜索词、类别或案卷筛选后再试。</p>
  <button type="button" class="btn btn-secondary" data-action="material:reset-filter">清空筛选</button>
</div>`;
  }
  return html`<div class="empty-state">
  <div class="empty-state-icon">${icon('folder')}</div>
  <h3>材料库为空</h3>
  <p>选择本地文件归入案卷后，原件复制到受控目录，索引与案卷、事件互链。</p>
  <button type="button" class="btn btn-primary" data-action="material:archive">${icon('upload')}选择文件归入</button>
</div>`;
}

/**
 * The module body: the filter bar and the table (or an empty state). Its
 * parts are regions of their own, so that a search or a filter leaves the
 * select of every case where it is.
 */
export function render(currentState = state) {
  const filter = currentState.materialFilter;
  const materials = currentState.materials;
  return html`<section class="module-view materials-view">
  <div class="zk-module-toolbar materials-toolbar">
    ${region('material-search', html`<label class="search-input-wrap materials-search">${icon('search')}<input id="material-search" type="search" data-input-action="material:search" value="${filter.query}" placeholder="搜索材料、说明或案件" aria-label="搜索材料"></label>`)}
    ${region('material-category-filter', categorySelect(filter))}
    ${region('material-case-filter', caseFilterSelect(CASE_FILTER, caseFilter(currentState), () => caseFilter(state)))}
    ${region('material-count', html`<span class="materials-count">${countText(materials)}</span>`)}
  </div>
  <div class="zk-data-scroll materials-scroll" data-scroll-region="materials-library">${region(
    'material-library',
    materials.length > 0 ? materialTable(materials) : emptyLibrary(filter),
  )}</div>
</section>`;
}

/** Reads the library again with the current filters; does not repaint. */
export function reload() {
  return loadMaterials();
}

// ---------------------------------------------------------------------------
// The archive dialog.

function archiveCaseOptions() {
  const selectedId = state.selectedCaseId ?? '';
  const listed = state.cases.some((item) => item.id === selectedId);
  let extra = '';
  if (selectedId && !listed) {
    const detail = state.caseDetail && state.caseDetail.id === selectedId ? state.caseDetail : null;
    const label = detail ? `${detail.title}${detail.status === 'archived' ? '（已归档）' : ''}` : '当前案卷';
    extra = option(selectedId, label, true);
  }
  return html`${option('', '请选择案卷', !selectedId)}${extra}${caseOptions(state.cases, selectedId, { markArchived: true })}`;
}

function fileType(item) {
  if (item.extension) return String(item.extension).toUpperCase();
  return item.kind === 'image' ? '图片' : '文件';
}

function fileChip(item, index) {
  const name = item.name || '';
  const shown = name || '未命名文件';
  return html`<span class="attachment-chip archive-file-chip">${icon('file')}<span class="archive-file-text"><strong title="${shown}">${shown}</strong><small>${formatSize(item.sizeBytes)} · ${fileType(item)}</small></span><button type="button" class="icon-button" aria-label="${name ? `移除${name}` : '移除文件'}" data-remove-file="${index}">${icon('close')}</button></span>`;
}

function fileChips(items) {
  if (items.length === 0) return html`<span class="muted-text archive-files-empty">尚未选择文件</span>`;
  return html`${items.map(fileChip)}`;
}

const RELATION_FIELD = html`<fieldset class="form-group full archive-relation"><legend class="form-label">关联事件</legend><div class="archive-relation-options">${RELATION_OPTIONS.map(
  ({ value, label }) =>
    html`<label class="archive-relation-option"><input type="radio" name="relation" value="${value}"${value === 'none' ? html` checked` : ''}>${label}</label>`,
)}</div></fieldset>`;

const FILES_FIELD = html`<div class="form-group full">
    <span class="form-label required">待归档文件</span>
    <div class="archive-files">
      <button type="button" class="link archive-pick" data-archive-pick>${icon('paperclip')}选择文件</button>
      <div class="archive-file-list" data-archive-files>${fileChips([])}</div>
    </div>
  </div>`;

function eventOptionLabel(event) {
  const type = labelOf(EVENT_TYPE_LABELS, event.eventType, event.eventType);
  return `${formatDateTime(event.occurredAt)} · ${type} · ${event.title}`;
}

const relationOf = (dialog) => dialog.form.querySelector('input[name="relation"]:checked')?.value ?? 'none';

/** Fills the event select with the chosen case's events; only the answer for the case chosen last counts. */
function showCaseEvents(dialog) {
  const caseId = dialog.field('caseId').value;
  if (!caseId) {
    dialog.settle('eventId', [['', '请先选择案卷']]);
    return;
  }
  dialog.answer('eventId', () => api.eventList({ caseId }), {
    fill: (events) =>
      dialog.fill(
        'eventId',
        events.length > 0
          ? [['', '请选择事件'], ...events.map((event) => [event.id, eventOptionLabel(event)])]
          : [['', '该案卷暂无办案事件，可改为新建材料收发事件']],
      ),
    fail: (error) => {
      dialog.fill('eventId', [['', '读取事件失败，请重试']]);
      dialog.error(prefixedMessage('读取该案卷事件失败', error));
    },
  });
}

/** "选择文件" (picker, then preview) and the chips' remove buttons; `items` is the dialog's list. */
function wireFilePicker(dialog, items) {
  const fileList = dialog.form.querySelector('[data-archive-files]');
  const pickButton = dialog.form.querySelector('[data-archive-pick]');
  const drawFiles = () => setHtml(fileList, fileChips(items));
  pickButton.addEventListener('click', async () => {
    try {
      await withButtonBusy(
        pickButton,
        async () => {
          const paths = await pickFiles({ multiple: true });
          if (paths.length === 0) return;
          const preview = await api.materialPreview(paths);
          for (const item of Array.isArray(preview) ? preview : []) {
            if (!items.some((listed) => listed.path === item.path)) items.push(item);
          }
          drawFiles();
          dialog.error('');
        },
        '读取中…',
      );
    } catch (error) {
      dialog.error(prefixedMessage('读取文件失败', error));
    }
  });
  fileList.addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('[data-remove-file]') : null;
    if (!button) return;
    items.splice(Number(button.dataset.removeFile), 1);
    drawFiles();
  });
}

/**
 * Opens "归入材料". Picking and previewing write nothing; confirming sends
 * one `material_archive`; cancelling, closing or Escape writes nothing.
 */
function openArchiveDialog() {
  /** The previewed files, in picking order, at most one per path text. */
  const items = [];
  openFormDialog({
    title: '归入材料',
    size: 'lg',
    formClass: 'materials-archive-form',
    fields: [
      FILES_FIELD,
      { name: 'caseId', label: '归属案卷', type: 'select', required: true, options: archiveCaseOptions() },
      { name: 'category', label: '材料类别', type: 'select', options: MATERIAL_CATEGORIES.map((category) => ({ value: category, label: category })), value: MATERIAL_CATEGORIES[0] },
      { name: 'source', label: '来源', type: 'select', options: Object.entries(MATERIAL_SOURCE_LABELS).map(([value, label]) => ({ value, label })), value: 'file' },
      { name: 'note', label: '说明', placeholder: '例如：委托人微信提交' },
      RELATION_FIELD,
      { name: 'eventId', label: '关联既有事件', type: 'select', options: [{ value: '', label: '请选择事件' }], full: true, groupAttrs: html` data-relation-panel="existing" hidden` },
      html`<div class="full archive-new-event" data-relation-panel="new" hidden>
    ${formField({ name: 'eventTitle', label: '事件标题', required: true, placeholder: '例如：收到委托人提交的借条原件' })}
    ${formField({ name: 'eventOccurredAt', label: '发生时间', type: 'datetime', value: toDateTimeInput(new Date()) })}
    ${formField({ name: 'eventParticipants', label: '参与人', placeholder: '例如：苏言川、韩朔', full: true })}
  </div>`,
    ],
    submitLabel: '归入案卷',
    busyText: '归档中…',
    local: () => items.map((item) => item.path),
    mount(dialog) {
      wireFilePicker(dialog, items);
      for (const radio of dialog.form.querySelectorAll('input[name="relation"]')) {
        radio.addEventListener('change', () => {
          const mode = relationOf(dialog);
          for (const panel of dialog.form.querySelectorAll('[data-relation-panel]')) {
            panel.hidden = panel.dataset.relationPanel !== mode;
          }
          if (mode === 'existing') showCaseEvents(dialog);
        });
      }
      dialog.field('caseId').addEventListener('change', () => {
        if (relationOf(dialog) === 'existing') showCaseEvents(dialog);
        else dialog.settle('eventId', [['', '该案卷暂无办案事件']]);
      });
    },
    read(dialog) {
      if (items.length === 0) dialog.stop('请先选择要归档的文件');
      const caseId = dialog.field('caseId').value;
      if (!caseId) dialog.stop('请选择材料归属的案卷');
      const note = dialog.field('note').value;
      const input = {
        caseId,
        category: dialog.field('category').value || '其他',
        source: dialog.field('source').value || 'file',
        note,
        paths: items.map((item) => item.path),
      };
      const mode = relationOf(dialog);
      if (mode === 'existing') {
        const eventId = dialog.field('eventId').value;
        if (!eventId) dialog.stop('请选择要关联的既有事件，或改为不关联事件');
        input.eventId = eventId;
      } else if (mode === 'new') {
        const title = dialog.field('eventTitle').value.trim();
        if (!title) dialog.stop('请填写材料收发事件的标题');
        const occurredAt = fromLocalInput(dialog.field('eventOccurredAt').value);
        if (!occurredAt) dialog.stop('材料收发事件的发生时间格式不正确');
        input.newEvent = { title, summary: note, occurredAt, participants: dialog.field('eventParticipants').value };
      }
      return input;
    },
    write: (input) => api.materialArchive(input),
    async after(reply, dialog, { input }) {
      const caseTitle = state.cases.find((item) => item.id === input.caseId)?.title ?? '所选案卷';
      const mode = input.eventId ? 'existing' : input.newEvent ? 'new' : 'none';
      try {
        await refreshMaterialSurfaces();
      } catch (error) {
        reportActionError(dialog.action, '材料已归入，但界面刷新失败', error);
        return;
      }
      const count = Array.isArray(reply) && reply.length > 0 ? reply.length : input.paths.length;
      toast(`已归入 ${count} 份材料到「${caseTitle}」${RELATION_NOTES[mode]}`);
    },
  });
}

// ---------------------------------------------------------------------------
// Actions.

async function openMaterial(element) {
  const material = findMaterial(element.dataset.materialId);
  if (!material) return;
  try {
    await api.materialOpen(material.id);
  } catch (error) {
    reportActionError('material:open', '打开原件失败', error);
    await rereadAfterFailedAccess();
    return;
  }
  toast(`已打开原件：${material.originalName}`);
}

async function revealMaterial(element) {
  const material = findMaterial(element.dataset.materialId);
  if (!material) return;
  try {
    await api.materialReveal(material.id);
  } catch (error) {
    reportActionError('material:reveal', '定位原件失败', error);
    await rereadAfterFailedAccess();
    return;
  }
  toast('已在系统文件管理器中定位原件');
}

/**
 * A refused open or reveal of a vanished copy has marked the material
 * missing in the backend; the lists are read again so that its row shows
 * the status and offers "重新定位". The failure is already reported, so a
 * failing re-read keeps the lists as they were.
 */
async function rereadAfterFailedAccess() {
  try {
    await loadMaterials();
    if (state.selectedCaseId) await loadCaseData();
  } catch {
    return;
  }
  notify();
}

async function relocateMaterial(element) {
  const material = findMaterial(element.dataset.materialId);
  if (!material) return;
  let path;
  try {
    path = await pickFile();
  } catch (error) {
    reportActionError('material:relocate', '选择文件失败', error);
    return;
  }
  if (!path) return;
  try {
    await api.materialRelocate(material.id, path);
  } catch (error) {
    reportActionError('material:relocate', '重新定位失败', error);
    return;
  }
  await refreshMaterialSurfaces();
  toast(`已重新定位原件：${material.originalName}`);
}

async function checkMissing() {
  const count = await checkMaterials();
  if (state.selectedCaseId) await loadCaseData();
  markSaved();
  notify();
  if (count > 0) toast(`检查完成：发现 ${count} 份材料原件缺失，可逐条重新定位`, 'error');
  else toast('检查完成：未发现材料缺失');
}

export const actions = Object.freeze({
  /** Typing in the search field (debounced by the shell, which repaints). */
  'material:search': async (element) => {
    state.materialFilter.query = element.value;
    await reload();
  },
  'material:reset-filter': async () => {
    Object.assign(state.materialFilter, { query: '', category: '', caseId: '' });
    await reload();
    notify();
  },
  'material:archive': () => openArchiveDialog(),
  'material:check': () => checkMissing(),
  'material:open': (element) => openMaterial(element),
  'material:reveal': (element) => revealMaterial(element),
  'material:relocate': (element) => relocateMaterial(element),
});
