// PLACEHOLDER — the material library view is built in a later step and
// replaces this file wholesale. It offers the exports the page shell calls,
// the action that the shell's own command bar raises, and placeholder
// handlers for the material actions that the case ledger's events and
// materials tabs raise (open, reveal, relocate, check), so that no button of
// the ledger is unregistered meanwhile.

import { api, pickFile } from '../api.js';
import { html, icon } from '../dom.js';
import { toast } from '../dialogs.js';
import { checkMaterials, loadCaseData, loadMaterials, markSaved, notify, state } from '../store.js';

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

// PLACEHOLDER: the material is looked up in the library's list, then in the
// selected case's list; nothing happens when neither holds it.
function findMaterial(element) {
  const id = element.dataset.materialId;
  return state.materials.find((item) => item.id === id) ?? state.caseMaterials.find((item) => item.id === id) ?? null;
}

export const actions = Object.freeze({
  'material:archive': () => {
    toast('材料归档待构建');
  },
  // PLACEHOLDER: open and reveal without the failure prefixes of the real view.
  'material:open': async (element) => {
    const material = findMaterial(element);
    if (!material) return;
    await api.materialOpen(material.id);
    toast(`已打开原件：${material.originalName}`);
  },
  'material:reveal': async (element) => {
    const material = findMaterial(element);
    if (!material) return;
    await api.materialReveal(material.id);
    toast('已在系统文件管理器中定位原件');
  },
  // PLACEHOLDER: relocation and the missing-file check with their re-reads.
  'material:relocate': async (element) => {
    const material = findMaterial(element);
    if (!material) return;
    const path = await pickFile();
    if (!path) return;
    await api.materialRelocate(material.id, path);
    await loadMaterials();
    if (state.selectedCaseId) await loadCaseData();
    state.workspace = await api.workspaceInfo();
    markSaved();
    notify();
    toast(`已重新定位原件：${material.originalName}`);
  },
  'material:check': async () => {
    const count = await checkMaterials();
    if (state.selectedCaseId) await loadCaseData();
    markSaved();
    notify();
    if (count > 0) toast(`检查完成：发现 ${count} 份材料原件缺失，可逐条重新定位`, 'error');
    else toast('检查完成：未发现材料缺失');
  },
});
