// The time, money and size rules: how instants, dates, amounts, byte
// counts, due dates and file paths are shown, and how typed dates and
// amounts are read.
//
// Time rule: the backend speaks UTC `Timestamp` texts; the page shows every
// instant in Asia/Shanghai, reads every typed date or time as wall-clock time
// at +08:00 and takes a day as 00:00 to 23:59:59.999 at +08:00, whatever the
// machine's own time zone.
//
// Money rule: amounts travel as integer cents (`amountCents`, null when
// absent); the user types yuan.

export const SHANGHAI_TZ = 'Asia/Shanghai';
export const SHANGHAI_OFFSET = '+08:00';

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

/**
 * A count of cents as the parts of its yuan text: `sign` ("-" or ""),
 * `yuan` (the whole yuan as digits) and `fen` (two digits); null for a
 * missing or non-numeric amount. A fraction of a cent rounds to the nearest.
 */
function yuanParts(cents) {
  if (cents === null || cents === undefined || cents === '') return null;
  const value = Number(cents);
  if (!Number.isFinite(value)) return null;
  const whole = Math.round(Math.abs(value));
  return { sign: value < 0 && whole !== 0 ? '-' : '', yuan: String(Math.floor(whole / 100)), fen: pad2(whole % 100) };
}

/** "¥ 450,000.00" for 45,000,000 cents; "—" for null or missing. */
export function formatMoney(cents) {
  const parts = yuanParts(cents);
  return parts ? `¥ ${parts.sign}${groupThousands(parts.yuan)}.${parts.fen}` : '—';
}

/** A stored amount as the edit form shows it: "1234.50", "" for null. */
export function centsToYuanInput(cents) {
  const parts = yuanParts(cents);
  return parts ? `${parts.sign}${parts.yuan}.${parts.fen}` : '';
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
// Due dates.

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

// ---------------------------------------------------------------------------
// Paths.

/** The last segment of a path, split at "/" or "\". */
export function fileNameOf(path) {
  const parts = String(path ?? '').split(/[\\/]/);
  return parts[parts.length - 1];
}
