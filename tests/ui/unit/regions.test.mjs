// The case options that the case selects share.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { caseOptions } from '../../../ui/js/regions.js';

describe('case options', () => {
  const cases = [
    { id: 'c1', title: '甲 & 乙', status: 'active' },
    { id: 'c2', title: '<b>丙</b>', status: 'archived' },
    { id: 'c3', title: '丁', status: 'active' },
  ];
  const options = (markup) => [...String(markup).matchAll(/<option value="([^"]*)"( selected)?>([^<]*)<\/option>/g)].map(
    ([, value, selected, label]) => `${value}${selected ? '*' : ''} ${label}`,
  );

  test('every case of the read, in list order, with the one selected and the texts escaped', () => {
    const table = [
      [[''], ['c1 甲 &amp; 乙', 'c2 &lt;b&gt;丙&lt;/b&gt;', 'c3 丁']],
      [['c2'], ['c1 甲 &amp; 乙', 'c2* &lt;b&gt;丙&lt;/b&gt;', 'c3 丁']],
      [['c9'], ['c1 甲 &amp; 乙', 'c2 &lt;b&gt;丙&lt;/b&gt;', 'c3 丁']],
      [['c3', { markArchived: true }], ['c1 甲 &amp; 乙', 'c2 &lt;b&gt;丙&lt;/b&gt;（已归档）', 'c3* 丁']],
      [['c1', { activeOnly: true }], ['c1* 甲 &amp; 乙', 'c3 丁']],
      [['c2', { activeOnly: true, alsoOffer: 'c2' }], ['c1 甲 &amp; 乙', 'c2* &lt;b&gt;丙&lt;/b&gt;', 'c3 丁']],
      [['', { activeOnly: true, alsoOffer: 'c3' }], ['c1 甲 &amp; 乙', 'c3 丁']],
    ];
    for (const [args, expected] of table) assert.deepEqual(options(caseOptions(cases, ...args)), expected, JSON.stringify(args));
  });

  test('built once per list read: the same read and selection give the same markup, another read is built again', () => {
    const first = caseOptions(cases, 'c1');
    assert.equal(caseOptions(cases, 'c1'), first);
    assert.notEqual(caseOptions(cases, 'c3'), first);
    const readAgain = cases.map((item) => ({ ...item }));
    readAgain[0].title = '改名';
    assert.deepEqual(options(caseOptions(readAgain, 'c1'))[0], 'c1* 改名');
    assert.deepEqual(options(caseOptions(cases, 'c1'))[0], 'c1* 甲 &amp; 乙');
  });
});
