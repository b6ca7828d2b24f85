// Display vocabulary and formatting shared by every view: the Chinese labels
// of the coded vocabularies, the suggestion lists, safe HTML building, the
// icon reference, and the time, money and size rules.
//
// Time rule: the backend speaks UTC `Timestamp` texts; the page shows every
// instant in Asia/Shanghai, reads every typed date or time as wall-clock time
// at +08:00 and takes a day as 00:00 to 23:59:59.999 at +08:00, whatever the
// machine's own time zone.
//
// HTML rule: markup is built only with the `html` tagged template, which
// escapes every interpolated value. Markup built by `html` (or `icon`) nests
// without being escaped again; anything else (data, labels, codes) is text.
// Interpolate data only into element text or into quoted attribute values.

export const SHANGHAI_TZ = 'Asia/Shanghai';
export const SHANGHAI_OFFSET = '+08:00';

/**
 * The platform the page runs on, read from the browser's own description:
 * `word` for the rail ("macOS", "Linux" or "Windows") and `mac` for the
 * spelling of the shortcut hints (⌘ on a Mac, Ctrl elsewhere). A user agent
 * that names a Mac in any case is a Mac; one that names Linux, or a
 * `navigator.platform` that does, is Linux; anything else is Windows.
 */
export function detectPlatform(userAgent, platform) {
  const agent = String(userAgent ?? '');
  if (/mac/i.test(agent)) return Object.freeze({ word: 'macOS', mac: true });
  if (/linux/i.test(agent) || /linux/i.test(String(platform ?? ''))) {
    return Object.freeze({ word: 'Linux', mac: false });
  }
  return Object.freeze({ word: 'Windows', mac: false });
}

export const PLATFORM =
  typeof navigator !== 'undefined'
    ? detectPlatform(navigator.userAgent, navigator.platform)
    : detectPlatform('', '');

export const isMac = PLATFORM.mac;

// ---------------------------------------------------------------------------
// Label tables (code → label, in display order) and suggestion lists.

export const EVENT_TYPE_LABELS = Object.freeze({
  phone: '电话',
  meeting: '会谈',
  wechat: '微信沟通',
  material: '材料收发',
  document: '文书',
  hearing: '开庭',
  other: '其他',
});

export const EVENT_TYPE_OPTIONS = Object.freeze(
  Object.entries(EVENT_TYPE_LABELS).map(([value, label]) => Object.freeze({ value, label })),
);

export const EVENT_SOURCE_LABELS = Object.freeze({
  manual: '手工记录',
  material_archive: '材料归档',
  meeting_confirmed: '会谈确认',
  ai_confirmed: 'AI 整理确认',
  imported: '导入',
});

export const PARTY_ROLE_LABELS = Object.freeze({
  client: '委托人',
  opponent: '对方当事人',
  contact: '联系人',
  court: '法院/机构',
  other: '其他',
});

export const TASK_KIND_LABELS = Object.freeze({
  todo: '待办',
  deadline: '期限',
  hearing: '开庭',
  appointment: '日程',
});

export const TASK_STATUS_LABELS = Object.freeze({
  open: '未完成',
  done: '已完成',
  cancelled: '已取消',
  candidate: '候选',
});

export const MATERIAL_SOURCE_LABELS = Object.freeze({
  file: '本地文件',
  image: '图片',
  chat_export: '聊天导出',
  folder: '文件夹',
  other: '其他来源',
});

export const MATERIAL_STATUS_LABELS = Object.freeze({
  archived: '已归档',
  missing: '原件缺失',
});

export const REPORT_KIND_LABELS = Object.freeze({
  work_log: '办案日志',
  client_report: '客户汇报',
  review_summary: '复盘总结',
});

export const STAGE_OPTIONS = Object.freeze(['咨询', '立案', '庭前准备', '开庭', '判决', '执行', '结案', '归档']);

export const MATERIAL_CATEGORIES = Object.freeze(['证据材料', '诉讼文书', '委托手续', '微信材料', '会谈记录', '其他']);

/**
 * The label of `code` in `table`, or `fallback` when the table has none.
 * Only the table's own entries count, so a code such as "constructor" never
 * reaches an inherited property.
 */
export function labelOf(table, code, fallback = code) {
  return Object.hasOwn(table, code) ? table[code] : fallback;
}

// ---------------------------------------------------------------------------
// HTML.

const NEEDS_ESCAPE = /[&<>"']/;

/**
 * Replaces &, <, >, " and ' (in that order) by their entities, so that the
 * value is safe as element text or inside a quoted attribute. null and
 * undefined give "".
 */
export function escapeHtml(value) {
  if (value === null || value === undefined) return '';
  const text = String(value);
  // Most values hold none of the five characters: thousands of rows and options skip the replaces.
  if (!NEEDS_ESCAPE.test(text)) return text;
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

/** Markup that is already safe: made only by `html`, `icon` or `trustedHtml`. */
class SafeHtml {
  #text;
  constructor(text) {
    this.#text = text;
  }
  toString() {
    return this.#text;
  }
}

function renderValue(value) {
  if (value instanceof SafeHtml) return value.toString();
  if (Array.isArray(value)) return value.map(renderValue).join('');
  if (value === null || value === undefined || value === false) return '';
  return escapeHtml(value);
}

/**
 * Tagged template for markup. Each interpolated value is escaped, except
 * markup made by `html` itself (or `icon`, `trustedHtml`); arrays are joined
 * with nothing between the items; null, undefined and false give nothing.
 * The result is a markup value whose `toString()` is the HTML text.
 */
export function html(strings, ...values) {
  let text = strings[0];
  for (let index = 0; index < values.length; index += 1) {
    text += renderValue(values[index]) + strings[index + 1];
  }
  return new SafeHtml(text);
}

/**
 * The one explicit way to mark a text as markup without escaping it. Only
 * for fixed markup written in the program's own source, never for data.
 */
export function trustedHtml(text) {
  return new SafeHtml(String(text));
}

/** True for markup made by `html`, `icon` or `trustedHtml`. */
export function isHtml(value) {
  return value instanceof SafeHtml;
}

/**
 * Replaces the content of `element` with markup. Refuses plain texts, so
 * that nothing reaches `innerHTML` without passing through `html`.
 */
export function setHtml(element, markup) {
  if (!(markup instanceof SafeHtml)) {
    throw new TypeError('setHtml expects markup built with html``');
  }
  element.innerHTML = markup.toString();
}

/** One `<option>`, marked chosen when `selected`. */
export function option(value, label, selected = false) {
  return html`<option value="${value}"${selected ? html` selected` : ''}>${label}</option>`;
}

/** The last segment of a path, split at "/" or "\". */
export function fileNameOf(path) {
  const parts = String(path ?? '').split(/[\\/]/);
  return parts[parts.length - 1];
}

/**
 * The one element that `markup` describes, made from it (a table row too).
 * Refuses plain texts, and markup of no element or of several.
 */
export function elementFrom(markup) {
  const [element, more] = elementsFrom(markup);
  if (!element || more) throw new TypeError('elementFrom expects markup of one element');
  return element;
}

function elementsFrom(markup) {
  if (!(markup instanceof SafeHtml)) {
    throw new TypeError('elementFrom expects markup built with html``');
  }
  const template = document.createElement('template');
  template.innerHTML = markup.toString();
  return [...template.content.children];
}

/**
 * An inline SVG that uses the sprite symbol `#i-<name>`, hidden from
 * assistive technology.
 */
export function icon(name, className = 'icon') {
  return html`<svg class="${className}" aria-hidden="true" focusable="false"><use href="#i-${name}"></use></svg>`;
}

// ---------------------------------------------------------------------------
// Regions.
//
// The page is painted in regions. A region is the markup of one element,
// built from the state on every repaint and put on the page afresh only when
// that markup changed: an unchanged region keeps its nodes, so a change costs
// the browser only what changed. The window's fixed parts are the shell's
// regions (main.js). A view may mark a part of its markup as a region of its
// own (`region`): the markup around it then holds only a stand-in, so the
// part and its surroundings are repainted apart, and a change on one side
// leaves the other's nodes in place. That suits a part the browser is slow to
// make afresh, such as a select of every case: thousands of options to
// parse, style and measure. Such a part is also kept while it is off the
// page (another module is shown), and comes back as it was when its markup
// is still the same.

/** key → { node, markup } of every region on the page, and of the marked ones off it. */
const regionNodes = new Map();
/** The keys of the regions that views mark. */
const markedKeys = new Set();
/** [key, markup] of the regions marked since the last paint, inner ones first. */
const markedRegions = [];

/**
 * A part of a view's markup (exactly one element) painted as a region of its
 * own under `key` (unique on the page); returns the stand-in that the
 * surrounding markup holds.
 */
export function region(key, markup) {
  markedRegions.push([key, markup]);
  markedKeys.add(key);
  return html`<template data-region="${key}"></template>`;
}

/**
 * Starts a paint: forgets the regions and windowed lists marked by markup
 * built outside a paint (a view's markup asked for on its own), so that only
 * what this paint builds is put on the page.
 */
export function startPaint() {
  markedRegions.length = 0;
  builtWindows.clear();
}

/**
 * The node of region `key` drawn from `markup`: the one on the page when it
 * was drawn from the same markup (noted in `painted.kept`), else a new one
 * (the one it replaces noted in `painted.replaced`).
 */
function regionNode(key, markup, painted) {
  const text = String(markup);
  const held = regionNodes.get(key);
  if (held && held.markup === text) {
    painted.kept.push(held.node);
    return { node: held.node, previous: null };
  }
  const node = elementFrom(markup);
  regionNodes.set(key, { node, markup: text });
  if (held) painted.replaced.push(held.node);
  return { node, previous: held?.node ?? null };
}

/**
 * Gives `parent` the regions `entries` ([key, markup or a standing node], in
 * order), then paints the regions that the views marked in them. `painted`
 * ({kept: [], replaced: []}) gathers the nodes kept and those replaced.
 */
export function paintRegions(parent, entries, painted) {
  const wanted = entries.map(([key, markup]) => (markup instanceof Node ? markup : regionNode(key, markup, painted).node));
  const keep = new Set(wanted);
  for (const child of [...parent.childNodes]) {
    if (!keep.has(child)) child.remove();
  }
  let cursor = parent.firstChild;
  for (const node of wanted) {
    if (node === cursor) cursor = cursor.nextSibling;
    else parent.insertBefore(node, cursor);
  }
}

/**
 * Paints the regions marked since the last call into their places under
 * `root`: into their stand-ins where the markup around them was drawn
 * afresh, else over their old nodes. Then forgets every shell region no
 * longer on the page.
 */
export function paintMarkedRegions(root, painted) {
  // Outer regions first, so that the stand-ins of the inner ones are on the page.
  for (const [key, markup] of markedRegions.splice(0).reverse()) {
    const { node, previous } = regionNode(key, markup, painted);
    const standIn = root.querySelector(`template[data-region="${CSS.escape(key)}"]`);
    if (standIn) standIn.replaceWith(node);
    else if (previous?.isConnected) previous.replaceWith(node);
  }
  for (const [key, { node }] of regionNodes) {
    if (!node.isConnected && !markedKeys.has(key)) regionNodes.delete(key);
  }
}

// ---------------------------------------------------------------------------
// Case options.

/** The options of each case list read, per kind: WeakMap(list → Map(kind → options)). */
const caseOptionsByList = new WeakMap();

function caseOptionTexts(cases, markArchived, activeOnly) {
  let variants = caseOptionsByList.get(cases);
  if (!variants) {
    variants = new Map();
    caseOptionsByList.set(cases, variants);
  }
  const variant = `${markArchived ? 'marked' : 'plain'}:${activeOnly ? 'active' : 'all'}`;
  let built = variants.get(variant);
  if (!built) {
    const listed = activeOnly ? cases.filter((item) => item.status === 'active') : cases;
    const label = (item) => (markArchived && item.status === 'archived' ? `${item.title}（已归档）` : item.title);
    built = {
      ids: listed.map((item) => item.id),
      texts: listed.map((item) => String(html`<option value="${item.id}">${label(item)}</option>`)),
      selected: (at) => String(html`<option value="${listed[at].id}" selected>${label(listed[at])}</option>`),
      index: null,
      last: null,
    };
    variants.set(variant, built);
  }
  return built;
}

/**
 * The `<option>` markup of the cases of one `case_list` read, in list order:
 * value the id, text the title (followed by "（已归档）" for an archived case
 * when `markArchived`), `selectedId` selected. `activeOnly` offers only the
 * active cases, plus the case `alsoOffer` when it is listed. Built once per
 * list read (the list object, compared with ===) and kind, and joined again
 * only for another selection: the selects that hold every case are drawn on
 * every repaint, and thousands of options take long to build.
 */
export function caseOptions(cases, selectedId = '', { markArchived = false, activeOnly = false, alsoOffer = '' } = {}) {
  const list = Array.isArray(cases) ? cases : [];
  if (activeOnly && alsoOffer && list.some((item) => item.id === alsoOffer && item.status !== 'active')) {
    // A listed archived case offered with the active ones: rare enough to build as it comes.
    const offered = list.filter((item) => item.status === 'active' || item.id === alsoOffer);
    return caseOptions(offered, selectedId, { markArchived });
  }
  const built = caseOptionTexts(list, markArchived, activeOnly);
  const chosen = selectedId ?? '';
  if (built.last?.chosen === chosen) return built.last.markup;
  built.index ??= new Map(built.ids.map((id, index) => [id, index]));
  const at = built.index.get(chosen) ?? -1;
  const text =
    at < 0
      ? built.texts.join('')
      : built.texts.slice(0, at).join('') + built.selected(at) + built.texts.slice(at + 1).join('');
  built.last = { chosen, markup: new SafeHtml(text) };
  return built.last.markup;
}

// ---------------------------------------------------------------------------
// Windowed lists.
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

/** Drawn beyond the visible part, above and below, in CSS pixels. */
const WINDOW_MARGIN_PX = 480;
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

const pendingDraws = new Set();
let drawFrame = 0;

function scheduleDraw(lists) {
  for (const list of lists) if (list.container) pendingDraws.add(list);
  if (drawFrame || pendingDraws.size === 0) return;
  drawFrame = requestAnimationFrame(() => {
    drawFrame = 0;
    const lists = [...pendingDraws];
    pendingDraws.clear();
    for (const list of lists) list.draw();
  });
}

function onWindowScroll(event) {
  const scroller = event.target;
  if (!(scroller instanceof Element)) return;
  scheduleDraw([...listWindows.values()].filter((list) => list.scroller === scroller));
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
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || !Object.hasOwn(KEY_MOVES, event.key)) return;
  const node = event.target;
  if (!(node instanceof Element) || !rowKeys.has(node)) return;
  const found = rowOf(node);
  if (!found || found.node !== node) return;
  const { list } = found;
  const index = list.indexOf(rowKeys.get(node));
  if (index < 0) return;
  event.preventDefault();
  const count = list.keys.length;
  const target = Math.min(count - 1, Math.max(0, KEY_MOVES[event.key](index, count, list.pageRows())));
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
  }

  attach(container) {
    if (this.container === container) return;
    const previous = this.container;
    this.container = container;
    this.scroller = container.parentElement?.closest('[data-scroll-region]') ?? container.parentElement;
    this.spacers = null;
    this.offsets = null;
    if (!previous) {
      // A container back on the page (its region was kept while off it) drops the rows it held.
      container.replaceChildren();
      this.drawn.clear();
      return;
    }
    // The region around the list was drawn afresh: its rows move into the new container.
    for (const { node } of this.drawn.values()) container.append(node);
  }

  detach() {
    this.container = null;
    this.scroller = null;
    this.spacers = null;
    this.drawn.clear();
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
    return { start, top: scroller.scrollTop - start + head, height: Math.max(0, scroller.clientHeight - head), head };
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
   * row index that keeps its place on screen while measures change.
   */
  draw({ reveal = false, anchor = null } = {}) {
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
    for (let pass = 0; pass < 4; pass += 1) {
      const moved = this.drawPass(anchorIndex);
      if (!moved) break;
    }
    if (anchorIndex !== null && this.keys[anchorIndex] === this.tabStop) this.keepInView(anchorIndex);
  }

  /** One drawing: place the rows in view, measure them; true when measures changed. */
  drawPass(anchorIndex) {
    const count = this.keys.length;
    if (count === 0) {
      this.place(0, 0);
      this.setSpace(0, 0);
      return false;
    }
    const offsets = this.currentOffsets();
    const view = this.view();
    let first;
    let last;
    if (this.scroller.clientHeight === 0) {
      first = 0;
      last = Math.min(count, ROWS_WITHOUT_LAYOUT);
    } else {
      first = this.indexAt(Math.max(0, view.top - WINDOW_MARGIN_PX));
      last = Math.min(count, this.indexAt(view.top + view.height + WINDOW_MARGIN_PX) + 1);
    }
    const anchorAt = anchorIndex ?? this.indexAt(Math.max(0, view.top));
    const anchorShift = offsets[anchorAt] - view.top;
    this.place(first, last);
    this.setSpace(offsets[first], offsets[count] - offsets[last]);
    this.markTabStop(view);
    if (!this.measure(first, last)) return false;
    const after = this.currentOffsets();
    this.setSpace(after[first], after[count] - after[last]);
    const wanted = after[anchorAt] - anchorShift + view.start - view.head;
    if (Math.abs(this.scroller.scrollTop - wanted) >= 1) this.scroller.scrollTop = wanted;
    return true;
  }

  /** Puts the rows first…last-1 into the container, keeping every node whose markup is unchanged. */
  place(first, last) {
    const { container, spec } = this;
    const wanted = [];
    const fresh = [];
    for (let index = first; index < last; index += 1) {
      const key = this.keys[index];
      const markup = spec.row(this.items[index], index);
      const text = String(markup);
      const drawn = this.drawn.get(key);
      if (drawn && drawn.markup === text) {
        wanted.push(drawn);
      } else {
        const entry = { key, markup: text, node: null, source: markup, previous: drawn?.node ?? null };
        wanted.push(entry);
        fresh.push(entry);
      }
    }
    if (fresh.length > 0) {
      const nodes = elementsFrom(html`${fresh.map((entry) => entry.source)}`);
      if (nodes.length !== fresh.length) throw new TypeError('a windowed row must be markup of one element');
      fresh.forEach((entry, index) => {
        entry.node = nodes[index];
        rowKeys.set(entry.node, entry.key);
      });
    }
    const keep = new Set(wanted.map((entry) => entry.node));
    const focused = document.activeElement;
    let refocus = null;
    for (const entry of this.drawn.values()) {
      if (keep.has(entry.node)) continue;
      const replacement = fresh.find((candidate) => candidate.previous === entry.node);
      if (replacement && focused && entry.node.contains(focused)) {
        refocus = { node: replacement.node, path: pathWithin(entry.node, focused) };
      }
      entry.node.remove();
    }
    const topSpacer = this.spacers?.top;
    let cursor = container.firstChild === topSpacer && topSpacer ? topSpacer.nextSibling : container.firstChild;
    for (const entry of wanted) {
      if (entry.node === cursor) cursor = cursor.nextSibling;
      else container.insertBefore(entry.node, cursor);
    }
    this.drawn = new Map(wanted.map(({ key, markup, node }) => [key, { key, markup, node }]));
    const table = container.localName === 'tbody';
    const headRows = table ? container.parentElement?.tHead?.rows.length ?? 0 : 0;
    const count = String(this.keys.length);
    if (table) setAttribute(container.parentElement, 'aria-rowcount', String(this.keys.length + headRows));
    wanted.forEach(({ node }, offset) => {
      const position = String(first + offset + 1 + headRows);
      if (table) {
        setAttribute(node, 'aria-rowindex', position);
      } else {
        setAttribute(node, 'aria-posinset', position);
        setAttribute(node, 'aria-setsize', count);
      }
    });
    if (refocus) (elementAt(refocus.node, refocus.path) ?? refocus.node).focus({ preventScroll: true });
  }

  /**
   * One drawn row takes the Tab stop: the last focused or revealed row when
   * drawn, else the first in view. The controls inside the other rows leave
   * the Tab order, so that Tab enters the list at that row, goes on to its
   * controls and then leaves the list; the arrow keys move between rows.
   */
  markTabStop(view) {
    let stop = this.drawn.has(this.tabStop) ? this.tabStop : null;
    if (!stop && this.keys.length > 0) {
      const index = this.scroller.clientHeight === 0 ? 0 : this.indexAt(Math.max(0, view.top));
      stop = this.drawn.has(this.keys[index]) ? this.keys[index] : this.drawn.keys().next().value;
    }
    this.showTabStop(stop);
  }

  setTabStop(key) {
    this.tabStop = key;
    this.showTabStop(key);
  }

  showTabStop(stop) {
    for (const [key, { node }] of this.drawn) {
      const current = key === stop;
      setAttribute(node, 'tabindex', current ? '0' : '-1');
      for (const control of node.querySelectorAll(ROW_CONTROLS)) {
        if (current) control.removeAttribute('tabindex');
        else setAttribute(control, 'tabindex', '-1');
      }
    }
  }

  /** Measures the drawn rows first…last-1; true when a height changed. */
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

function setAttribute(element, name, value) {
  if (element && element.getAttribute(name) !== value) element.setAttribute(name, value);
}

function stickyHeadHeight(table) {
  const head = table?.tHead;
  const cell = head?.rows[0]?.cells[0];
  if (!cell || getComputedStyle(cell).position !== 'sticky') return 0;
  return head.getBoundingClientRect().height;
}

// ---------------------------------------------------------------------------
// Instants.

const shanghaiFormatter = new Intl.DateTimeFormat('en-CA', {
  timeZone: SHANGHAI_TZ,
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
});

const pad2 = (number) => String(number).padStart(2, '0');
const pad4 = (number) => String(number).padStart(4, '0');

/**
 * A valid Date for an ISO text or a Date, or null when the value is empty
 * or names no instant.
 */
function readInstant(value) {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value;
  if (value === null || value === undefined || value === '') return null;
  const date = new Date(String(value));
  return Number.isNaN(date.getTime()) ? null : date;
}

/**
 * The wall-clock parts of an instant in Asia/Shanghai as texts (`year` with
 * four digits, the others with two), or null for a missing instant.
 */
export function shanghaiParts(value) {
  const date = readInstant(value);
  if (!date) return null;
  const parts = {};
  for (const { type, value: text } of shanghaiFormatter.formatToParts(date)) parts[type] = text;
  return {
    year: pad4(parts.year),
    month: parts.month,
    day: parts.day,
    hour: parts.hour === '24' ? '00' : parts.hour,
    minute: parts.minute,
  };
}

/** "YYYY-MM-DD HH:mm" at +08:00, or the fallback for a missing instant. */
export function formatDateTime(value, fallback = '—') {
  const p = shanghaiParts(value);
  return p ? `${p.year}-${p.month}-${p.day} ${p.hour}:${p.minute}` : fallback;
}

/** "YYYY-MM-DD" at +08:00, or the fallback for a missing instant. */
export function formatDate(value, fallback = '—') {
  const p = shanghaiParts(value);
  return p ? `${p.year}-${p.month}-${p.day}` : fallback;
}

/** "HH:mm" at +08:00, or the fallback for a missing instant. */
export function formatTime(value, fallback = '—') {
  const p = shanghaiParts(value);
  return p ? `${p.hour}:${p.minute}` : fallback;
}

/** The date key "YYYY-MM-DD" of an instant at +08:00, or "". */
export function dateKey(value) {
  return formatDate(value, '');
}

/** The date key of now at +08:00. */
export function todayKey() {
  return dateKey(new Date());
}

/** The value "YYYY-MM-DDTHH:mm" at +08:00 for a date-time input, or "". */
export function toDateTimeInput(value) {
  const p = shanghaiParts(value);
  return p ? `${p.year}-${p.month}-${p.day}T${p.hour}:${p.minute}` : '';
}

const INPUT_VALUE = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/;

/**
 * A typed date ("YYYY-MM-DD") or date-time ("YYYY-MM-DDTHH:mm") read as
 * wall-clock time at +08:00, written as a UTC `Timestamp`; "" when the text
 * is blank or is not one of the two forms of a real calendar date and time
 * (30 February is refused rather than rolled over into March).
 */
export function fromLocalInput(value) {
  let text = String(value ?? '').trim();
  if (text === '') return '';
  if (text.length === 10) text += 'T00:00';
  const match = INPUT_VALUE.exec(text);
  if (!match) return '';
  const [year, month, day, hour, minute] = match.slice(1).map(Number);
  if (hour > 23 || minute > 59 || !isCalendarDate(year, month, day)) return '';
  const date = new Date(`${text}:00${SHANGHAI_OFFSET}`);
  return Number.isNaN(date.getTime()) ? '' : date.toISOString();
}

/** The years a typed date may name: a form refuses any other. */
export const TYPED_YEARS = Object.freeze({ first: 1900, last: 9999 });

/**
 * True when a typed date or date-time value ("YYYY-MM-DD…") names a year
 * from 1900 to 9999. A date field reads what is typed in the layout of the
 * web view's language, so "2026-12-01" typed where it expects month, day,
 * year can arrive as the year 0001; such a value is refused, never stored.
 * A value that does not begin with a year of four or more digits is false.
 */
export function typedYearInRange(value) {
  const match = /^\s*(\d{4,})-/.exec(String(value ?? ''));
  if (!match) return false;
  const year = Number(match[1]);
  return year >= TYPED_YEARS.first && year <= TYPED_YEARS.last;
}

// ---------------------------------------------------------------------------
// Calendar dates. Arithmetic runs on plain dates in UTC, so no zone or
// daylight-saving shift can move a date.

function isCalendarDate(year, month, day) {
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= daysInMonth(year, month);
}

function daysInMonth(year, month) {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

function parseKey(key) {
  const [year, month, day] = String(key).split('-').map(Number);
  return { year, month, day };
}

function keyOfUtcDate(date) {
  return `${pad4(date.getUTCFullYear())}-${pad2(date.getUTCMonth() + 1)}-${pad2(date.getUTCDate())}`;
}

function utcDate(year, month, day) {
  const date = new Date(Date.UTC(year, month - 1, day));
  // Date.UTC maps the years 0 to 99 onto 1900 to 1999.
  if (year >= 0 && year < 100) date.setUTCFullYear(year);
  return date;
}

/** The date key `days` calendar days after `key` (negative: before). */
export function addDays(key, days) {
  const { year, month, day } = parseKey(key);
  return keyOfUtcDate(utcDate(year, month, day + Number(days)));
}

/** Whole calendar days from date key `from` to date key `to`. */
function daysBetween(from, to) {
  const a = parseKey(from);
  const b = parseKey(to);
  return Math.round((utcDate(b.year, b.month, b.day) - utcDate(a.year, a.month, a.day)) / 86_400_000);
}

/** The date keys of the first and the last day of a month (1 to 12). */
export function monthBounds(year, month) {
  const y = Number(year);
  const m = Number(month);
  return {
    first: `${pad4(y)}-${pad2(m)}-01`,
    last: `${pad4(y)}-${pad2(m)}-${pad2(daysInMonth(y, m))}`,
  };
}

/**
 * The instants bounding one day at +08:00: `from` its 00:00 and `to` its
 * 23:59:59.999, as UTC `Timestamp`s; null when the key is not a real date.
 */
export function dayRangeIso(key) {
  const text = String(key ?? '').trim();
  if (text.length !== 10) return null;
  const from = fromLocalInput(text);
  if (!from) return null;
  const to = new Date(`${text}T23:59:59.999${SHANGHAI_OFFSET}`).toISOString();
  return { from, to };
}

/**
 * The month's first instant and last millisecond at +08:00 as UTC
 * `Timestamp`s (March 2026: 2026-02-28T16:00:00.000Z to
 * 2026-03-31T15:59:59.999Z).
 */
export function monthRangeIso(year, month) {
  const { first, last } = monthBounds(year, month);
  return { from: dayRangeIso(first).from, to: dayRangeIso(last).to };
}

/** `year` and `month` after adding `delta` months, across year ends. */
export function shiftMonth(year, month, delta) {
  const index = Number(year) * 12 + (Number(month) - 1) + Number(delta);
  return { year: Math.floor(index / 12), month: (((index % 12) + 12) % 12) + 1 };
}

/**
 * The 42 cells (six weeks from the Monday on or before the first day) of a
 * month's grid: `date`, `day`, `month`, `outside`, `today`, `selected`.
 */
export function monthCells(year, month, selectedDate = '') {
  const y = Number(year);
  const m = Number(month);
  const first = utcDate(y, m, 1);
  const mondayIndex = (first.getUTCDay() + 6) % 7;
  const today = todayKey();
  const cells = [];
  for (let offset = 0; offset < 42; offset += 1) {
    const date = utcDate(y, m, 1 - mondayIndex + offset);
    const key = keyOfUtcDate(date);
    const cellMonth = date.getUTCMonth() + 1;
    cells.push({
      date: key,
      day: date.getUTCDate(),
      month: cellMonth,
      outside: cellMonth !== m,
      today: key === today,
      selected: key === selectedDate,
    });
  }
  return cells;
}

// ---------------------------------------------------------------------------
// Sizes and money.

/** "512 B", "1.5 KB", "1.0 MB"; a missing or non-numeric count is 0. */
export function formatSize(bytes) {
  const count = Number(bytes);
  const size = Number.isFinite(count) ? count : 0;
  if (size < 1024) return `${size} B`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / (1024 * 1024)).toFixed(1)} MB`;
}

function groupThousands(digits) {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

/** "¥ 450,000.00" for 45,000,000 cents; "—" for null or missing. */
export function formatMoney(cents) {
  if (cents === null || cents === undefined || cents === '') return '—';
  const value = Number(cents);
  if (!Number.isFinite(value)) return '—';
  const whole = Math.round(Math.abs(value));
  const sign = value < 0 && whole !== 0 ? '-' : '';
  const yuan = groupThousands(String(Math.floor(whole / 100)));
  return `¥ ${sign}${yuan}.${pad2(whole % 100)}`;
}

/** A stored amount as the edit form shows it: "1234.50", "" for null. */
export function centsToYuanInput(cents) {
  if (cents === null || cents === undefined || cents === '') return '';
  const value = Number(cents);
  if (!Number.isFinite(value)) return '';
  const whole = Math.round(Math.abs(value));
  const sign = value < 0 && whole !== 0 ? '-' : '';
  return `${sign}${Math.floor(whole / 100)}.${pad2(whole % 100)}`;
}

export const AMOUNT_ERROR = '标的额必须是非负数字';

/**
 * Typed yuan to cents, as the case dialog reads them: blank gives
 * `{cents: null}`; a finite number not below zero gives its cents, rounded
 * half upward on the decimal value the user typed (12.345 gives 1235, where
 * binary floating point would give 1234); anything else, and an amount too
 * large to be sent exactly, gives `{error: AMOUNT_ERROR}`.
 */
export function yuanToCents(text) {
  const trimmed = String(text ?? '').trim();
  if (trimmed === '') return { cents: null };
  const value = Number(trimmed);
  if (!Number.isFinite(value) || value < 0) return { error: AMOUNT_ERROR };
  const cents = decimalTimesHundredRounded(value);
  if (!Number.isSafeInteger(cents)) return { error: AMOUNT_ERROR };
  return { cents };
}

/**
 * Rounds value × 100 half upward, working on the shortest decimal text of
 * the value (the digits the user typed), not on its binary approximation.
 */
function decimalTimesHundredRounded(value) {
  const match = /^(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(value));
  if (!match) return Number.NaN;
  const digits = match[1] + (match[2] ?? '');
  const point = match[1].length + Number(match[3] ?? 0) + 2;
  if (point <= 0) return 0;
  const integerDigits = digits.slice(0, point).padEnd(point, '0');
  const nextDigit = Number(digits[point] ?? '0');
  const rounded = BigInt(integerDigits) + (nextDigit >= 5 ? 1n : 0n);
  return Number(rounded);
}

// ---------------------------------------------------------------------------
// Due dates and event sources.

/**
 * The due text of an instant compared by calendar date at +08:00 with today:
 * "未设置" (muted), "已逾期" (danger), "今天" and "明天" (warning),
 * "n 天后" (warning up to 3 days, muted from 4).
 */
export function relativeDue(iso) {
  const due = dateKey(iso);
  if (!due) return { text: '未设置', tone: 'muted' };
  const days = daysBetween(todayKey(), due);
  if (days < 0) return { text: '已逾期', tone: 'danger' };
  if (days === 0) return { text: '今天', tone: 'warning' };
  if (days === 1) return { text: '明天', tone: 'warning' };
  return { text: `${days} 天后`, tone: days <= 3 ? 'warning' : 'muted' };
}

/**
 * The due text of a task: `relativeDue` of its due time, except that a done
 * or cancelled task is never overdue: past its due date it shows that date
 * ("YYYY-MM-DD" at +08:00), muted.
 */
export function taskDue(task) {
  const due = relativeDue(task?.dueAt);
  if (due.tone === 'danger' && (task.status === 'done' || task.status === 'cancelled')) {
    return { text: formatDate(task.dueAt), tone: 'muted' };
  }
  return due;
}

/** The source label of an event (手工记录 for an unknown source), " · 补记" when backfilled. */
export function eventSourceLabel(event) {
  const label = labelOf(EVENT_SOURCE_LABELS, event?.source, '手工记录');
  return event?.backfilled ? `${label} · 补记` : label;
}
