// Safe markup of the dom module.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { escapeHtml, html, icon, setHtml, trustedHtml } from '../../../ui/js/dom.js';

describe('HTML escaping', () => {
  test('escapes the five characters, ampersand first', () => {
    assert.equal(
      escapeHtml(`<a href="x">Tom & Jerry's</a>`),
      '&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;',
    );
    assert.equal(escapeHtml('&lt;'), '&amp;lt;');
    assert.equal(escapeHtml(null), '');
    assert.equal(escapeHtml(undefined), '');
    assert.equal(escapeHtml(0), '0');
  });

  test('html escapes every interpolation and nests its own markup once', () => {
    const name = '<img src=x onerror="alert(1)">';
    const inner = html`<b title="${name}">${name}</b>`;
    const outer = html`<p>${inner}${[html`<i>${'&'}</i>`, '<u>']}${null}${undefined}${false}${0}</p>`;
    assert.equal(
      String(outer),
      '<p><b title="&lt;img src=x onerror=&quot;alert(1)&quot;&gt;">&lt;img src=x onerror=&quot;alert(1)&quot;&gt;</b>' +
        '<i>&amp;</i>&lt;u&gt;0</p>',
    );
  });

  test('only markup made here counts as markup', () => {
    const lookalike = { toString: () => '<b>x</b>' };
    assert.equal(String(html`${lookalike}`), '&lt;b&gt;x&lt;/b&gt;');
    assert.equal(String(html`${JSON.parse('{"a":"<b>"}').a}`), '&lt;b&gt;');
    assert.equal(String(html`${trustedHtml('<hr>')}`), '<hr>');
  });

  test('setHtml takes markup and refuses plain text', () => {
    const element = { innerHTML: '' };
    setHtml(element, html`<b>${'<x>'}</b>`);
    assert.equal(element.innerHTML, '<b>&lt;x&gt;</b>');
    assert.throws(() => setHtml(element, '<b>raw</b>'), TypeError);
    assert.equal(element.innerHTML, '<b>&lt;x&gt;</b>');
  });

  test('icons refer to the sprite and escape their name and class', () => {
    assert.equal(
      String(icon('check')),
      '<svg class="icon" aria-hidden="true" focusable="false"><use href="#i-check"></use></svg>',
    );
    const hostile = String(icon('x"><script>', 'icon" onload="y'));
    assert.ok(!hostile.includes('<script>') && !hostile.includes('" onload'), hostile);
  });
});
