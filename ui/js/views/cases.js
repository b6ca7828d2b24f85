// PLACEHOLDER — the case ledger view is built in a later step and replaces
// this file wholesale. It offers what the page shell needs meanwhile: the
// exports the shell calls, a reduced case list (search field, items that
// select a case) and the actions that the shell's own command bar and
// shortcuts raise, so that the page works and nothing is unregistered.

import { html, icon } from '../dom.js';
import { openModal, toast } from '../dialogs.js';
import { currentCase } from '../store.js';

function pending(title) {
  return html`<div class="empty-state">
  <div class="empty-state-icon">${icon('briefcase')}</div>
  <h3>${title}</h3>
  <p>待构建</p>
</div>`;
}

/** The case list panel (reduced). */
export function renderCaseList(state) {
  const items = state.cases.map(
    (item) => html`<button type="button" class="${item.id === state.selectedCaseId ? 'zk-case-item active' : 'zk-case-item'}" data-action="case:select" data-case-id="${item.id}">
  <span class="zk-case-item-title">${item.title}</span>
  <span class="zk-case-item-meta">${item.cause || '未填案由'}</span>
  <span class="zk-case-item-number mono">${item.caseNumber || '未填写案号'}</span>
</button>`,
  );
  return html`<aside class="zk-case-list">
  <div class="zk-case-list-head">
    <div class="zk-case-list-title">案件 <small>${state.cases.length} 件</small></div>
    <div class="zk-case-filter">
      <label class="search-input-wrap">${icon('search', 'icon icon-sm')}<input id="case-search" type="search" data-input-action="case:search" value="${state.caseFilter.query}" placeholder="搜索案件或案号" aria-label="搜索案件"></label>
    </div>
  </div>
  <div class="zk-case-scroll" data-scroll-region="case-list">${items}</div>
</aside>`;
}

export const renderSummary = () => html`<article class="case-document">${pending(currentCase()?.title ?? '案卷概览')}</article>`;
export const renderEvents = () => pending('办案流水');
export const renderCaseMaterials = () => pending('材料索引');
export const renderCaseTasks = () => pending('待办期限');
export const renderInspector = () => html`<aside class="zk-inspector">${pending('案件面板')}</aside>`;

export const actions = Object.freeze({
  'case:new': () => {
    openModal({ title: '新建案件', subtitle: '案卷身份信息，可在建案后继续补充', body: pending('案件主档表单') });
  },
  'case:quick-record': () => {
    const current = currentCase();
    if (!current) {
      toast('请先在左侧选择或新建一件案卷', 'error');
      return;
    }
    if (current.status !== 'active') {
      toast('案卷已归档，恢复后才能继续记录', 'error');
      return;
    }
    openModal({ title: '快速记录', subtitle: current.title, size: 'lg', body: pending('快速记录表单') });
  },
});
