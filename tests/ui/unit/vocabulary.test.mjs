// The vocabulary module's derived texts: an event's source, the platform.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { detectPlatform, eventSourceLabel } from '../../../ui/js/vocabulary.js';

describe('event source text', () => {
  test('labels the source and marks backfilled events', () => {
    const cases = [
      [{ source: 'manual', backfilled: true }, '手工记录 · 补记'],
      [{ source: 'imported', backfilled: false }, '导入'],
      [{ source: 'ai_confirmed' }, 'AI 整理确认'],
      [{ source: 'somewhere' }, '手工记录'],
      [{ source: 'toString' }, '手工记录'],
    ];
    for (const [event, text] of cases) assert.equal(eventSourceLabel(event), text);
  });
});

describe('platform', () => {
  test('the platform word and the shortcut spelling follow the real platform', () => {
    const cases = [
      // [userAgent, navigator.platform, word, mac]
      ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'MacIntel', 'macOS', true],
      ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'Linux x86_64', 'Linux', false],
      ['Mozilla/5.0 (X11; Ubuntu) AppleWebKit/537.36', 'Linux aarch64', 'Linux', false],
      ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'Win32', 'Windows', false],
      ['', '', 'Windows', false],
      [undefined, undefined, 'Windows', false],
    ];
    for (const [agent, platform, word, mac] of cases) {
      assert.deepEqual({ ...detectPlatform(agent, platform) }, { word, mac }, `${agent} / ${platform}`);
    }
  });
});
