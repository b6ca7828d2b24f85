// The painter's regions (below), and the case options: the option markup
// of every case, built once per case list read, that the case selects of
// every view share.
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

import { elementFrom, html, option, setHtml, trustedHtml } from './dom.js';
import { forgetBuiltLists } from './windowed-lists.js';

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
  forgetBuiltLists();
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
  built.last = { chosen, markup: trustedHtml(text) };
  return built.last.markup;
}

// ---------------------------------------------------------------------------
// Options put in on first use.
//
// A closed select shows one option, yet a select of thousands of options
// costs the browser long to parse, style and measure, and holds their nodes.
// Such a select is drawn with the options it shows (the chosen one) and is
// given all of them the first time it is pressed or focused, before it
// opens: by pointer, by keyboard and by assistive technology alike.

/** key → { version, serial, build } of every select that fills on first use. */
const fillsOnUse = new Map();
let fillListeners = false;
/** A number for each object used as a version, so that the version compared is not held. */
const versionNumbers = new WeakMap();
let lastVersionNumber = 0;

function versionToken(version) {
  if (version === null || (typeof version !== 'object' && typeof version !== 'function')) return version;
  if (!versionNumbers.has(version)) {
    lastVersionNumber += 1;
    versionNumbers.set(version, lastVersionNumber);
  }
  return versionNumbers.get(version);
}

/**
 * The attributes of a select (named `key` on the page) whose full options
 * `build()` gives: they are built and put in when the select is first used,
 * not when it is painted. `version` is anything that changes (compared with
 * ===, and not held) whenever the options would, such as the list read they
 * come from; a select painted for another version is a new select, so one
 * filled before is drawn afresh rather than kept with the old options.
 * `build` is kept until the next paint of the select: it should read what
 * it needs when called rather than hold a list.
 */
export function optionsOnFirstUse(key, version, build) {
  let entry = fillsOnUse.get(key);
  if (!entry) {
    entry = { version: undefined, serial: 0, build };
    fillsOnUse.set(key, entry);
  }
  const token = versionToken(version);
  if (entry.version !== token) {
    entry.version = token;
    entry.serial += 1;
  }
  entry.build = build;
  installFillListeners();
  return html` data-fill-on-use="${key}" data-fill-version="${entry.serial}"`;
}

/**
 * A select that filters by one of the listed cases (`filter.cases`, the
 * filter's `caseId`). Its head is `allLabel` (every case), then the chosen
 * case when the list does not hold it (archived and hidden), as an option of
 * its own titled `titleOf(caseId)` or "当前案卷", so the select never claims
 * every case while one is shown. Closed, it shows only its choice, so it is
 * drawn with the head and the chosen case and gets every case when first
 * pressed or focused (`optionsOnFirstUse`, keyed by `id`): a module's first
 * frame neither waits for nor holds thousands of options. `current()` gives
 * the filter of that later moment ({ cases, caseId }), so nothing here holds
 * on to the list it was drawn from.
 */
export function caseFilterSelect({ id, className, action, label, allLabel, titleOf }, filter, current) {
  const head = ({ cases, caseId }) => {
    const chosen = caseId ? cases.find((item) => item.id === caseId) : null;
    const extra = caseId && !chosen ? option(caseId, titleOf(caseId) || '当前案卷', true) : '';
    return { chosen, first: html`${option('', allLabel, !caseId)}${extra}` };
  };
  const everyOption = () => {
    const now = current();
    return html`${head(now).first}${caseOptions(now.cases, now.caseId)}`;
  };
  const { chosen, first } = head(filter);
  return html`<select id="${id}" class="select ${className}" data-change-action="${action}" aria-label="${label}"${optionsOnFirstUse(
    id,
    filter.cases,
    everyOption,
  )}>
  ${first}${chosen ? option(chosen.id, chosen.title, true) : ''}
</select>`;
}

function installFillListeners() {
  if (fillListeners || typeof document === 'undefined') return;
  fillListeners = true;
  // Capturing, so that the options are in before the select reacts (opens its list, moves its choice).
  for (const type of ['pointerdown', 'mousedown', 'touchstart', 'focusin', 'keydown']) {
    document.addEventListener(type, fillOnUse, true);
  }
}

function fillOnUse(event) {
  const select = event.target instanceof Element ? event.target.closest('select[data-fill-on-use]') : null;
  if (!select || select.dataset.filled !== undefined) return;
  const entry = fillsOnUse.get(select.dataset.fillOnUse);
  if (!entry) return;
  select.dataset.filled = '';
  setHtml(select, entry.build());
}
