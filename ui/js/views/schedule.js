// PLACEHOLDER — the schedule calendar view is built in a later step and
// replaces this file wholesale. It offers the exports the page shell calls
// and the action that the shell's own command bar raises.

import { html, icon } from '../dom.js';
import { openModal } from '../dialogs.js';
import { loadSchedule } from '../store.js';

export function toolbar() {
  return html`<button type="button" class="zk-command primary" data-action="task:new">${icon('plus')}<span>新建待办或期限</span></button>`;
}

export function render() {
  return html`<section class="module-view schedule-view">
  <div class="empty-state"><div class="empty-state-icon">${icon('calendar')}</div><h3>日程与期限</h3><p>待构建</p></div>
</section>`;
}

export function reload() {
  return loadSchedule();
}

export const actions = Object.freeze({
  'task:new': () => {
    openModal({ title: '新建待办或期限', body: html`<p class="muted-text">待构建</p>` });
  },
});
