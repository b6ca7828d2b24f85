// Windowed lists: long lists that draw only the rows in view.
//
// A list of thousands of rows costs far more to style and lay out than to
// build as text, so a long list draws only the rows in view and a margin
// above and below them. The view puts the list's empty container into its
// markup (`windowedList`); after every repaint the shell calls
// `syncWindows`, which fills each container on the page with the rows in
// view. The container stands inside its scroll region (the nearest element
// with `data-scroll-region`) and is as tall as the whole list: the rows not
// drawn are stood in for by space above and below the drawn ones (spacer
// rows in a table body, padding elsewhere), so the scroll bar and the scroll
// offset are those of the whole list.
//
// Rows are keyed by id. A drawn row whose markup is unchanged keeps its node
// across repaints, also when the region around it is drawn afresh; a changed
// row alone is replaced. Rows may differ in height (a long title, material
// chips): every row is measured once drawn, its height kept by id, and rows
// not yet drawn count with the mean of those measured, so each row lands
// where it belongs. When measures move the rows above the visible part, the
// scroll offset moves with them, so that what the user sees stays put.
//
// Every row stays reachable: by scrolling; by keyboard (one row of a list
// takes the Tab stop, then the arrow keys, Home/End and Page Up/Down move
// between rows, drawing them as needed); by assistive technology
// (`aria-rowcount` and `aria-rowindex` in a table, `aria-setsize` and
// `aria-posinset` elsewhere).

import { elementsFrom, html } from './dom.js';
import { keyOf } from './keys.js';

/**
 * Drawn beyond the visible part, above and below, in CSS pixels, once the
 * list has been scrolled: a wide margin lets most scroll steps draw nothing.
 */
const WINDOW_MARGIN_PX = 1200;
/**
 * Drawn beyond the visible part by a list not scrolled since it came on the
 * page: its first drawing (a module switch, a tab, a list read again) lays
 * out far fewer rows, and the first scroll step widens the margin.
 */
const FIRST_MARGIN_PX = 480;
/**
 * While scrolling, drawn rows stay as they are as long as they cover this
 * much beyond the visible part. Every change of the drawn rows costs the
 * engine a repaint of the whole list in view besides the new rows' layout,
 * so most scroll steps change nothing on the page, and the others draw
 * about a margin's worth of rows at once.
 */
const KEPT_MARGIN_PX = 250;
/** The height a row counts with before any row of its list was measured. */
const FIRST_ROW_ESTIMATE_PX = 44;
/** Rows drawn while the scroll region is not laid out (hidden): enough for any window. */
const ROWS_WITHOUT_LAYOUT = 40;
const WINDOW_TAGS = new Set(['div', 'tbody']);
/** The controls of a row that Tab would reach (rows hold no element with a tab order of its own). */
const ROW_CONTROLS = 'a[href], button, input, select, textarea';

/** key → spec of the lists built since the last `syncWindows`. */
const builtWindows = new Map();
/** key → the lasting state of each list: measured heights, drawn rows, the Tab stop. */
const listWindows = new Map();
/** row node → its row key. */
const rowKeys = new WeakMap();

/**
 * The empty container of a windowed list, for a view's markup; the rows are
 * drawn into it by `syncWindows`. `key` names the list on the page (one list
 * per key); `items` are its records in display order; `row(item, index)`
 * gives the markup of one row, exactly one element. Options: `tag` "div"
 * (default) or "tbody" (the rows are table rows); `className`, `role` and
 * `label` (the accessible name) of the container; `rowKey(item)` (default
 * the item's `id`); `reveal`, the key of a row to scroll into view whenever
 * it differs from the one brought into view before (the selected case).
 */
export function windowedList(key, items, { row, tag = 'div', className = '', role = '', label = '', rowKey = (item) => item.id, reveal = null } = {}) {
  if (!WINDOW_TAGS.has(tag)) throw new TypeError(`windowedList cannot draw into <${tag}>`);
  if (typeof row !== 'function') throw new TypeError('windowedList needs a row builder');
  builtWindows.set(key, { items: Array.isArray(items) ? items : [], row, rowKey, reveal });
  const attributes = html`${className ? html` class="${className}"` : ''}${role ? html` role="${role}"` : ''}${
    label ? html` aria-label="${label}"` : ''
  }`;
  return tag === 'tbody'
    ? html`<tbody data-window="${key}"${attributes}></tbody>`
    : html`<div data-window="${key}"${attributes}></div>`;
}

/**
 * Forgets the lists built since the last `syncWindows`: a paint starts with
 * none, so that a list built outside a paint (a view's markup asked for on
 * its own) is not drawn.
 */
export function forgetBuiltLists() {
  builtWindows.clear();
}

/**
 * Fills every windowed list under `root` with the rows in view, from the
 * lists built since the last call. `beforeDraw` runs once every list has
 * the height of all its rows and before any row is drawn: the place to set
 * scroll offsets back. Lists no longer on the page drop their rows but keep
 * their measures, their Tab stop and the row they last brought into view.
 */
export function syncWindows(root, beforeDraw = () => {}) {
  installWindowListeners();
  const containers = new Map();
  for (const element of root.querySelectorAll('[data-window]')) containers.set(element.dataset.window, element);
  const shown = [];
  for (const [key, spec] of builtWindows) {
    const container = containers.get(key);
    if (!container) continue;
    let list = listWindows.get(key);
    if (!list) {
      list = new ListWindow(key);
      listWindows.set(key, list);
    }
    list.attach(container);
    list.use(spec);
    list.reserve();
    shown.push(list);
  }
  builtWindows.clear();
  for (const list of listWindows.values()) {
    if (!shown.includes(list)) list.detach();
  }
  beforeDraw();
  for (const list of shown) list.draw({ reveal: true });
}

/**
 * Where the focus stands in a windowed list (the row and the element of the
 * row that holds it), or null; `restoreWindowFocus` puts it back after a
 * repaint that took it away.
 */
export function windowFocus() {
  const focused = document.activeElement;
  const found = focused ? rowOf(focused) : null;
  if (!found) return null;
  const { list, node } = found;
  return { key: list.key, row: rowKeys.get(node), path: pathWithin(node, focused) };
}

export function restoreWindowFocus(saved) {
  if (!saved) return false;
  const list = listWindows.get(saved.key);
  const entry = list?.drawn.get(saved.row);
  if (!entry) return false;
  (elementAt(entry.node, saved.path) ?? entry.node).focus({ preventScroll: true });
  return true;
}

function pathWithin(root, element) {
  const path = [];
  for (let node = element; node && node !== root; node = node.parentElement) {
    path.unshift([...node.parentElement.children].indexOf(node));
  }
  return path;
}

function elementAt(root, path) {
  let node = root;
  for (const index of path) {
    node = node?.children[index];
  }
  return node && typeof node.focus === 'function' ? node : null;
}

/** The windowed list and drawn row that hold `element`, or null. */
function rowOf(element) {
  for (let node = element; node instanceof Element; node = node.parentElement) {
    const container = node.parentElement;
    if (container?.dataset?.window !== undefined && rowKeys.has(node)) {
      const list = listWindows.get(container.dataset.window);
      return list && list.container === container ? { list, node } : null;
    }
  }
  return null;
}

let listenersInstalled = false;

function installWindowListeners() {
  if (listenersInstalled || typeof document === 'undefined') return;
  listenersInstalled = true;
  // Scroll events do not bubble; a capturing listener sees those of every region.
  document.addEventListener('scroll', onWindowScroll, true);
  document.addEventListener('keydown', onWindowKey);
  document.addEventListener('focusin', onWindowFocus);
  window.addEventListener('resize', () => scheduleDraw([...listWindows.values()]));
}

/** list → true while every reason to draw it at the next frame is a scroll. */
const pendingDraws = new Map();
let drawFrame = 0;

function scheduleDraw(lists, { scrolled = false } = {}) {
  for (const list of lists) {
    if (list.container) pendingDraws.set(list, scrolled && (pendingDraws.get(list) ?? true));
  }
  if (drawFrame || pendingDraws.size === 0) return;
  drawFrame = requestAnimationFrame(() => {
    drawFrame = 0;
    const lists = [...pendingDraws];
    pendingDraws.clear();
    for (const [list, onlyScrolled] of lists) list.draw({ scrolled: onlyScrolled });
  });
}

function onWindowScroll(event) {
  const scroller = event.target;
  if (!(scroller instanceof Element)) return;
  const lists = [];
  for (const list of listWindows.values()) {
    if (list.scroller !== scroller) continue;
    // The offset a drawing set to keep the rows in place needs no drawing of its own.
    const own = list.ownScrollTop === scroller.scrollTop;
    list.ownScrollTop = null;
    if (!own) lists.push(list);
  }
  scheduleDraw(lists, { scrolled: true });
}

function onWindowFocus(event) {
  const found = event.target instanceof Element ? rowOf(event.target) : null;
  if (found) found.list.setTabStop(rowKeys.get(found.node));
}

const KEY_MOVES = Object.freeze({
  ArrowDown: (index) => index + 1,
  ArrowUp: (index) => index - 1,
  Home: () => 0,
  End: (_, count) => count - 1,
  PageDown: (index, _, page) => index + page,
  PageUp: (index, _, page) => index - page,
});

/** Arrow keys, Home/End and Page Up/Down on a focused row move the focus between the rows. */
function onWindowKey(event) {
  const key = keyOf(event);
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || !Object.hasOwn(KEY_MOVES, key)) return;
  const node = event.target;
  if (!(node instanceof Element) || !rowKeys.has(node)) return;
  const found = rowOf(node);
  if (!found || found.node !== node) return;
  const { list } = found;
  const index = list.indexOf(rowKeys.get(node));
  if (index < 0) return;
  event.preventDefault();
  const count = list.keys.length;
  const target = Math.min(count - 1, Math.max(0, KEY_MOVES[key](index, count, list.pageRows())));
  list.focusIndex(target);
}

/** The lasting state of one windowed list. */
class ListWindow {
  constructor(key) {
    this.key = key;
    this.spec = null;
    this.container = null;
    this.scroller = null;
    this.items = null;
    this.keys = [];
    this.positions = null;
    /** row key → measured height; kept while the page lives, across list reads. */
    this.heights = new Map();
    this.measuredTotal = 0;
    /** row key → { node, markup } of the rows on the page, in display order. */
    this.drawn = new Map();
    /** Height by index (NaN: not measured yet) and the offsets they add up to. */
    this.sizes = new Float64Array(0);
    this.offsets = null;
    this.spacers = null;
    this.revealed = undefined;
    this.tabStop = null;
    /** The drawn row that holds the Tab stop. */
    this.stopNode = null;
    /** The rows first…last-1 drawn by the last placing, and the paint's spec they were built from. */
    this.range = null;
    this.placedSpec = null;
    /** The space last given above and below the drawn rows. */
    this.space = null;
    /** Whether the list was scrolled since it came on the page (it draws the wide margin). */
    this.scrolled = false;
    /** The scroll offset a drawing set itself, whose scroll event is not a reason to draw. */
    this.ownScrollTop = null;
    /** The row at the top of the view when last drawn ({key, shift}), and whether the list is back on the page. */
    this.anchor = null;
    this.comingBack = false;
  }

  attach(container) {
    if (this.container === container) return;
    const previous = this.container;
    this.container = container;
    this.scroller = container.parentElement?.closest('[data-scroll-region]') ?? container.parentElement;
    this.spacers = null;
    this.space = null;
    this.offsets = null;
    if (!previous) {
      // A container back on the page (its region was kept while off it) drops the rows it held.
      container.replaceChildren();
      this.drawn.clear();
      this.range = null;
      this.stopNode = null;
      this.comingBack = true;
      return;
    }
    // The region around the list was drawn afresh: its rows move into the new container.
    for (const { node } of this.drawn.values()) container.append(node);
  }

  /**
   * Off the page, the list keeps only what it needs to come back as it was
   * (the measured heights, the Tab stop, the noted top row). Its records and
   * their keys are let go: the view hands its records over again when the
   * list comes back, and meanwhile thousands of records, often of a list
   * read since, would only hold memory.
   */
  detach() {
    this.container = null;
    this.scrolled = false;
    this.scroller = null;
    this.spacers = null;
    this.space = null;
    this.drawn.clear();
    this.range = null;
    this.stopNode = null;
    this.spec = null;
    this.placedSpec = null;
    this.items = null;
    this.keys = [];
    this.positions = null;
    this.sizes = new Float64Array(0);
    this.offsets = null;
  }

  use(spec) {
    this.spec = spec;
    if (spec.items === this.items) return;
    this.items = spec.items;
    this.keys = spec.items.map((item) => String(spec.rowKey(item)));
    this.positions = null;
    this.sizes = new Float64Array(this.keys.length);
    for (let index = 0; index < this.keys.length; index += 1) {
      this.sizes[index] = this.heights.get(this.keys[index]) ?? Number.NaN;
    }
    this.offsets = null;
  }

  indexOf(key) {
    if (!this.positions) this.positions = new Map(this.keys.map((rowKey, index) => [rowKey, index]));
    return this.positions.get(key) ?? -1;
  }

  estimate() {
    return this.heights.size > 0 ? this.measuredTotal / this.heights.size : FIRST_ROW_ESTIMATE_PX;
  }

  currentOffsets() {
    if (!this.offsets) {
      const count = this.keys.length;
      const estimate = this.estimate();
      const offsets = new Float64Array(count + 1);
      for (let index = 0; index < count; index += 1) {
        const size = this.sizes[index];
        offsets[index + 1] = offsets[index] + (Number.isNaN(size) ? estimate : size);
      }
      this.offsets = offsets;
    }
    return this.offsets;
  }

  /** The index of the row at `y` (list coordinates), within the list. */
  indexAt(y) {
    const offsets = this.currentOffsets();
    let low = 0;
    let high = this.keys.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (offsets[middle] <= y) low = middle;
      else high = middle - 1;
    }
    return Math.max(0, low);
  }

  /** The visible part in list coordinates, and where the list starts in the scroll region. */
  view() {
    const { scroller, container } = this;
    const outer = scroller.getBoundingClientRect();
    const inner = container.getBoundingClientRect();
    const start = inner.top - outer.top - scroller.clientTop + scroller.scrollTop;
    // A sticky table head covers the top of the rows below it.
    const head = container.localName === 'tbody' ? stickyHeadHeight(container.parentElement) : 0;
    return {
      start,
      top: scroller.scrollTop - start + head,
      height: Math.max(0, scroller.clientHeight - head),
      head,
      hidden: scroller.clientHeight === 0,
    };
  }

  pageRows() {
    const height = this.scroller?.clientHeight ?? 0;
    return Math.max(1, Math.floor(height / Math.max(1, this.estimate())) - 1);
  }

  /** Gives the container the height of all its rows, so that a scroll offset set back fits. */
  reserve() {
    const offsets = this.currentOffsets();
    this.setSpace(0, offsets[this.keys.length]);
  }

  setSpace(above, below) {
    const { container } = this;
    // Space that moves by less than a hundredth of a pixel is left alone: writing it would cost a layout.
    if (this.space && this.space.container === container && Math.abs(this.space.above - above) < 0.01 && Math.abs(this.space.below - below) < 0.01) return;
    this.space = { container, above, below };
    if (container.localName !== 'tbody') {
      const top = `${above}px`;
      const bottom = `${below}px`;
      if (container.style.paddingTop !== top) container.style.paddingTop = top;
      if (container.style.paddingBottom !== bottom) container.style.paddingBottom = bottom;
      return;
    }
    this.spacers ??= { top: this.spacerRow(), bottom: this.spacerRow() };
    const place = (spacer, height, before) => {
      if (height <= 0) {
        spacer.remove();
        return;
      }
      spacer.firstChild.style.height = `${height}px`;
      if (before === undefined) {
        if (container.lastChild !== spacer) container.append(spacer);
      } else if (container.firstChild !== spacer) {
        container.insertBefore(spacer, before);
      }
    };
    place(this.spacers.top, above, container.firstChild);
    place(this.spacers.bottom, below, undefined);
  }

  spacerRow() {
    const row = document.createElement('tr');
    row.className = 'window-spacer';
    row.setAttribute('aria-hidden', 'true');
    const cell = document.createElement('td');
    cell.colSpan = this.container.parentElement?.tHead?.rows[0]?.cells.length || 1;
    cell.style.padding = '0';
    cell.style.border = '0';
    row.append(cell);
    return row;
  }

  /**
   * Draws the rows in view. With `reveal`, first brings the list's `reveal`
   * row into view when it differs from the one brought before. `anchor` is a
   * row index that keeps its place on screen while measures change. A draw
   * after scrolling (`scrolled`) leaves the drawn rows as they are while they
   * still cover the view and the margin kept around it.
   */
  draw({ reveal = false, anchor = null, scrolled = false } = {}) {
    if (!this.container?.isConnected || !this.spec) return;
    let anchorIndex = anchor;
    if (reveal && this.spec.reveal !== this.revealed) {
      this.revealed = this.spec.reveal;
      const index = this.revealed === null || this.revealed === undefined ? -1 : this.indexOf(String(this.revealed));
      if (index >= 0) {
        this.tabStop = this.keys[index];
        this.scrollToIndex(index);
        anchorIndex = index;
      }
    }
    if (anchorIndex === null && this.comingBack) anchorIndex = this.scrollToAnchor();
    this.comingBack = false;
    if (scrolled) this.scrolled = true;
    let keep = scrolled;
    for (let pass = 0; pass < 4; pass += 1) {
      if (!this.drawPass(anchorIndex, keep)) break;
      keep = false;
    }
    if (anchorIndex !== null && this.keys[anchorIndex] === this.tabStop) this.keepInView(anchorIndex);
  }

  /** How far beyond the visible part a drawing reaches. */
  margin() {
    return this.scrolled ? WINDOW_MARGIN_PX : FIRST_MARGIN_PX;
  }

  /**
   * The rows first…last-1 that cover the view and `margin` pixels above and
   * below it (the first rows when the region is not laid out).
   */
  rowsAround(view, margin) {
    const count = this.keys.length;
    if (view.hidden) return { first: 0, last: Math.min(count, ROWS_WITHOUT_LAYOUT) };
    return {
      first: this.indexAt(Math.max(0, view.top - margin)),
      last: Math.min(count, this.indexAt(view.top + view.height + margin) + 1),
    };
  }

  /**
   * One drawing: the rows in view and a margin are placed, then measured
   * after one layout, and the space around them and the scroll offset follow
   * the measures. The page is read once before anything is written and once
   * after, so a drawing costs one layout. With `keep`, rows that still cover
   * the view and the kept margin stay as they are. True when the measures
   * moved the rows so far that the drawn ones no longer cover the view and
   * the kept margin: another pass is needed.
   */
  drawPass(anchorIndex, keep = false) {
    const count = this.keys.length;
    if (count === 0) {
      this.place(0, 0);
      this.setSpace(0, 0);
      return false;
    }
    const view = this.view();
    const drawnRange = this.range;
    if (keep && drawnRange && this.placedSpec === this.spec) {
      const needed = this.rowsAround(view, KEPT_MARGIN_PX);
      if (needed.first >= drawnRange.first && needed.last <= drawnRange.last) {
        this.markTabStop(view);
        this.noteAnchor(view.top);
        return false;
      }
    }
    const offsets = this.currentOffsets();
    const { first, last } = this.rowsAround(view, this.margin());
    const anchorAt = anchorIndex ?? this.indexAt(Math.max(0, view.top));
    const anchorShift = offsets[anchorAt] - view.top;
    this.place(first, last);
    this.setSpace(offsets[first], offsets[count] - offsets[last]);
    this.markTabStop(view);
    if (!this.measure(first, last)) {
      if (!view.hidden) this.noteAnchor(view.top);
      return false;
    }
    const after = this.currentOffsets();
    this.setSpace(after[first], after[count] - after[last]);
    const wanted = after[anchorAt] - anchorShift + view.start - view.head;
    this.setOwnScrollTop(wanted);
    if (view.hidden) return false;
    const top = wanted - view.start + view.head;
    this.noteAnchor(top);
    // Drawn again while rows the view and its margin need are not drawn, so
    // that drawing the same view again (the list back from another module)
    // draws only measured rows and moves nothing.
    const needed = this.rowsAround({ ...view, top }, this.margin());
    return needed.first < first || needed.last > last;
  }

  /** Scrolls to `top` when it is a pixel or more away; the scroll event of that offset needs no drawing of its own. */
  setOwnScrollTop(top) {
    if (Math.abs(this.scroller.scrollTop - top) < 1) return;
    this.scroller.scrollTop = top;
    this.ownScrollTop = this.scroller.scrollTop;
  }

  /** Notes the row at the top of the view and how far above it the view starts. */
  noteAnchor(top) {
    if (this.keys.length === 0) return;
    const index = this.indexAt(Math.max(0, top));
    this.anchor = { key: this.keys[index], index, shift: this.currentOffsets()[index] - top };
  }

  /**
   * A list back on the page (after another module or tab) shows the rows it
   * showed when it left, where they were, whatever measures were taken
   * meanwhile: scrolls to the noted row and returns its index. When the list
   * changed meanwhile (that row is gone or at another place), or the region
   * is not laid out, the region's own offset stands and this returns null.
   */
  scrollToAnchor() {
    const index = this.anchor?.index;
    if (index === undefined || this.keys[index] !== this.anchor.key) return null;
    const view = this.view();
    if (view.hidden) return null;
    const wanted = this.currentOffsets()[index] - this.anchor.shift + view.start - view.head;
    this.setOwnScrollTop(wanted);
    return index;
  }

  /**
   * Puts the rows first…last-1 into the container, keeping every node whose
   * markup is unchanged. A row drawn since the list's last paint is kept as
   * it is: its markup is built again only after a paint, which may have
   * changed it. Rows made afresh get their place and leave the Tab order
   * before they go on the page.
   */
  place(first, last) {
    const { container, spec } = this;
    const wanted = [];
    const fresh = [];
    for (let index = first; index < last; index += 1) {
      const key = this.keys[index];
      const drawn = this.drawn.get(key);
      if (drawn && drawn.spec === spec) {
        wanted.push(drawn);
        continue;
      }
      const markup = spec.row(this.items[index], index);
      const text = String(markup);
      if (drawn && drawn.markup === text) {
        drawn.spec = spec;
        wanted.push(drawn);
      } else {
        const entry = { key, markup: text, spec, node: null, source: markup, previous: drawn?.node ?? null, position: null };
        wanted.push(entry);
        fresh.push(entry);
      }
    }
    if (fresh.length > 0) {
      const nodes = elementsFrom(html`${fresh.map((entry) => entry.source)}`);
      if (nodes.length !== fresh.length) throw new TypeError('a windowed row must be markup of one element');
      fresh.forEach((entry, index) => {
        entry.node = nodes[index];
        entry.source = null;
        rowKeys.set(entry.node, entry.key);
        // Out of the Tab order until it takes the stop, marked before it is
        // on the page, where each change would cost a style recalculation.
        markRowTabStop(entry.node, false);
      });
    }
    this.markPositions(wanted, first);
    const keep = new Set(wanted.map((entry) => entry.node));
    const focused = document.activeElement;
    let refocus = null;
    for (const entry of this.drawn.values()) {
      if (keep.has(entry.node)) continue;
      if (focused && entry.node.contains(focused)) {
        const replacement = fresh.find((candidate) => candidate.previous === entry.node);
        if (replacement) refocus = { node: replacement.node, path: pathWithin(entry.node, focused) };
      }
      entry.node.remove();
    }
    const topSpacer = this.spacers?.top;
    let cursor = container.firstChild === topSpacer && topSpacer ? topSpacer.nextSibling : container.firstChild;
    for (const entry of wanted) {
      entry.previous = null;
      if (entry.node === cursor) cursor = cursor.nextSibling;
      else container.insertBefore(entry.node, cursor);
    }
    this.drawn = new Map(wanted.map((entry) => [entry.key, entry]));
    this.range = { first, last };
    this.placedSpec = spec;
    if (refocus) (elementAt(refocus.node, refocus.path) ?? refocus.node).focus({ preventScroll: true });
  }

  /** The rows' places in the whole list, for assistive technology; only those that moved are written. */
  markPositions(entries, first) {
    const { container } = this;
    const table = container.localName === 'tbody';
    const headRows = table ? container.parentElement?.tHead?.rows.length ?? 0 : 0;
    const count = this.keys.length;
    if (table) setAttribute(container.parentElement, 'aria-rowcount', String(count + headRows));
    entries.forEach((entry, offset) => {
      const position = first + offset + 1 + headRows;
      if (entry.position === position && entry.count === count) return;
      entry.position = position;
      entry.count = count;
      if (table) {
        setAttribute(entry.node, 'aria-rowindex', String(position));
      } else {
        setAttribute(entry.node, 'aria-posinset', String(position));
        setAttribute(entry.node, 'aria-setsize', String(count));
      }
    });
  }

  /**
   * One drawn row takes the Tab stop: the last focused or revealed row when
   * drawn, else the first in view. The controls inside the other rows leave
   * the Tab order, so that Tab enters the list at that row, goes on to its
   * controls and then leaves the list; the arrow keys move between rows.
   * Only the rows that take or give up the stop are written here: rows made
   * afresh left the Tab order as they were made (`place`).
   */
  markTabStop(view) {
    let stop = this.drawn.has(this.tabStop) ? this.tabStop : null;
    if (!stop && this.keys.length > 0) {
      const index = view.hidden ? 0 : this.indexAt(Math.max(0, view.top));
      stop = this.drawn.has(this.keys[index]) ? this.keys[index] : this.drawn.keys().next().value;
    }
    this.showTabStop(stop);
  }

  setTabStop(key) {
    this.tabStop = key;
    this.showTabStop(key);
  }

  showTabStop(stop) {
    const stopNode = this.drawn.get(stop)?.node ?? null;
    if (this.stopNode === stopNode) return;
    if (this.stopNode?.isConnected) markRowTabStop(this.stopNode, false);
    this.stopNode = stopNode;
    if (stopNode) markRowTabStop(stopNode, true);
  }

  /** Measures the drawn rows first…last-1 (after one layout); true when a height was new or changed. */
  measure(first, last) {
    const entries = [...this.drawn.values()];
    if (entries.length === 0) return false;
    const tops = entries.map(({ node }) => node.getBoundingClientRect());
    const bottomSpacer = this.spacers?.bottom;
    const end = bottomSpacer?.isConnected ? bottomSpacer.getBoundingClientRect().top : null;
    let changed = false;
    for (let offset = 0; offset < entries.length; offset += 1) {
      const rect = tops[offset];
      const next = offset + 1 < entries.length ? tops[offset + 1].top : end ?? rect.bottom;
      const height = Math.max(0, next - rect.top);
      const index = first + offset;
      if (index >= last) break;
      const key = entries[offset].key;
      const before = this.heights.get(key);
      if (before !== undefined && Math.abs(before - height) < 0.5) continue;
      this.measuredTotal += height - (before ?? 0);
      this.heights.set(key, height);
      this.sizes[index] = height;
      changed = true;
    }
    if (changed) this.offsets = null;
    return changed;
  }

  /** Scrolls so that row `index` is in view, moving as little as possible. */
  scrollToIndex(index) {
    const offsets = this.currentOffsets();
    const view = this.view();
    const top = offsets[index];
    const bottom = offsets[index + 1];
    if (top < view.top) this.scroller.scrollTop = view.start + top - view.head;
    else if (bottom > view.top + view.height) this.scroller.scrollTop = view.start + bottom - view.height - view.head;
  }

  /** After drawing: moves the drawn row `index` fully into view when measures left it cut. */
  keepInView(index) {
    const entry = this.drawn.get(this.keys[index]);
    if (!entry) return;
    const rect = entry.node.getBoundingClientRect();
    const outer = this.scroller.getBoundingClientRect();
    const head = this.container.localName === 'tbody' ? stickyHeadHeight(this.container.parentElement) : 0;
    const top = outer.top + this.scroller.clientTop + head;
    const bottom = outer.top + this.scroller.clientTop + this.scroller.clientHeight;
    let shift = 0;
    if (rect.top < top) shift = rect.top - top;
    else if (rect.bottom > bottom) shift = Math.min(rect.bottom - bottom, rect.top - top);
    if (Math.abs(shift) >= 1) {
      this.scroller.scrollTop += shift;
      this.drawPass(index);
    }
  }

  /** Moves the focus to row `index`, drawing it first. */
  focusIndex(index) {
    this.tabStop = this.keys[index];
    this.scrollToIndex(index);
    this.draw({ anchor: index });
    const entry = this.drawn.get(this.keys[index]);
    if (!entry) return;
    this.setTabStop(entry.key);
    entry.node.focus({ preventScroll: true });
  }
}

/** Gives a drawn row the list's Tab stop (its controls in the Tab order) or takes it away. */
function markRowTabStop(node, current) {
  setAttribute(node, 'tabindex', current ? '0' : '-1');
  for (const control of node.querySelectorAll(ROW_CONTROLS)) {
    if (current) control.removeAttribute('tabindex');
    else setAttribute(control, 'tabindex', '-1');
  }
}

function setAttribute(element, name, value) {
  if (element && element.getAttribute(name) !== value) element.setAttribute(name, value);
}

function stickyHeadHeight(table) {
  const head = table?.tHead;
  const cell = head?.rows[0]?.cells[0];
  if (!cell || getComputedStyle(cell).position !== 'sticky') return 0;
  return head.getBoundingClientRect().height;
}
