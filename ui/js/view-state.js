// The view state that survives a repaint: the focus and caret, typed text
// and scroll offsets of the page's regions, and the controls of a kept
// region set back to what its markup says. The shell captures the state
// before it paints the regions whose markup changed and restores it after
// (`renderApp`, main.js); the rules a view keeps for this head main.js.

import { focusAt, focusPlace } from './focus.js';

/**
 * Scroll offsets by region key; the focused element with its selection;
 * the place of the focused element of the page (`focusPlace`); and
 * (`unkept`, while the view checks are on) a focused field without an id,
 * which a repaint that draws it afresh cannot give its caret back to.
 */
const viewMemory = { scroll: new Map(), focus: null, place: null, unkept: null };

/**
 * True while the page checks the rules of writing a view (the browser tests
 * set `window.qingheViewChecks`): a broken rule that would fail silently is
 * then written to the console as a "view check" warning.
 */
function viewChecksOn() {
  return globalThis.qingheViewChecks === true;
}

function warnViewCheck(message, element) {
  const markup = element.outerHTML;
  console.warn(`view check: ${message}: ${markup.slice(0, markup.indexOf('>') + 1)}`);
}

/** The controls that hold a value and a caret or a choice, which a repaint must not take the focus from. */
const FIELDS = 'input, select, textarea';
const TEXT_ENTRY = new Set(['text', 'search', 'email', 'tel', 'url', 'password', 'number', 'textarea']);
const isTextEntry = (element) => TEXT_ENTRY.has(element.type);

/**
 * Remembers, before a repaint of `app`, the focused element of the page with
 * its selection (or, without an id, its place) and every scroll region's
 * offset.
 */
export function captureViewState(app) {
  const focused = document.activeElement;
  viewMemory.focus = null;
  viewMemory.place = null;
  viewMemory.unkept = null;
  // A focus in a dialog (or nowhere) is none of the repaint's business.
  if (focused && app.contains(focused) && focused.id) {
    let start = null;
    let end = null;
    try {
      start = focused.selectionStart ?? null;
      end = focused.selectionEnd ?? null;
    } catch {
      // Inputs without a text selection (dates, check boxes) have none to keep.
    }
    viewMemory.focus = { id: focused.id, element: focused, start, end };
  } else if (focused && app.contains(focused)) {
    viewMemory.place = focusPlace();
    if (!viewMemory.place?.row && viewChecksOn() && focused.matches(FIELDS)) viewMemory.unkept = focused;
  }
  for (const region of app.querySelectorAll('[data-scroll-region]')) {
    viewMemory.scroll.set(region.dataset.scrollRegion, region.scrollTop);
  }
}

/** Gives every scroll region of `app` its remembered offset; a region never seen keeps its own. */
export function restoreScroll(app) {
  for (const region of app.querySelectorAll('[data-scroll-region]')) {
    const key = region.dataset.scrollRegion;
    if (viewMemory.scroll.has(key) && region.scrollTop !== viewMemory.scroll.get(key)) {
      region.scrollTop = viewMemory.scroll.get(key);
    }
  }
}

/**
 * Gives the focus back when the repaint took it away with the element that
 * held it: to the element of the same id; a focus without an id to the same
 * control drawn afresh or, when that is gone, to the region that held it
 * (`focusAt`).
 */
export function restoreFocus() {
  const { focus, place, unkept } = viewMemory;
  // The memory holds no element past the repaint: a node off the page would keep its whole region.
  viewMemory.focus = null;
  viewMemory.place = null;
  viewMemory.unkept = null;
  if (unkept && !unkept.isConnected) {
    warnViewCheck('the focus was lost with its region, since the focused element has no id', unkept);
  }
  if (focus) {
    if (focus.element === document.activeElement && focus.element.isConnected) return;
    const element = document.getElementById(focus.id);
    if (!element) return;
    element.focus({ preventScroll: true });
    if (typeof focus.start === 'number' && typeof element.setSelectionRange === 'function') {
      try {
        element.setSelectionRange(focus.start, focus.end ?? focus.start);
      } catch {
        // The element took the focus but keeps no caret (for example a date field).
      }
    }
    return;
  }
  if (place && (document.activeElement === document.body || !document.activeElement)) focusAt(place);
}

/**
 * Text typed into a field of a region that is drawn afresh stays typed. A
 * field whose typing action still waits for its pause keeps what it holds:
 * that action is what takes the text into the state, so a repaint meanwhile,
 * even one that shows an earlier pause's text, must not take keystrokes
 * back. Any other field takes over its typed text when the state did not
 * change the field's value meanwhile (its markup value is still the one the
 * typing started from).
 */
function typedTexts(node, isTyping) {
  const typed = [];
  if (viewChecksOn()) {
    for (const field of node.querySelectorAll('input:not([id]), textarea:not([id])')) {
      if (isTextEntry(field) && field.value !== field.defaultValue) {
        warnViewCheck('typed text was lost with its region, since its field has no id', field);
      }
    }
  }
  for (const field of node.querySelectorAll('input[id], textarea[id]')) {
    if (!isTextEntry(field)) continue;
    const typing = isTyping(field.dataset.inputAction);
    if (typing || field.value !== field.defaultValue) {
      typed.push({ id: field.id, value: field.value, from: field.defaultValue, typing });
    }
  }
  return typed;
}

/**
 * Gives the fields drawn afresh the text typed into the fields they replace
 * (`replaced`, the nodes taken off the page), by id (see `typedTexts`);
 * `isTyping(name)` is true while the typing action `name` waits for its pause.
 */
export function keepTypedTexts(replaced, isTyping) {
  const typed = replaced.flatMap((node) => typedTexts(node, isTyping));
  for (const { id, value, from, typing } of typed) {
    const field = document.getElementById(id);
    if (!field || !isTextEntry(field) || field.value === value) continue;
    if (typing || (field.defaultValue === from && field.value === from)) field.value = value;
  }
}

/**
 * A kept region shows what its markup says: a select, check box or radio
 * button left changed by an action that did not change the state is set back.
 * Text fields keep what is typed in them.
 */
export function showMarkupValues(node) {
  for (const control of node.querySelectorAll('select, input[type="checkbox"], input[type="radio"]')) {
    if (control.localName === 'select') {
      const wanted = control.querySelector('option[selected]') ?? control.options[0];
      if (wanted && !wanted.selected) wanted.selected = true;
    } else if (control.checked !== control.defaultChecked) {
      control.checked = control.defaultChecked;
    }
  }
}
