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

/**
 * Replaces &, <, >, " and ' (in that order) by their entities, so that the
 * value is safe as element text or inside a quoted attribute. null and
 * undefined give "".
 */
export function escapeHtml(value) {
  if (value === null || value === undefined) return '';
  return String(value)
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
  const text = markup.toString();
  if (!text.includes('<template data-kept-region=')) {
    element.innerHTML = text;
    noteKeptRegions(element);
    return;
  }
  const parsed = document.createElement('template');
  parsed.innerHTML = text;
  const reused = [...parsed.content.querySelectorAll('template[data-kept-region]')].map(
    (slot) => keptRegions.get(slot.dataset.keptRegion).node,
  );
  mergeChildren(element, parsed.content);
  // A stand-in whose old parent did not survive takes the old nodes all the same.
  for (const slot of element.querySelectorAll('template[data-kept-region]')) {
    slot.replaceWith(keptRegions.get(slot.dataset.keptRegion).node);
  }
  for (const node of reused) resetFormControls(node);
  noteKeptRegions(element);
}

// ---------------------------------------------------------------------------
// Regions kept across repaints.
//
// The page is repainted whole, and a list of thousands of cases costs far
// more to parse, style, lay out and paint than to build as text. A region
// built through `keptRegion` whose markup is the same as at the last repaint
// keeps the nodes already on the page: the repaint writes a stand-in, and
// `setHtml` keeps the old region and the elements that hold it in place
// (their attributes brought up to date), so the browser has nothing of it to
// redo. Everything else is replaced as before. What the page shows is the
// same either way; only the work is saved.

/** key → { markup, node } of each region on the page. */
const keptRegions = new Map();
/** key → markup of the regions built since the last `setHtml` that held them. */
const builtRegions = new Map();

const OPENING_TAG = /^\s*<([a-z][a-z0-9-]*)/;

/**
 * The markup of a region that may keep its nodes across repaints. `markup`
 * must be one element (its root gets the attribute `data-kept-region`); `key`
 * names the region and must be unique on the page. A kept region shows what
 * its markup says: its form controls are set back to their markup values,
 * except a text field the user is typing in.
 */
export function keptRegion(key, markup) {
  const text = renderValue(markup);
  const opening = OPENING_TAG.exec(text);
  if (!opening || !text.trimEnd().endsWith(`</${opening[1]}>`)) {
    throw new TypeError('keptRegion expects markup of one element');
  }
  builtRegions.set(key, text);
  const kept = keptRegions.get(key);
  if (kept && kept.markup === text) {
    return html`<template data-kept-region="${key}"></template>`;
  }
  const at = opening[0].length;
  return new SafeHtml(`${text.slice(0, at)} data-kept-region="${escapeHtml(key)}"${text.slice(at)}`);
}

/**
 * Gives `target` the children of `source`. A child of `source` that is, or
 * holds, the stand-in of a kept region is matched with the old child that
 * holds that region: the old one stays where it is, takes the new one's
 * attributes and has its own children merged the same way.
 */
function mergeChildren(target, source) {
  const wanted = [];
  for (const child of [...source.childNodes]) {
    wanted.push(survivingCounterpart(target, child) ?? child);
  }
  const keep = new Set(wanted);
  for (const old of [...target.childNodes]) {
    if (!keep.has(old)) old.remove();
  }
  // Survivors are already in order; new nodes go in around them.
  let cursor = target.firstChild;
  for (const node of wanted) {
    if (node === cursor) {
      cursor = cursor.nextSibling;
    } else {
      target.insertBefore(node, cursor);
    }
  }
}

function survivingCounterpart(target, child) {
  if (child.nodeType !== Node.ELEMENT_NODE) return null;
  const slot = child.matches('template[data-kept-region]') ? child : child.querySelector('template[data-kept-region]');
  const kept = slot && keptRegions.get(slot.dataset.keptRegion);
  if (!kept) return null;
  if (slot === child) return kept.node.parentNode === target ? kept.node : null;
  const old = [...target.children].find((candidate) => candidate.contains(kept.node));
  if (!old || old.localName !== child.localName || old === kept.node) return null;
  for (const { name } of [...old.attributes]) {
    if (!child.hasAttribute(name)) old.removeAttribute(name);
  }
  for (const { name, value } of child.attributes) {
    if (old.getAttribute(name) !== value) old.setAttribute(name, value);
  }
  mergeChildren(old, child);
  return old;
}

const TEXT_ENTRY = new Set(['text', 'search', 'email', 'tel', 'url', 'password', 'number', 'textarea']);

/** Sets the controls under `root` back to the values their markup gives. */
function resetFormControls(root) {
  const typingIn = document.activeElement;
  for (const control of root.querySelectorAll('input, select, textarea')) {
    if (control === typingIn && TEXT_ENTRY.has(control.type)) continue;
    if (control.localName === 'select') {
      for (const option of control.options) option.selected = option.defaultSelected;
    } else if (control.type === 'checkbox' || control.type === 'radio') {
      control.checked = control.defaultChecked;
    } else if (control.value !== control.defaultValue) {
      control.value = control.defaultValue;
    }
  }
}

function noteKeptRegions(root) {
  if (builtRegions.size > 0) {
    for (const region of root.querySelectorAll('[data-kept-region]:not(template)')) {
      const key = region.dataset.keptRegion;
      if (builtRegions.has(key)) keptRegions.set(key, { markup: builtRegions.get(key), node: region });
    }
    builtRegions.clear();
  }
  // A region the page no longer shows is forgotten with its nodes.
  for (const [key, kept] of keptRegions) {
    if (!kept.node.isConnected) keptRegions.delete(key);
  }
}

/**
 * `build` with its last result kept: called again with the same arguments
 * (the same list object, compared with ===), it answers the markup it built
 * then. Lists in `state` are replaced, never changed in place, when read again.
 */
export function keepLastBuilt(build) {
  let lastArgs = null;
  let lastResult = null;
  return (...args) => {
    if (!lastArgs || args.length !== lastArgs.length || args.some((arg, index) => arg !== lastArgs[index])) {
      lastArgs = args;
      lastResult = build(...args);
    }
    return lastResult;
  };
}

/**
 * An inline SVG that uses the sprite symbol `#i-<name>`, hidden from
 * assistive technology.
 */
export function icon(name, className = 'icon') {
  return html`<svg class="${className}" aria-hidden="true" focusable="false"><use href="#i-${name}"></use></svg>`;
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

/** The source label of an event (手工记录 for an unknown source), " · 补记" when backfilled. */
export function eventSourceLabel(event) {
  const label = labelOf(EVENT_SOURCE_LABELS, event?.source, '手工记录');
  return event?.backfilled ? `${label} · 补记` : label;
}
