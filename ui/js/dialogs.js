// Short-lived surfaces shared by every view: one modal dialog at a time, the
// confirmation question, toasts, and the helpers of dialog forms. Dialogs
// live in `#modal-root` and toasts in `#toast-root`, outside `#app`, so the
// whole-page repaint leaves them alone.
//
// Markup is built with `html` (every value escaped); a dialog's `body` and
// `footer` are inserted as markup only when they were built with `html`,
// any plain text is shown as text. Toast messages are set as text.

import { html, icon, isHtml, option, optionList, setHtml } from './dom.js';
import { focusAt, focusPlace } from './focus.js';
import { typedYearInRange } from './format.js';
import { keyOf } from './keys.js';
import { finishBeforeClosing } from './api.js';
import { actionStarted, afterRepaint, notify, showFailure } from './store.js';

const MODAL_SIZE_CLASSES = Object.freeze({ md: '', lg: 'modal-lg', xl: 'modal-xl' });
const TOAST_TONE_CLASSES = Object.freeze({ success: 'success', error: 'error' });
const TOAST_LIFETIMES = Object.freeze({ success: 3000, error: 5200 });
const TOAST_LEAVING_MS = 220;
const INITIAL_FOCUS = 'input:not([type="hidden"]), select, textarea, button.btn-primary';

/** The function that closes the open dialog, or null while none is open. */
let closeCurrent = null;
/** The open dialog's `mayReplace` (see `mayReplaceModal`), or null while none is open. */
let settleCurrent = null;
/** The open dialog's `hasChanges`, or null while none is open or it has none. */
let changesOfCurrent = null;
/** True while the open dialog's write is on its way (see `whileWriting`). */
let writingCurrent = () => false;
/** Where the focus stood before the open dialog opened (`focusPlace`): it goes back there on close. */
let openerOfCurrent = null;
/** True while a dialog closes to make way for the next: the focus then stays for the next one. */
let makingWay = false;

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
 * `onMount(backdrop, close, modal)` called once the dialog is in the page,
 * where `modal` is `{whileWriting(work), closeAsked(), asking()}` (below);
 * `onClose()` called whenever it closes; `hasChanges()` (optional). Escape, any `data-modal-close` element and a
 * mouse press on the backdrop itself close it, except that Escape and the
 * backdrop first ask whether to discard while `hasChanges()` answers true:
 * those two are the ways a dialog is closed by accident. Returns the
 * backdrop element.
 *
 * While the dialog's write is on its way (`modal.whileWriting(work)`, where
 * `work` writes and then closes the dialog itself, at once when
 * `modal.closeAsked()`), nothing closes it and nothing asks about dropping
 * its input, which is being written: Escape, the backdrop and every
 * `data-modal-close` element leave it open and busy with the note
 * "完成后自动关闭", and it closes once the write is done (a refused write
 * keeps it open with its input, and the close asked for is dropped); a
 * dialog that would replace it, and the window's close, wait for the write
 * before they go on or ask. `modal.asking()` is true while the discard
 * question waits for its answer.
 *
 * The keyboard stays in the dialog: it opens on its first field (or its
 * primary button), else on its panel, which is no control, so that Enter
 * answers nothing; Tab and Shift+Tab go round its own controls. Closing
 * gives the focus back to where it stood before the dialog opened (see
 * `focusAt`); a dialog that opens in place of another inherits that place.
 *
 * Whatever opens a dialog (a shortcut, a control behind the backdrop, an
 * action of another module), an open dialog that holds changes is not
 * replaced unasked: it asks its discard question first, and the new dialog
 * opens on "放弃修改". On "继续编辑", or when the open dialog closes another
 * way, the new one never opens and its `onClose` runs at once. Returns the
 * backdrop, or null while the question (or the open dialog's write) waits.
 */
export function openModal(options = {}) {
  if (writingCurrent() || (changesOfCurrent && changesOfCurrent())) {
    mayReplaceModal().then((mayGo) => {
      if (mayGo) showModal(options);
      else if (options.onClose) options.onClose();
    });
    return null;
  }
  return showModal(options);
}

function showModal({ title, subtitle = '', body = '', footer, size = 'md', onMount, onClose, hasChanges }) {
  const opener = document.getElementById('modal-root')?.contains(document.activeElement) ? openerOfCurrent : focusPlace();
  makingWay = true;
  try {
    closeModal();
  } finally {
    makingWay = false;
  }

  const sizeClass = classOf(MODAL_SIZE_CLASSES, size, 'md');
  const backdrop = document.createElement('div');
  backdrop.className = 'modal-backdrop';
  setHtml(
    backdrop,
    html`<section class="${sizeClass ? `modal ${sizeClass}` : 'modal'}" role="dialog" aria-modal="true" aria-label="${title}" tabindex="-1">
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
  const panel = backdrop.querySelector('section.modal');

  let open = true;
  /** Resolves the promise of `mayReplace` while its question waits for an answer. */
  let answerReplace = null;
  const settleReplace = (mayGo) => {
    const answer = answerReplace;
    answerReplace = null;
    if (answer) answer(mayGo);
  };
  const question = discardQuestion(backdrop, {
    discard: () => {
      settleReplace(true);
      close();
    },
    keep: () => settleReplace(false),
  });
  let replacing = null;
  /** The dialog's write while it is on its way, else null; it settles when the write and what follows it are done. */
  let writing = null;
  /** True when the dialog was asked to close while its write was on its way. */
  let closeAsked = false;
  let writingNote = null;
  /**
   * True at once without changes; else the discard question's answer
   * (放弃修改 closes the dialog). While the dialog's write is on its way it
   * waits for it first: the dialog then has either closed, and whatever is
   * open now answers, or it stays with input that is not saved.
   */
  const mayReplace = () => {
    if (writing) return writing.then(() => (open ? mayReplace() : mayReplaceModal()));
    if (!(hasChanges && hasChanges())) return Promise.resolve(true);
    if (!replacing) {
      replacing = new Promise((resolve) => {
        answerReplace = resolve;
      }).finally(() => {
        replacing = null;
      });
      if (!question.shown()) question.ask();
    }
    return replacing;
  };
  /** A close asked for while the write is on its way: the dialog closes once it is written. */
  const closeOnceWritten = () => {
    closeAsked = true;
    if (writingNote) return;
    writingNote = document.createElement('span');
    writingNote.className = 'modal-writing';
    writingNote.setAttribute('role', 'status');
    writingNote.textContent = WRITING_NOTE;
    backdrop.querySelector('.modal-footer').prepend(writingNote);
  };
  /** Escape or the backdrop: ways of closing by accident, which ask before they drop changes. */
  const dismiss = () => {
    if (writing) closeOnceWritten();
    else if (hasChanges && hasChanges()) question.ask();
    else close();
  };
  /** Runs `work` (the write and what follows it) as the dialog's write; resolves or rejects as `work` does. */
  async function whileWriting(work) {
    let done;
    writing = new Promise((resolve) => (done = resolve));
    panel.setAttribute('aria-busy', 'true');
    try {
      return await work();
    } finally {
      writing = null;
      closeAsked = false;
      writingNote?.remove();
      writingNote = null;
      panel.removeAttribute('aria-busy');
      done();
    }
  }
  const onKeyDown = (event) => {
    const key = keyOf(event);
    if (key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey && !event.isComposing) {
      keepTabInside(event, panel);
      return;
    }
    if (key !== 'Escape') return;
    event.preventDefault();
    // Escape answers an open discard question with "继续编辑".
    if (question.shown()) question.keepEditing();
    else dismiss();
  };
  function close() {
    if (!open) return;
    open = false;
    const heldFocus = backdrop.contains(document.activeElement);
    backdrop.remove();
    document.removeEventListener('keydown', onKeyDown, true);
    if (closeCurrent === close) {
      closeCurrent = null;
      openerOfCurrent = null;
      changesOfCurrent = null;
      writingCurrent = () => false;
    }
    if (settleCurrent === mayReplace) settleCurrent = null;
    // Closed another way (its close button) while a replacement waited: the
    // changes were not given up for it, so it does not follow.
    settleReplace(false);
    // The focus goes back unless it has moved on outside the dialog meanwhile.
    if (!makingWay && (heldFocus || document.activeElement === document.body)) focusAt(opener);
    if (onClose) onClose();
  }
  closeCurrent = close;
  settleCurrent = mayReplace;
  openerOfCurrent = opener;
  changesOfCurrent = hasChanges ?? null;
  writingCurrent = () => writing !== null;

  document.addEventListener('keydown', onKeyDown, true);
  backdrop.addEventListener('click', (event) => {
    if (!(event.target instanceof Element && event.target.closest('[data-modal-close]'))) return;
    if (writing) closeOnceWritten();
    else close();
  });
  backdrop.addEventListener('mousedown', (event) => {
    if (event.target !== backdrop) return;
    // The press moves no focus: a question it raises starts on "继续编辑",
    // and one already waiting for its answer stays as it is.
    event.preventDefault();
    if (!question.shown()) dismiss();
  });

  (backdrop.querySelector(INITIAL_FOCUS) ?? panel).focus();

  if (onMount) onMount(backdrop, close, { whileWriting, closeAsked: () => closeAsked, asking: () => question.shown() });
  return backdrop;
}

/** The controls of `panel` that Tab stops on, in document order. */
function tabStops(panel) {
  return [...panel.querySelectorAll('a[href], button, input, select, textarea, [tabindex]')].filter(
    (control) =>
      control.tabIndex >= 0 && control.type !== 'hidden' && !control.matches(':disabled') && control.getClientRects().length > 0,
  );
}

/**
 * Tab past the dialog's last control goes to its first, Shift+Tab before
 * the first to the last; from the panel itself, or from anywhere outside
 * the dialog (a shortcut may have put the focus there), Tab enters it.
 */
function keepTabInside(event, panel) {
  const stops = tabStops(panel);
  const active = document.activeElement;
  const inside = active !== panel && panel.contains(active);
  if (!stops.length) {
    event.preventDefault();
    panel.focus();
    return;
  }
  const [first, last] = [stops[0], stops[stops.length - 1]];
  if (event.shiftKey ? !inside || active === first : !inside || active === last) {
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  }
}

/**
 * The question a dialog with unsaved input asks in its footer before Escape,
 * the backdrop or something that would replace it closes it: "继续编辑"
 * (focused, so Enter keeps the input), which runs `keep`, or "放弃修改",
 * which runs `discard`. The dialog's other buttons step aside while it
 * shows.
 */
function discardQuestion(backdrop, { discard, keep }) {
  let strip = null;
  let focusBefore = null;
  const footer = () => backdrop.querySelector('.modal-footer');
  function keepEditing() {
    if (!strip) return;
    strip.remove();
    strip = null;
    footer().classList.remove('is-asking');
    if (focusBefore?.isConnected) focusBefore.focus();
    keep();
  }
  function ask() {
    focusBefore = document.activeElement;
    strip = document.createElement('div');
    strip.className = 'modal-discard';
    strip.setAttribute('role', 'alert');
    setHtml(
      strip,
      html`<span class="modal-discard-text">${DISCARD_QUESTION}</span><button type="button" class="btn btn-secondary" data-discard-keep>继续编辑</button><button type="button" class="btn btn-danger" data-discard-confirm>放弃修改</button>`,
    );
    strip.querySelector('[data-discard-keep]').addEventListener('click', keepEditing);
    strip.querySelector('[data-discard-confirm]').addEventListener('click', discard);
    footer().classList.add('is-asking');
    footer().append(strip);
    strip.querySelector('[data-discard-keep]').focus();
  }
  return { ask, keepEditing, shown: () => strip !== null };
}

const DISCARD_QUESTION = '填写的内容尚未保存，关闭将放弃这些修改。';
const WRITING_NOTE = '完成后自动关闭';

/** Closes the open dialog, if any. */
export function closeModal() {
  if (closeCurrent) closeCurrent();
}

/**
 * Whether something that replaces the open dialog (another dialog, the
 * window closing) may go ahead: true at once when no dialog is open or it
 * holds no changes; otherwise the dialog asks the question Escape asks and
 * this resolves true on "放弃修改" (the dialog has closed), false on
 * "继续编辑" or when the dialog closes another way. While the dialog's write
 * is on its way, it waits for the write first.
 */
export function mayReplaceModal() {
  return settleCurrent ? settleCurrent() : Promise.resolve(true);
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
 * Asks a question with several answers. `choices` are `{value, label,
 * tone}` (tone `primary`, `danger` or `secondary`), shown after a "取消"
 * button. Resolves with the `value` of the clicked answer, or null when the
 * dialog closes any other way (取消, the close button, Escape, the backdrop,
 * another dialog opening).
 */
export function chooseAction({ title, message, choices = [] } = {}) {
  return new Promise((resolve) => {
    let chosen = null;
    openModal({
      title,
      body: html`<p class="confirm-message">${message}</p>`,
      footer: html`<button type="button" class="btn btn-secondary" data-modal-close>取消</button>${choices.map(
        ({ label, tone }, index) =>
          html`<button type="button" class="${classOf(CHOICE_CLASSES, tone, 'secondary')}" data-choice="${index}">${label}</button>`,
      )}`,
      onMount(root, close) {
        for (const button of root.querySelectorAll('[data-choice]')) {
          button.addEventListener('click', () => {
            chosen = choices[Number(button.dataset.choice)].value;
            close();
          });
        }
      },
      onClose() {
        resolve(chosen);
      },
    });
  });
}

const CHOICE_CLASSES = Object.freeze({
  primary: 'btn btn-primary',
  danger: 'btn btn-danger',
  secondary: 'btn btn-secondary',
});

/**
 * Shows a brief notice: tone "success" (default) or "error". It stays 3 s
 * (5.2 s for errors), then gets the class `leaving` and is removed 220 ms
 * later. The message is set as text. When a repaint is pending, the toast
 * is shown right after it, in the frame that shows what it reports.
 */
export function toast(message, tone = 'success') {
  const toneClass = classOf(TOAST_TONE_CLASSES, tone, 'success');
  const element = document.createElement('div');
  element.className = `toast ${toneClass}`;
  setHtml(element, icon(toneClass === 'error' ? 'alert' : 'check-circle'));
  const text = document.createElement('span');
  text.textContent = message === null || message === undefined ? '' : String(message);
  element.append(text);
  afterRepaint(() => {
    mountPoint('toast-root').append(element);
    setTimeout(() => {
      element.classList.add('leaving');
      setTimeout(() => element.remove(), TOAST_LEAVING_MS);
    }, TOAST_LIFETIMES[toneClass]);
  });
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

// ---------------------------------------------------------------------------
// Form dialogs.
//
// Every dialog that writes is one form built from a table of fields and
// three functions: `read` turns the typed values into the command's input
// (or stops with a message for the error line), `write` sends it, `after`
// reads again what the write changed once the dialog has closed. The helper
// owns the rest: the footer, one save at a time with a busy button, the
// error line, the date check, the guard of answers that arrive late, the
// question before Escape or the backdrop discards typed input, and the wait
// of every way of closing while the write is on its way.

const FORM_ERROR_LINE = html`<p class="form-error full" data-form-error hidden></p>`;

/** A stop of `read`: its message goes to the dialog's error line. */
class FormStop extends Error {}

function optionMarkup(options, selected) {
  return isHtml(options) ? options : optionList(options, selected);
}

function fieldControl({ name, type, value, options, placeholder, rows, attrs }) {
  const hint = placeholder ? html` placeholder="${placeholder}"` : '';
  switch (type) {
    case 'select':
      return html`<select class="form-select" name="${name}"${attrs}>${optionMarkup(options, value)}</select>`;
    case 'textarea':
      return html`<textarea class="form-textarea" name="${name}"${rows ? html` rows="${rows}"` : ''}${hint}${attrs}>${value}</textarea>`;
    case 'date':
    case 'number':
      return html`<input class="form-input" type="${type}" name="${name}" value="${value}"${hint}${attrs}>`;
    case 'datetime':
      return html`<input class="form-input" type="datetime-local" name="${name}" value="${value}"${hint}${attrs}>`;
    default:
      return html`<input class="form-input" type="text" name="${name}" value="${value}"${hint} autocomplete="off"${attrs}>`;
  }
}

/**
 * One field of a form dialog: a label over its control. `type` is text
 * (default), number, date, datetime, select (`options` as `{value, label}`
 * entries, or option markup) or textarea (`rows`); `value` the starting
 * value (the selected option of a select); `required` marks the label;
 * `full` spans both columns; `hint` a hint line under the control; `attrs`
 * markup of further attributes of the control, `groupAttrs` of the label;
 * `extra` markup after the control.
 */
export function formField({
  name,
  label,
  type = 'text',
  value,
  options = [],
  placeholder = '',
  rows = 0,
  required = false,
  full = false,
  hint = '',
  attrs = '',
  groupAttrs = '',
  extra = '',
}) {
  const control = fieldControl({ name, type, value: value ?? '', options, placeholder, rows, attrs });
  return html`<label class="${full ? 'form-group full' : 'form-group'}"${groupAttrs}><span class="${
    required ? 'form-label required' : 'form-label'
  }">${label}</span>${control}${hint ? html`<span class="form-hint">${hint}</span>` : ''}${extra}</label>`;
}

/** The named controls of a form whose values a user can change. */
function valueControls(form) {
  return [...form.elements].filter(
    (control) => control.name && !['button', 'submit', 'reset', 'fieldset'].includes(control.type),
  );
}

function controlValue(control) {
  return control.type === 'checkbox' || control.type === 'radio' ? control.checked : control.value;
}

/** The text of the label of a form control, for messages. */
function labelTextOf(control) {
  return control.closest('.form-group')?.querySelector('.form-label')?.textContent.trim() || '日期';
}

/**
 * The message for the first date or date-time field in use (not disabled,
 * not in a hidden part) that holds something the browser cannot read as a
 * date (a part left empty or cleared: the field then reports no value at
 * all, which must never be sent as "no date"), or whose year lies outside
 * 1900 to 9999; "" when every one is whole and in range.
 */
function dateFieldProblem(form) {
  for (const control of form.querySelectorAll('input[type="date"], input[type="datetime-local"]')) {
    if (control.disabled || control.closest('[hidden]')) continue;
    if (control.validity.badInput) {
      return `${labelTextOf(control)}${control.type === 'date' ? '必须是完整的日期' : '必须是完整的日期和时间'}`;
    }
    if (control.value.trim() !== '' && !typedYearInRange(control.value)) {
      return `${labelTextOf(control)}须在 1900 年至 9999 年之间`;
    }
  }
  return '';
}

/**
 * A failure of the action `action` outside a dialog's error line: written to
 * the console, put into the status bar in the error tone until that action
 * succeeds (`showFailure`), shown as an error toast, and repainted. The page
 * shell reports a failed click action so, and a form dialog a failure after
 * its write.
 */
export function reportFailure(error, action) {
  console.error(error);
  showFailure(action, errorText(error));
  toast(errorText(error), 'error');
  notify();
}

/**
 * Opens a form dialog. `options`:
 * - `title`, `subtitle`, `size`: as `openModal`;
 * - `formId`, `formClass` (classes after `form-grid`), `formAttrs` (markup);
 * - `fields`: the table of fields, each a `formField` entry or markup of
 *   its own (pickers, radio groups); the error line follows them;
 * - `submitLabel`, `busyText` (default "保存中…"), `closeLabel` (default
 *   "取消"), `extraButtons` (markup between the two; one with
 *   `data-save-continue` saves and keeps the dialog open);
 * - `submitOnEnter`: Enter in a field saves (the primary button is the
 *   form's submit button); otherwise a submit of the form does nothing;
 * - `local()`: the dialog's values beyond its fields (picked files),
 *   compared as JSON when Escape or the backdrop would close it;
 * - `mount(dialog)`: wires the live parts (pickers, hints, dependent selects);
 * - `read(dialog, {keepOpen})`: the input to send, or `dialog.stop(message)`;
 * - `write(input, dialog)`: sends it; resolves with the reply;
 * - `after(reply, dialog, {input, keepOpen, wasOpen})`: what follows a
 *   successful write, once the dialog has closed (unless `keepOpen`);
 *   `wasOpen` is false when the dialog was asked to close while the write
 *   ran (it has closed, `keepOpen` or not).
 * Checks and write failures show in the error line and the dialog stays
 * open with its input; a failure of `after` is reported like a failed
 * action of the dialog's own (`dialog.action`, its title), which stays in
 * the status bar until a later save of a dialog of the same title
 * succeeds. Every date field in use must be whole (one left half typed is
 * refused by name, never sent as empty) and lie in the years 1900 to 9999.
 * One save runs at a time, none while the discard question waits, and the
 * dialog is not closed while its write is on its way (`openModal`).
 * Returns the dialog handle (below).
 */
export function openFormDialog(options) {
  const {
    title,
    subtitle = '',
    size = 'md',
    formId = '',
    formClass = '',
    formAttrs = '',
    fields = [],
    submitLabel,
    busyText = '保存中…',
    closeLabel = '取消',
    extraButtons = '',
    submitOnEnter = false,
    local = () => null,
    mount,
    read,
    write,
    after,
  } = options;
  const rendered = fields.map((entry) => (isHtml(entry) ? entry : formField(entry)));
  const body = html`<form${formId ? html` id="${formId}"` : ''} class="${formClass ? `form-grid ${formClass}` : 'form-grid'}" novalidate${formAttrs}>
  ${rendered}
  ${FORM_ERROR_LINE}
</form>`;
  const primary = submitOnEnter
    ? html`<button type="submit" class="btn btn-primary" form="${formId}" data-submit>${submitLabel}</button>`
    : html`<button type="button" class="btn btn-primary" data-submit>${submitLabel}</button>`;
  const footer = html`<button type="button" class="btn btn-secondary" data-modal-close>${closeLabel}</button>${extraButtons}${primary}`;

  let open = true;
  let closeDialog = () => {};
  /** Each control's value when the dialog opened (or was last saved or filled). */
  const opening = new Map();
  let openingLocal = '';
  /** Per field: the number of its newest request. */
  const requests = new Map();
  /** The fields that show the answer of their newest request. */
  const answered = new Set();

  const dialog = {
    root: null,
    form: null,
    /** The action whose failures the status bar shows (`reportFailure`): the dialog's title. */
    action: title,
    /** The form control called `name`. */
    field: (name) => dialog.form.elements.namedItem(name),
    /** The form's values as name → text (`formValues`). */
    values: () => formValues(dialog.form),
    get open() {
      return open;
    },
    close: () => closeDialog(),
    /** Ends `read` with `message` in the error line. */
    stop(message) {
      throw new FormStop(message);
    },
    /** Shows `message` in the error line (empty: hides it). */
    error: (message) => setFormError(dialog.form, message),
    /**
     * Fills a select with `[value, label]` pairs, `chosen` selected; what it
     * now shows counts as its opening value, not as typed input.
     */
    fill(name, pairs, chosen = '') {
      const select = dialog.field(name);
      setHtml(select, html`${pairs.map(([value, label]) => option(value, label, value === chosen))}`);
      opening.set(select, controlValue(select));
    },
    /** Fills a select at once, dropping any answer still on its way for it. */
    settle(name, pairs, { disabled = false } = {}) {
      requests.set(name, (requests.get(name) ?? 0) + 1);
      answered.delete(name);
      dialog.fill(name, pairs);
      dialog.field(name).disabled = disabled;
    },
    /**
     * Fills the field from `request()`, where only the newest request for
     * that field may fill it: the field is disabled (showing `waiting` pairs
     * when given) until the newest answer arrives, which goes to
     * `fill(answer)` or, on failure, `fail(error)`. Older answers, and
     * answers after the dialog closed, are dropped.
     */
    async answer(name, request, { waiting = null, fill, fail }) {
      const mine = (requests.get(name) ?? 0) + 1;
      requests.set(name, mine);
      answered.delete(name);
      const control = dialog.field(name);
      control.disabled = true;
      if (waiting) dialog.fill(name, waiting);
      let result;
      try {
        result = { reply: await request() };
      } catch (error) {
        result = { error };
      }
      if (!open || requests.get(name) !== mine) return;
      control.disabled = false;
      if ('reply' in result) {
        fill(result.reply);
        answered.add(name);
      } else {
        fail(result.error);
      }
    },
    /** True while the field shows the answer of its newest request (not waiting, not failed). */
    answered: (name) => answered.has(name),
    /** Takes the values shown now as the ones the dialog opened with. */
    rebase() {
      opening.clear();
      for (const control of valueControls(dialog.form)) opening.set(control, controlValue(control));
      openingLocal = JSON.stringify(local());
    },
    /** True when a value differs from the one the dialog opened with. */
    changed() {
      if (JSON.stringify(local()) !== openingLocal) return true;
      return valueControls(dialog.form).some((control) => opening.has(control) && opening.get(control) !== controlValue(control));
    },
  };

  /** The dialog's own controls (`openModal`'s `onMount`). */
  let modal = null;
  let saving = false;
  async function save(button, { keepOpen = false } = {}) {
    if (saving || modal.asking()) return;
    saving = true;
    try {
      dialog.error('');
      let input;
      try {
        const problem = dateFieldProblem(dialog.form);
        if (problem) dialog.stop(problem);
        input = await read(dialog, { keepOpen });
      } catch (stop) {
        dialog.error(stop instanceof FormStop ? stop.message : errorText(stop));
        return;
      }
      await finishBeforeClosing(() => modal.whileWriting(() => writeAndFollow(button, input, keepOpen)));
    } finally {
      saving = false;
    }
  }

  /** The write, then the close (also when one was asked for while it ran) and `after`. */
  async function writeAndFollow(button, input, keepOpen) {
    const succeeded = actionStarted(title);
    let reply;
    try {
      reply = await withButtonBusy(button, () => write(input, dialog), busyText);
    } catch (error) {
      dialog.error(errorText(error));
      return;
    }
    const wasOpen = !modal.closeAsked();
    if (!keepOpen || !wasOpen) dialog.close();
    try {
      if (after) await after(reply, dialog, { input, keepOpen, wasOpen });
      succeeded();
    } catch (error) {
      reportFailure(error, title);
    }
    if (keepOpen && open) dialog.rebase();
  }

  openModal({
    title,
    subtitle,
    size,
    body,
    footer,
    hasChanges: () => dialog.changed(),
    onMount(root, close, controls) {
      closeDialog = close;
      modal = controls;
      dialog.root = root;
      dialog.form = root.querySelector('form');
      const submit = root.querySelector('[data-submit]');
      dialog.form.addEventListener('submit', (event) => {
        event.preventDefault();
        if (submitOnEnter && !submit.disabled) save(submit);
      });
      if (!submitOnEnter) submit.addEventListener('click', () => save(submit));
      for (const button of root.querySelectorAll('[data-save-continue]')) {
        button.addEventListener('click', () => save(button, { keepOpen: true }));
      }
      if (mount) mount(dialog);
      dialog.rebase();
    },
    onClose() {
      open = false;
    },
  });
  return dialog;
}
