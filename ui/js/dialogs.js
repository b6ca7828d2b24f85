// Short-lived surfaces shared by every view: one modal dialog at a time, the
// confirmation question, toasts, and the helpers of dialog forms. Dialogs
// live in `#modal-root` and toasts in `#toast-root`, outside `#app`, so the
// whole-page repaint leaves them alone.
//
// Markup is built with `html` (every value escaped); a dialog's `body` and
// `footer` are inserted as markup only when they were built with `html`,
// any plain text is shown as text. Toast messages are set as text.

import { html, icon, setHtml } from './dom.js';

const MODAL_SIZE_CLASSES = Object.freeze({ md: '', lg: 'modal-lg', xl: 'modal-xl' });
const TOAST_TONE_CLASSES = Object.freeze({ success: 'success', error: 'error' });
const TOAST_LIFETIMES = Object.freeze({ success: 3000, error: 5200 });
const TOAST_LEAVING_MS = 220;
const INITIAL_FOCUS = 'input:not([type="hidden"]), select, textarea, button.btn-primary';

/** The function that closes the open dialog, or null while none is open. */
let closeCurrent = null;

function mountPoint(id) {
  return document.getElementById(id) ?? document.body;
}

function classOf(table, key, fallback) {
  return Object.hasOwn(table, key) ? table[key] : table[fallback];
}

/**
 * Opens a modal dialog, closing the open one first (its `onClose` runs).
 * Options: `title`; `subtitle` (optional); `body` and `footer` (markup from
 * `html`; the footer defaults to one "关闭" button); `size` md, lg or xl;
 * `onMount(backdrop, close)` called once the dialog is in the page;
 * `onClose()` called whenever it closes. Escape, any `data-modal-close`
 * element and a mouse press on the backdrop itself close it. Returns the
 * backdrop element.
 */
export function openModal({ title, subtitle = '', body = '', footer, size = 'md', onMount, onClose } = {}) {
  closeModal();

  const sizeClass = classOf(MODAL_SIZE_CLASSES, size, 'md');
  const backdrop = document.createElement('div');
  backdrop.className = 'modal-backdrop';
  setHtml(
    backdrop,
    html`<section class="${sizeClass ? `modal ${sizeClass}` : 'modal'}" role="dialog" aria-modal="true" aria-label="${title}">
  <header class="modal-head">
    <div>
      <h2 class="modal-title">${title}</h2>
      ${subtitle ? html`<p class="modal-subtitle">${subtitle}</p>` : ''}
    </div>
    <button type="button" class="icon-button modal-close" aria-label="关闭" data-modal-close>${icon('close')}</button>
  </header>
  <div class="modal-body">${body}</div>
  <footer class="modal-footer">${
    footer ?? html`<button type="button" class="btn btn-secondary" data-modal-close>关闭</button>`
  }</footer>
</section>`,
  );
  mountPoint('modal-root').append(backdrop);

  let open = true;
  const onKeyDown = (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    close();
  };
  function close() {
    if (!open) return;
    open = false;
    backdrop.remove();
    document.removeEventListener('keydown', onKeyDown, true);
    if (closeCurrent === close) closeCurrent = null;
    if (onClose) onClose();
  }
  closeCurrent = close;

  document.addEventListener('keydown', onKeyDown, true);
  backdrop.addEventListener('click', (event) => {
    if (event.target instanceof Element && event.target.closest('[data-modal-close]')) close();
  });
  backdrop.addEventListener('mousedown', (event) => {
    if (event.target === backdrop) close();
  });

  const first = backdrop.querySelector(INITIAL_FOCUS);
  if (first) first.focus();

  if (onMount) onMount(backdrop, close);
  return backdrop;
}

/** Closes the open dialog, if any. */
export function closeModal() {
  if (closeCurrent) closeCurrent();
}

/**
 * Asks a question in a dialog. Resolves true only when the confirm button
 * is clicked; every other way of closing (取消, the close button, Escape, the
 * backdrop, another dialog opening) resolves false. A dangerous
 * confirmation opens with nothing focused, so Enter does not confirm it.
 */
export function confirmAction({ title, message, confirmLabel = '确认', danger = false } = {}) {
  return new Promise((resolve) => {
    let confirmed = false;
    openModal({
      title,
      body: html`<p class="confirm-message">${message}</p>`,
      footer: html`<button type="button" class="btn btn-secondary" data-modal-close>取消</button>
<button type="button" class="${danger ? 'btn btn-danger' : 'btn btn-primary'}" data-confirm>${confirmLabel}</button>`,
      onMount(root, close) {
        root.querySelector('[data-confirm]').addEventListener('click', () => {
          confirmed = true;
          close();
        });
      },
      onClose() {
        resolve(confirmed);
      },
    });
  });
}

/**
 * Shows a brief notice: tone "success" (default) or "error". It stays 3 s
 * (5.2 s for errors), then gets the class `leaving` and is removed 220 ms
 * later. The message is set as text.
 */
export function toast(message, tone = 'success') {
  const toneClass = classOf(TOAST_TONE_CLASSES, tone, 'success');
  const element = document.createElement('div');
  element.className = `toast ${toneClass}`;
  setHtml(element, icon(toneClass === 'error' ? 'alert' : 'check-circle'));
  const text = document.createElement('span');
  text.textContent = message === null || message === undefined ? '' : String(message);
  element.append(text);
  mountPoint('toast-root').append(element);
  setTimeout(() => {
    element.classList.add('leaving');
    setTimeout(() => element.remove(), TOAST_LEAVING_MS);
  }, TOAST_LIFETIMES[toneClass]);
  return element;
}

/**
 * Shows `message` in the form's error line, or hides the line when the
 * message is empty. A form without one gets a `p.form-error` put first into
 * the dialog body that holds it.
 */
export function setFormError(form, message) {
  const body = form.closest('.modal-body');
  let line =
    form.querySelector('.form-error[data-form-error]') ??
    body?.querySelector('.form-error[data-form-error]') ??
    null;
  if (!line) {
    line = document.createElement('p');
    line.className = 'form-error';
    line.setAttribute('data-form-error', '');
    (body ?? form).prepend(line);
  }
  const text = message === null || message === undefined ? '' : String(message);
  line.textContent = text;
  line.hidden = text === '';
}

/**
 * The form's submitted fields as name → text; an unticked check box is
 * absent, and for a repeated name the last value counts.
 */
export function formValues(form) {
  const values = {};
  for (const [name, value] of new FormData(form)) {
    values[name] = typeof value === 'string' ? value : value.name;
  }
  return values;
}

/**
 * Disables the button and shows `busyText` while `action()` runs, then
 * enables it and restores its content, unless the button has left the page
 * meanwhile (its dialog closed). Resolves or rejects as the action does.
 */
export async function withButtonBusy(button, action, busyText = '处理中…') {
  const content = [...button.childNodes];
  button.disabled = true;
  button.replaceChildren(busyText);
  try {
    return await action();
  } finally {
    if (button.isConnected) {
      button.disabled = false;
      button.replaceChildren(...content);
    }
  }
}

/** The text to show for a failure: its message, a bare text as it stands, else "操作失败". */
export function errorText(error) {
  if (error === null || error === undefined || error === '') return '操作失败';
  if (typeof error === 'string') return error;
  const message = error.message;
  return message === null || message === undefined || message === '' ? '操作失败' : String(message);
}
