// The gateway in an ordinary browser: the page has no usable shell object,
// so every command and every file pick is answered by the mock backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';

// A script object without the invoke function is not the shell.
globalThis.window = { qingheShell: { open: () => Promise.resolve(null) } };

const { api, AppError, isDesktop, pickFile, pickFiles } = await import('../../../ui/js/api.js');

test('without the invoke function the page is not in the desktop mode', () => {
  assert.equal(isDesktop, false);
});

test('commands are answered by the mock, its refusals as AppError', async () => {
  const cases = await api.caseList({ query: '', stage: '', includeArchived: false });
  assert.equal(cases.length, 2);
  await assert.rejects(api.caseGet('case-404'), (error) => {
    assert.ok(error instanceof AppError);
    assert.equal(error.code, 'not_found');
    assert.equal(error.message, '案件不存在');
    return true;
  });
});

test('file picking answers the demo paths, a fresh list each time', async () => {
  const first = await pickFiles();
  assert.equal(first.length, 2);
  first.push('/changed');
  assert.equal((await pickFiles()).length, 2);
  assert.equal(await pickFile(), first[0]);
});
