// The page asks for every module it runs at once: index.html names each
// module of main.js's static import graph as a module preload, so that no
// module waits for the one importing it to arrive and be parsed first. The
// graph is read by the JavaScript engine itself (Node's vm modules, in a
// child process, since they need a flag), so a comment or a string that
// looks like an import cannot fool the check.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const UI = new URL('../../../ui/', import.meta.url);

/** Every module statically reachable from `entry` (a path below ui/), itself included, sorted. */
function staticGraph(entry) {
  const walk = `
    import vm from 'node:vm';
    import { readFileSync } from 'node:fs';
    const ui = new URL(process.argv[1]);
    const seen = new Set();
    const queue = [new URL(process.argv[2], ui)];
    while (queue.length > 0) {
      const url = queue.shift();
      if (seen.has(url.href)) continue;
      seen.add(url.href);
      const module = new vm.SourceTextModule(readFileSync(url, 'utf8'), { identifier: url.href });
      for (const specifier of module.dependencySpecifiers) queue.push(new URL(specifier, url));
    }
    console.log(JSON.stringify([...seen].map((href) => href.slice(ui.href.length)).sort()));`;
  const output = execFileSync(
    process.execPath,
    ['--experimental-vm-modules', '--no-warnings', '--input-type=module', '-e', walk, UI.href, entry],
    { encoding: 'utf8' },
  );
  return JSON.parse(output);
}

/** The `attribute` of every `<tag>` in `markup` whose attributes include all of `having`. */
function attributeOf(markup, tag, having, attribute) {
  const found = [];
  for (const [element] of markup.matchAll(new RegExp(`<${tag}\\b[^>]*>`, 'g'))) {
    const attributes = Object.fromEntries(
      [...element.matchAll(/([a-z-]+)\s*=\s*"([^"]*)"/g)].map(([, name, value]) => [name, value]),
    );
    if (Object.entries(having).every(([name, value]) => attributes[name] === value)) found.push(attributes[attribute]);
  }
  return found;
}

const page = readFileSync(new URL('index.html', UI), 'utf8');
const entries = attributeOf(page, 'script', { type: 'module' }, 'src');

test('index.html preloads exactly the modules that its one module script imports, at any depth', () => {
  assert.deepEqual(entries, ['js/main.js']);
  const preloaded = attributeOf(page, 'link', { rel: 'modulepreload' }, 'href');
  assert.equal(new Set(preloaded).size, preloaded.length, 'a module preloaded twice');
  const imported = staticGraph(entries[0]).filter((module) => module !== entries[0]);
  assert.deepEqual([...preloaded].sort(), imported);
});

test('the mock backend is no part of what the window loads', () => {
  const graph = staticGraph(entries[0]);
  assert.ok(graph.includes('js/api.js') && graph.includes('js/views/cases.js'), graph.join(' '));
  assert.ok(!graph.includes('js/mock-api.js'), 'the mock backend is imported statically');
});
