// Markup: HTML text built safely (`html`, `icon`, `option`) and the only
// ways it becomes nodes (`setHtml`, `elementFrom`, `elementsFrom`). Views
// render markup values; the shell's painter (regions.js, windowed-lists.js)
// puts them on the page.
//
// HTML rule: markup is built only with the `html` tagged template, which
// escapes every interpolated value. Markup built by `html` (or `icon`) nests
// without being escaped again; anything else (data, labels, codes) is text.
// Interpolate data only into element text or into quoted attribute values.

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
 * for fixed markup written in the program's own source, or for a text
 * joined from markup that `html` built; never for data.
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

/** The `<option>`s of `{value, label}` items, in order; the one whose value is `selected` chosen. */
export function optionList(items, selected) {
  return items.map(({ value, label }) => option(value, label, value === selected));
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

/** The elements that `markup` describes, in order; refuses plain texts. */
export function elementsFrom(markup) {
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
