// Reading a list again keeps the objects of the records that did not change.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { keepUnchangedRecords } from '../../../ui/js/unchanged-records.js';

const item = (id, fields = {}) => ({ id, title: `案件 ${id}`, count: 1, due: null, ...fields });

test('each fresh record equal to the held one of its id is replaced by the held object', () => {
  const held = [item('a'), item('b'), item('c', { tags: ['x', { y: 1 }] })];
  const fresh = [item('c', { tags: ['x', { y: 1 }] }), item('b', { count: 2 }), item('d'), item('a')];
  const result = keepUnchangedRecords(held, fresh);
  assert.equal(result, fresh, 'the fresh list itself is returned, in its own order');
  assert.deepEqual(result.map((record) => record.id), ['c', 'b', 'd', 'a']);
  assert.equal(result[0], held[2], 'equal nested values count as unchanged');
  assert.equal(result[3], held[0]);
  assert.notEqual(result[1], held[1], 'a changed record is the fresh one');
  assert.equal(result[1].count, 2);
});

test('a record differing in any way is taken as read', () => {
  const base = item('a', { tags: ['x'], note: { text: '甲' } });
  const cases = [
    ['a field more', { ...base, extra: 1 }],
    ['a field less', (({ note, ...rest }) => rest)(base)],
    ['null for a value', { ...base, due: undefined }],
    ['a nested array changed', { ...base, tags: ['x', 'y'] }],
    ['a nested object changed', { ...base, note: { text: '乙' } }],
    ['an array for an object', { ...base, note: ['甲'] }],
    ['a number for its text', { ...base, count: '1' }],
  ];
  for (const [what, changed] of cases) {
    const [record] = keepUnchangedRecords([base], [changed]);
    assert.equal(record, changed, what);
  }
});

test('lists and records it cannot match are left as read', () => {
  const noId = { title: '无编号' };
  const numericId = { id: 7, title: '数字编号' };
  const fresh = [{ ...noId }, { ...numericId }, null];
  assert.deepEqual(keepUnchangedRecords([noId, numericId], fresh), [{ ...noId }, { ...numericId }, null]);
  assert.notEqual(fresh[0], noId);
  assert.notEqual(fresh[1], numericId);
  const first = [item('a')];
  assert.equal(keepUnchangedRecords([], first), first);
  assert.equal(keepUnchangedRecords(undefined, first), first);
  assert.equal(keepUnchangedRecords(first, null), null);
});
