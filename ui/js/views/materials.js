// PLACEHOLDER — the material library view is built in a later step and
// replaces this file wholesale. It offers the exports the page shell calls
// and the action that the shell's own command bar raises.

import { html, icon } from '../dom.js';
import { toast } from '../dialogs.js';
import { loadMaterials } from '../store.js';

export function toolbar() {
  return html`<button type="button" class="zk-command primary" data-action="material:archive">${icon('upload')}<span>归入材料</span></button>
<button type="button" class="zk-command" data-action="app:open-attachments">${icon('folder')}<span>打开附件目录</span></button>`;
}

export function render() {
  return html`<section class="module-view materials-view">
  <div class="empty-state"><div class="empty-state-icon">${icon('folder')}</div><h3>材料归档</h3><p>待构建</p></div>
</section>`;
}

export function reload() {
  return loadMaterials();
}

export const actions = Object.freeze({
  'material:archive': () => {
    toast('材料归档待构建');
  },
});
