// The time, money and size rules of the format module. The script runs
// these tests under several machine time zones: every expectation is the
// +08:00 wall clock, whatever the zone.
import { describe, test, afterEach } from 'node:test';
import assert from 'node:assert/strict';

import { freezeClock, thawClock } from './frozen-clock.mjs';

import {
  addDays,
  centsToYuanInput,
  dateKey,
  dayRangeIso,
  formatDate,
  formatDateTime,
  formatMoney,
  formatSize,
  formatTime,
  fromLocalInput,
  monthBounds,
  monthCells,
  monthRangeIso,
  relativeDue,
  shanghaiParts,
  shiftMonth,
  taskDue,
  toDateTimeInput,
  todayKey,
  typedYearInRange,
  yuanToCents,
} from '../../../ui/js/format.js';

// 01:30 on 1 April at +08:00, while UTC and every zone west of it still
// have 31 March: the day that a machine-zone mistake gets wrong.
const LATE_ON_MARCH_31_UTC = Date.parse('2026-03-31T17:30:00.000Z');

afterEach(thawClock);

describe('instants are shown at +08:00', () => {
  const cases = [
    // value, date and time, date, time, date-time input
    ['2026-03-01T16:30:00.000Z', '2026-03-02 00:30', '2026-03-02', '00:30', '2026-03-02T00:30'],
    ['2026-12-31T16:00:00Z', '2027-01-01 00:00', '2027-01-01', '00:00', '2027-01-01T00:00'],
    ['2026-03-01T09:30:00+08:00', '2026-03-01 09:30', '2026-03-01', '09:30', '2026-03-01T09:30'],
    ['2024-02-29T15:59:59.999Z', '2024-02-29 23:59', '2024-02-29', '23:59', '2024-02-29T23:59'],
    [new Date(Date.UTC(2026, 5, 30, 23, 5)), '2026-07-01 07:05', '2026-07-01', '07:05', '2026-07-01T07:05'],
  ];
  for (const [value, dateTime, date, time, input] of cases) {
    test(`${value instanceof Date ? 'Date ' + value.toISOString() : value}`, () => {
      assert.equal(formatDateTime(value), dateTime);
      assert.equal(formatDate(value), date);
      assert.equal(formatTime(value), time);
      assert.equal(dateKey(value), date);
      assert.equal(toDateTimeInput(value), input);
    });
  }

  test('parts are zero-padded texts', () => {
    assert.deepEqual(shanghaiParts('2026-01-04T17:05:00.000Z'), {
      year: '2026', month: '01', day: '05', hour: '01', minute: '05',
    });
  });

  test('a missing or invalid instant shows the fallback', () => {
    for (const value of ['', null, undefined, 'not a date', new Date(Number.NaN)]) {
      assert.equal(formatDateTime(value), '—');
      assert.equal(formatDate(value, '未设置'), '未设置');
      assert.equal(formatTime(value, ''), '');
      assert.equal(dateKey(value), '');
      assert.equal(toDateTimeInput(value), '');
      assert.equal(shanghaiParts(value), null);
    }
  });
});

describe('typed dates and times are read at +08:00', () => {
  const cases = [
    ['2026-03-01T09:30', '2026-03-01T01:30:00.000Z'],
    ['2026-03-01', '2026-02-28T16:00:00.000Z'],
    ['  2026-03-01T00:00 ', '2026-02-28T16:00:00.000Z'],
    ['2024-02-29T23:59', '2024-02-29T15:59:00.000Z'],
    ['', ''],
    ['   ', ''],
    [null, ''],
    ['2026-02-30', ''],
    ['2026-13-01', ''],
    ['2026-03-01T24:00', ''],
    ['2026-3-1', ''],
    ['2026-03-01 09:30', ''],
    ['yesterday', ''],
  ];
  for (const [input, expected] of cases) {
    test(`${JSON.stringify(input)} → ${JSON.stringify(expected)}`, () => {
      assert.equal(fromLocalInput(input), expected);
    });
  }

  test('an input value survives the round trip through an instant', () => {
    for (const value of ['2026-03-01T00:00', '2026-11-01T01:30', '2027-01-01T23:59']) {
      assert.equal(toDateTimeInput(fromLocalInput(value)), value);
    }
  });

  test('a typed year counts only from 1900 to 9999', () => {
    const cases = [
      // The year 0001 is what "2026-12-01" typed into a month/day/year field can become.
      ['0001-12-12', false],
      ['0001-12-12T10:00', false],
      ['1899-12-31T23:59', false],
      ['1900-01-01', true],
      ['2026-12-01T09:30', true],
      [' 2026-12-01 ', true],
      ['9999-12-31', true],
      ['10000-01-01', false],
      ['275760-09-13', false],
      ['', false],
      [null, false],
      ['12/01/2026', false],
    ];
    for (const [value, expected] of cases) assert.equal(typedYearInRange(value), expected, JSON.stringify(value));
  });
});

describe('calendar arithmetic', () => {
  test('month ranges run from 00:00 of the first to 23:59:59.999 of the last day at +08:00', () => {
    assert.deepEqual(monthRangeIso(2026, 3), {
      from: '2026-02-28T16:00:00.000Z',
      to: '2026-03-31T15:59:59.999Z',
    });
    assert.deepEqual(monthRangeIso(2026, 12), {
      from: '2026-11-30T16:00:00.000Z',
      to: '2026-12-31T15:59:59.999Z',
    });
  });

  test('month bounds know the length of every month', () => {
    const cases = [
      [2024, 2, '2024-02-29'],
      [2026, 2, '2026-02-28'],
      [2100, 2, '2100-02-28'],
      [2000, 2, '2000-02-29'],
      [2026, 4, '2026-04-30'],
      [2026, 12, '2026-12-31'],
    ];
    for (const [year, month, last] of cases) {
      assert.deepEqual(monthBounds(year, month), { first: `${last.slice(0, 8)}01`, last });
    }
  });

  test('a day range bounds one +08:00 day, and refuses what is no date', () => {
    assert.deepEqual(dayRangeIso('2026-03-01'), {
      from: '2026-02-28T16:00:00.000Z',
      to: '2026-03-01T15:59:59.999Z',
    });
    assert.equal(dayRangeIso('2026-02-30'), null);
    assert.equal(dayRangeIso('2026-03-01T09:30'), null);
    assert.equal(dayRangeIso(''), null);
  });

  test('adding days crosses months, leap days and years', () => {
    const cases = [
      ['2026-02-28', 1, '2026-03-01'],
      ['2024-02-28', 1, '2024-02-29'],
      ['2026-01-01', -1, '2025-12-31'],
      ['2026-03-08', 30, '2026-04-07'],
      ['2026-11-01', 0, '2026-11-01'],
    ];
    for (const [key, days, expected] of cases) assert.equal(addDays(key, days), expected);
  });

  test('shifting months carries across year ends', () => {
    assert.deepEqual(shiftMonth(2026, 12, 1), { year: 2027, month: 1 });
    assert.deepEqual(shiftMonth(2026, 1, -1), { year: 2025, month: 12 });
    assert.deepEqual(shiftMonth(2026, 5, -17), { year: 2024, month: 12 });
    assert.deepEqual(shiftMonth(2026, 3, 0), { year: 2026, month: 3 });
  });

  test('a month grid has six weeks from the Monday on or before the first day', () => {
    // February 2027 starts on a Monday and has 28 days.
    const february = monthCells(2027, 2, '2027-02-14');
    assert.equal(february.length, 42);
    assert.equal(february[0].date, '2027-02-01');
    assert.ok(february.slice(0, 28).every((cell) => cell.month === 2 && !cell.outside));
    assert.ok(february.slice(28).every((cell) => cell.month === 3 && cell.outside));
    assert.equal(february.at(-1).date, '2027-03-14');
    assert.deepEqual(february.filter((cell) => cell.selected).map((cell) => cell.date), ['2027-02-14']);

    // March 2026 starts on a Sunday: the grid opens with six February days.
    const march = monthCells(2026, 3);
    assert.equal(march[0].date, '2026-02-23');
    assert.deepEqual(march[6], {
      date: '2026-03-01', day: 1, month: 3, outside: false, today: false, selected: false,
    });
    assert.equal(march.length, 42);
  });
});

describe('today is the +08:00 date', () => {
  test('late on the last day of a month, today is already the next month at +08:00', () => {
    freezeClock(LATE_ON_MARCH_31_UTC);
    assert.equal(todayKey(), '2026-04-01');
    const todays = monthCells(2026, 4).filter((cell) => cell.today);
    assert.deepEqual(todays.map((cell) => cell.date), ['2026-04-01']);
    assert.ok(monthCells(2026, 3).every((cell) => cell.date === '2026-04-01' || !cell.today));
  });

  test('due texts compare calendar dates at +08:00', () => {
    freezeClock(LATE_ON_MARCH_31_UTC);
    const cases = [
      ['', '未设置', 'muted'],
      ['garbage', '未设置', 'muted'],
      ['2026-03-31T15:59:59.999Z', '已逾期', 'danger'], // 23:59 yesterday at +08:00
      ['2026-03-31T16:00:00.000Z', '今天', 'warning'], // 00:00 today
      ['2026-04-01T15:59:00.000Z', '今天', 'warning'], // 23:59 today
      ['2026-04-01T16:00:00.000Z', '明天', 'warning'], // 00:00 tomorrow
      ['2026-04-03T03:00:00.000Z', '2 天后', 'warning'],
      ['2026-04-04T03:00:00.000Z', '3 天后', 'warning'],
      ['2026-04-05T03:00:00.000Z', '4 天后', 'muted'],
      ['2026-05-01T03:00:00.000Z', '30 天后', 'muted'],
    ];
    for (const [due, text, tone] of cases) {
      assert.deepEqual(relativeDue(due), { text, tone }, due);
    }
  });
});

describe('sizes and money', () => {
  test('sizes step from B to KB to MB', () => {
    const cases = [
      [0, '0 B'],
      [512, '512 B'],
      [1023, '1023 B'],
      [1024, '1.0 KB'],
      [1536, '1.5 KB'],
      [18432, '18.0 KB'],
      [1048576, '1.0 MB'],
      [5 * 1048576 + 524288, '5.5 MB'],
      [null, '0 B'],
      [undefined, '0 B'],
      ['many', '0 B'],
    ];
    for (const [bytes, text] of cases) assert.equal(formatSize(bytes), text, String(bytes));
  });

  test('money shows yuan with two decimals and grouped thousands', () => {
    const cases = [
      [0, '¥ 0.00'],
      [5, '¥ 0.05'],
      [99999, '¥ 999.99'],
      [100000, '¥ 1,000.00'],
      [45000000, '¥ 450,000.00'],
      [123456789, '¥ 1,234,567.89'],
      [null, '—'],
      [undefined, '—'],
    ];
    for (const [cents, text] of cases) assert.equal(formatMoney(cents), text, String(cents));
  });

  test('typed yuan become cents rounded half upward on the typed decimals', () => {
    const cases = [
      ['12.345', { cents: 1235 }],
      ['1.005', { cents: 101 }],
      ['0.004', { cents: 0 }],
      ['0.005', { cents: 1 }],
      ['0', { cents: 0 }],
      [' 450000 ', { cents: 45000000 }],
      ['1e2', { cents: 10000 }],
      ['', { cents: null }],
      ['  ', { cents: null }],
      ['-1', { error: '标的额必须是非负数字' }],
      ['abc', { error: '标的额必须是非负数字' }],
      ['Infinity', { error: '标的额必须是非负数字' }],
      ['1e300', { error: '标的额必须是非负数字' }],
    ];
    for (const [text, expected] of cases) assert.deepEqual(yuanToCents(text), expected, text);
  });

  test('the edit form shows stored cents as plain yuan', () => {
    assert.equal(centsToYuanInput(45000000), '450000.00');
    assert.equal(centsToYuanInput(5), '0.05');
    assert.equal(centsToYuanInput(null), '');
  });

  test('the money text and the edit form read odd amounts alike', () => {
    const cases = [
      // cents, money text, edit form
      [-5, '¥ -0.05', '-0.05'],
      [-0.4, '¥ 0.00', '0.00'],
      [12.6, '¥ 0.13', '0.13'],
      ['123456', '¥ 1,234.56', '1234.56'],
      ['', '—', ''],
      ['abc', '—', ''],
      [Number.POSITIVE_INFINITY, '—', ''],
    ];
    for (const [cents, money, input] of cases) {
      assert.deepEqual([formatMoney(cents), centsToYuanInput(cents)], [money, input], String(cents));
    }
  });
});

describe('due text of a task', () => {
  // Far from any day the tests run on, so that no clock needs fixing.
  const PAST = '2000-01-01T03:00:00.000Z';
  const FUTURE = '2999-01-01T03:00:00.000Z';

  test('a done or cancelled task is never overdue: it shows its due date, muted', () => {
    const table = [
      [{ status: 'open', dueAt: PAST }, { text: '已逾期', tone: 'danger' }],
      [{ status: 'candidate', dueAt: PAST }, { text: '已逾期', tone: 'danger' }],
      [{ status: 'done', dueAt: PAST }, { text: '2000-01-01', tone: 'muted' }],
      [{ status: 'cancelled', dueAt: PAST }, { text: '2000-01-01', tone: 'muted' }],
      [{ status: 'done', dueAt: FUTURE }, relativeDue(FUTURE)],
      [{ status: 'done', dueAt: null }, { text: '未设置', tone: 'muted' }],
    ];
    for (const [task, due] of table) assert.deepEqual(taskDue(task), due, JSON.stringify(task));
  });
});
