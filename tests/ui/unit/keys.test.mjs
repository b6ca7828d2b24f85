// The key of a keyboard event as the engines report it: every handler of the
// page reads keys through `keyOf`, so a key an engine leaves unidentified
// must still be told by its physical code or its legacy key code.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { keyOf } from '../../../ui/js/keys.js';

test('each engine\'s shape of a key gives its standard name', () => {
  const cases = [
    // [what, event fields, key]
    ['WebKitGTK Shift+Tab (ISO_Left_Tab)', { key: 'Unidentified', code: 'Tab', keyCode: 9, shiftKey: true }, 'Tab'],
    ['Chromium Shift+Tab', { key: 'Tab', code: 'Tab', keyCode: 9, shiftKey: true }, 'Tab'],
    ['a key known by its key code only', { key: 'Unidentified', code: '', keyCode: 9 }, 'Tab'],
    ['a synthetic event without key or code', { keyCode: 27 }, 'Escape'],
    ['Escape', { key: 'Escape', code: 'Escape', keyCode: 27 }, 'Escape'],
    ['the keypad\'s Enter left unidentified', { key: 'Unidentified', code: 'NumpadEnter', keyCode: 13 }, 'Enter'],
    ['an arrow left unidentified', { key: 'Unidentified', code: 'ArrowDown', keyCode: 40 }, 'ArrowDown'],
    ['Page Up by key code', { key: '', code: '', keyCode: 33 }, 'PageUp'],
    ['End by key code', { keyCode: 35 }, 'End'],
    ['Ctrl+Shift+R', { key: 'R', code: 'KeyR', keyCode: 82, ctrlKey: true, shiftKey: true }, 'R'],
    ['Ctrl+K left unidentified', { key: 'Unidentified', code: 'KeyK', keyCode: 75, ctrlKey: true }, 'k'],
    ['Ctrl+N by key code', { key: 'Unidentified', code: '', keyCode: 78, ctrlKey: true }, 'n'],
    ['a digit left unidentified', { key: 'Unidentified', code: 'Digit7', keyCode: 55 }, '7'],
    ['a digit by key code', { keyCode: 55 }, '7'],
    // The layout's character counts, not the key's place (N on a Dvorak board).
    ['a character from another layout', { key: 'b', code: 'KeyN', keyCode: 66 }, 'b'],
    // A key held by an input method is no key of the page's.
    ['input-method composition', { key: 'Process', code: 'KeyN', keyCode: 229, isComposing: true }, 'Process'],
    ['nothing that tells', { key: 'Unidentified', code: 'Lang1', keyCode: 0 }, ''],
    ['no event', undefined, ''],
  ];
  for (const [what, event, expected] of cases) assert.equal(keyOf(event), expected, what);
});
