// The settings module ("工作区设置"): a read-only page of the workspace as the
// backend reports it (paths, versions, counts, the offline boundaries and the
// current session), with buttons that open the workspace folders in the
// system's file manager. The program has no settings file, so nothing here
// edits anything.

import { api, isDesktop } from '../api.js';
import { html, icon } from '../dom.js';
import { formatDateTime } from '../format.js';
import { errorText, toast } from '../dialogs.js';
import { currentCase, notify } from '../store.js';

const FOLDER_BUTTONS = Object.freeze([
  Object.freeze({ kind: 'workspace', label: '打开工作区目录' }),
  Object.freeze({ kind: 'attachments', label: '打开附件目录' }),
  Object.freeze({ kind: 'exports', label: '打开导出目录' }),
]);

const OFFLINE_ROWS = Object.freeze([
  Object.freeze({
    title: '基础台账完全离线',
    text: '建案、流水、材料归档、待办与日志导出均不依赖网络。',
    tag: '已启用',
    tagClass: 'tag tag-brand',
  }),
  Object.freeze({
    title: 'AI 会谈整理',
    text: '后续以独立接口接入；未配置或失败时不影响基础台账。',
    tag: '未接入',
    tagClass: 'tag tag-outline',
  }),
  Object.freeze({
    title: '全量微信监控',
    text: '首版不读取聊天软件数据，只处理律师主动选择的文件或导出目录。',
    tag: '不提供',
    tagClass: 'tag tag-outline',
  }),
  Object.freeze({
    title: '网络外发',
    text: '不注册网络插件，不上传案卷正文、附件或统计。',
    tag: '无网络能力',
    tagClass: 'tag tag-brand',
  }),
]);

const RUN_MODE = isDesktop ? '青禾案簿应用内的本地窗口' : '浏览器布局预览（内存 mock）';

/** The left part of the command bar. */
export function toolbar() {
  return html`<button type="button" class="zk-command" data-action="app:open-workspace">${icon('folder')}<span>打开工作区</span></button>
<button type="button" class="zk-command" data-action="app:open-exports">${icon('download')}<span>打开导出目录</span></button>
<button type="button" class="zk-command" data-action="settings:refresh">${icon('refresh')}<span>刷新信息</span></button>`;
}

function properties(rows) {
  return html`<dl class="zk-settings-properties">${rows.map(
    ([label, value, className]) => html`<dt>${label}</dt><dd${className ? html` class="${className}"` : ''}>${value}</dd>`,
  )}</dl>`;
}

function group(title, content) {
  return html`<section class="zk-settings-group">
  <h2 class="zk-settings-heading">${title}</h2>
  ${content}
</section>`;
}

/** The module body. */
export function render(state) {
  const info = state.workspace;
  if (!info) return html`<p class="module-loading">正在读取本地工作区…</p>`;
  const path = 'mono path-value';
  const current = currentCase();

  const workspaceGroup = group(
    '本地工作区',
    html`${properties([
      ['工作区根目录', info.rootPath, path],
      ['数据库', info.dbPath, path],
      ['受控附件', info.attachmentsPath, path],
      ['导出目录', info.exportsPath, path],
      ['数据库结构版本', `v${info.schemaVersion} · 显式迁移，不做运行时无版本改表`],
      ['应用版本', `v${info.appVersion} · 本地案卷 MVP`],
    ])}
  <div class="zk-settings-actions">${FOLDER_BUTTONS.map(
    ({ kind, label }) =>
      html`<button type="button" class="btn btn-secondary btn-sm" data-action="settings:open" data-kind="${kind}">${icon('folder')}${label}</button>`,
  )}</div>`,
  );

  const countsGroup = group(
    '数据概览',
    html`${properties([
      ['案卷', `${info.caseCount} 件`],
      ['办案流水', `${info.eventCount} 条`],
      ['原始材料', `${info.materialCount} 份`],
      ['未完成待办', `${info.openTaskCount} 项`],
      ['缺失材料', `${state.missingMaterials.length} 份（打开材料归档可检查并重新定位）`],
    ])}
  <p class="muted-text zk-settings-note">所有计数来自本地 SQLite 实际索引，不使用前端缓存推导。</p>`,
  );

  const offlineGroup = group(
    '离线与隐私',
    html`<div class="zk-settings-rows">${OFFLINE_ROWS.map(
      ({ title, text, tag, tagClass }) => html`<div class="zk-settings-row">
    <div><strong>${title}</strong><p>${text}</p></div>
    <span class="${tagClass}">${tag}</span>
  </div>`,
    )}</div>`,
  );

  const sessionGroup = group(
    '当前会话',
    properties([
      ['启动时间', formatDateTime(state.sessionStartedAt ?? new Date())],
      ['当前案卷', current ? current.title : '未选择案卷'],
      ['运行模式', RUN_MODE],
    ]),
  );

  return html`<section class="zk-settings">
  <h1 class="zk-settings-title">工作区设置</h1>
  ${workspaceGroup}
  ${countsGroup}
  ${offlineGroup}
  ${sessionGroup}
</section>`;
}

export const actions = Object.freeze({
  /** Reads the workspace summary again; a failure goes to the shell's click road. */
  'settings:refresh': async (_element, state) => {
    state.workspace = await api.workspaceInfo();
    notify();
    toast('工作区信息已刷新');
  },
  /** Opens one workspace folder; a failure is shown only as an error toast. */
  'settings:open': async (element) => {
    try {
      await api.workspaceOpen(element.dataset.kind);
      toast('已在系统文件管理器中打开');
    } catch (error) {
      toast(errorText(error), 'error');
    }
  },
});
