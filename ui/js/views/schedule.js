// PLACEHOLDER — the schedule calendar view is built in a later step and
// replaces this file wholesale. It offers the exports the page shell calls,
// the action that the shell's own command bar raises, and placeholder
// handlers for the task actions that the case ledger's tasks tab raises
// (edit, cancel, confirm), so that no button of the ledger is unregistered
// meanwhile.

import { api } from '../api.js';
import { html, icon } from '../dom.js';
import { confirmAction, openModal, toast } from '../dialogs.js';
import { loadSchedule, refreshCaseWorkspace, state } from '../store.js';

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

// PLACEHOLDER: the task is looked up in the schedule's month, then in the
// selected case's tasks; nothing happens when neither holds it.
function findTask(element) {
  const id = element.dataset.taskId;
  return state.schedule.tasks.find((task) => task.id === id) ?? state.caseTasks.find((task) => task.id === id) ?? null;
}

export const actions = Object.freeze({
  'task:new': () => {
    openModal({ title: '新建待办或期限', size: 'lg', body: html`<p class="muted-text">待构建</p>` });
  },
  // PLACEHOLDER: the task dialog itself comes with the schedule view.
  'task:edit': (element) => {
    if (!findTask(element)) return;
    openModal({ title: '编辑待办或期限', size: 'lg', body: html`<p class="muted-text">待构建</p>` });
  },
  // PLACEHOLDER: cancellation and confirmation with their re-reads.
  'task:cancel': async (element) => {
    const task = findTask(element);
    if (!task) return;
    const confirmed = await confirmAction({
      title: '取消事项',
      message: `取消「${task.title}」后不再计入未完成提醒，记录仍保留在案卷待办中。`,
      confirmLabel: '确认取消',
      danger: true,
    });
    if (!confirmed) return;
    await api.taskSetStatus(task.id, 'cancelled');
    await loadSchedule();
    await refreshCaseWorkspace();
    toast('事项已取消');
  },
  'task:confirm': async (element) => {
    const task = findTask(element);
    if (!task) return;
    await api.taskConfirm(task.id);
    await loadSchedule();
    await refreshCaseWorkspace();
    toast('候选事项已确认，进入正式提醒');
  },
});
