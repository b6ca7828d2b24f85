// Where the keyboard focus stands, told so that it can be found again after
// the page changed under it: a repaint puts new nodes in place of a region
// whose markup changed, and a dialog that closes gives the focus back to the
// control that opened it, which may meanwhile have been drawn afresh or be
// gone with its row.

import { restoreWindowFocus, windowFocus } from './windowed-lists.js';

/**
 * The selector that finds `element` again in markup drawn afresh: its id,
 * else its tag with every data attribute (a control's action and the
 * arguments it carries); "" when it has neither.
 */
function controlSelector(element) {
  if (element.id) return `#${CSS.escape(element.id)}`;
  const data = [...element.attributes].filter(({ name }) => name.startsWith('data-'));
  if (!data.length) return '';
  return element.localName + data.map(({ name, value }) => `[${name}="${CSS.escape(value)}"]`).join('');
}

function pageRoot() {
  return document.getElementById('app');
}

/**
 * The place of the focused element, or null when nothing is focused: the
 * element; its row when it stands in a windowed list; its selector (above)
 * with its index among the page's matches; the key of the scroll region
 * that holds it.
 */
export function focusPlace() {
  const element = document.activeElement;
  if (!element || element === document.body || element === document.documentElement) return null;
  const selector = controlSelector(element);
  const matches = selector ? [...(pageRoot()?.querySelectorAll(selector) ?? [])] : [];
  return {
    element,
    row: windowFocus(),
    selector,
    index: Math.max(0, matches.indexOf(element)),
    region: element.closest('[data-scroll-region]')?.dataset.scrollRegion ?? null,
  };
}

function focusOn(element) {
  if (!element) return false;
  element.focus({ preventScroll: true });
  return document.activeElement === element;
}

/**
 * Puts the focus back on `place`: on its element while that is on the page
 * and can take it; else on the same control drawn afresh (the row of a
 * windowed list, or the control with the same selector); else, when the
 * control is gone (its row deleted), on the scroll region that held it, so
 * that Tab goes on from there. True when something took the focus.
 */
export function focusAt(place) {
  if (!place) return false;
  if (place.element.isConnected && focusOn(place.element)) return true;
  if (place.row && restoreWindowFocus(place.row) && document.activeElement !== document.body) return true;
  const root = pageRoot();
  if (!root) return false;
  if (place.selector) {
    const matches = root.querySelectorAll(place.selector);
    if (focusOn(matches[place.index] ?? matches[0])) return true;
  }
  if (place.region) {
    const region = root.querySelector(`[data-scroll-region="${CSS.escape(place.region)}"]`);
    // A region is no Tab stop; it takes the focus from the script alone.
    if (region && !region.hasAttribute('tabindex')) region.tabIndex = -1;
    if (focusOn(region)) return true;
  }
  return false;
}
