// Which key a keyboard event is about, told the same way whatever the web
// engine fills in. Engines differ: WebKitGTK reports Shift+Tab with `key`
// "Unidentified" (its key symbol is ISO_Left_Tab), `code` "Tab" and
// `keyCode` 9, while Chromium says "Tab". Every key handler of the page
// reads the key through `keyOf`, so that none of them lets such a key pass.

/** Physical key codes whose name is the key's own name. */
const NAMED_CODES = new Set([
  'Tab',
  'Enter',
  'Escape',
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'Home',
  'End',
  'PageUp',
  'PageDown',
]);

const CODE_ALIASES = Object.freeze({ NumpadEnter: 'Enter' });

/** Legacy key codes of the keys the page handles (letters and digits are their characters). */
const KEY_CODES = Object.freeze({
  9: 'Tab',
  13: 'Enter',
  27: 'Escape',
  33: 'PageUp',
  34: 'PageDown',
  35: 'End',
  36: 'Home',
  37: 'ArrowLeft',
  38: 'ArrowUp',
  39: 'ArrowRight',
  40: 'ArrowDown',
});

function fromCode(code) {
  if (NAMED_CODES.has(code)) return code;
  if (Object.hasOwn(CODE_ALIASES, code)) return CODE_ALIASES[code];
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return letter[1].toLowerCase();
  const digit = /^Digit([0-9])$/.exec(code);
  return digit ? digit[1] : '';
}

function fromKeyCode(keyCode) {
  if (Object.hasOwn(KEY_CODES, keyCode)) return KEY_CODES[keyCode];
  if (keyCode >= 65 && keyCode <= 90) return String.fromCharCode(keyCode + 32);
  if (keyCode >= 48 && keyCode <= 57) return String.fromCharCode(keyCode);
  return '';
}

/**
 * The key of a keyboard event by its standard name ("Tab", "Escape",
 * "ArrowDown", "n", …): `key` when the engine identifies the key, else the
 * name of the physical key (`code`; a letter in lower case), else the one of
 * the legacy `keyCode`; "" when none tells. A letter from `key` keeps its
 * case: shortcuts compare letters case-insensitively.
 */
export function keyOf(event) {
  const key = typeof event?.key === 'string' ? event.key : '';
  if (key !== '' && key !== 'Unidentified') return key;
  const named = typeof event?.code === 'string' ? fromCode(event.code) : '';
  if (named) return named;
  const keyCode = Number(event?.keyCode);
  return Number.isInteger(keyCode) ? fromKeyCode(keyCode) : '';
}
