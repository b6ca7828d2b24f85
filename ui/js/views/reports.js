// PLACEHOLDER — the deliverables view is built in a later step and replaces
// this file wholesale. It offers the exports the page shell calls and the
// action that the shell's own command bar raises.

import { html, icon } from '../dom.js';
import { openModal } from '../dialogs.js';

export function toolbar(state) {
  const tip = state.selectedCaseId ? '' : '请先选择案卷';
  return html`<button type="button" class="zk-command primary" data-action="report:generate"${
    tip ? html` disabled aria-disabled="true" title="${tip}"` : ''
  }>${icon('plus')}<span>生成输出物</span></button>
<button type="button" class="zk-command" data-action="app:open-exports">${icon('folder')}<span>打开导出目录</span></button>`;
}

export function render() {
  return html`<section class="module-view reports-view">
  <div class="empty-state"><div class="empty-state-icon">${icon('file')}</div><h3>办案日志</h3><p>待构建</p></div>
</section>`;
}

export const actions = Object.freeze({
  'report:generate': () => {
    openModal({ title: '生成输出物', body: html`<p class="muted-text">待构建</p>` });
  },
});
