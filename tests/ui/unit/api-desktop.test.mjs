// The gateway inside the application window: a stand-in for the shell's
// injected script object is in place before the module loads, exactly as the
// shell injects it before the page's first script.
import { describe, test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

const invoked = [];
const opened = [];
let answerInvoke = () => Promise.resolve(null);
let answerOpen = () => Promise.resolve(null);

globalThis.window = {
  qingheShell: Object.freeze({
    invoke(name, args) {
      invoked.push({ name, args });
      return answerInvoke(name, args);
    },
    open(options) {
      opened.push(options);
      return answerOpen(options);
    },
  }),
};

const { allFinished, api, AppError, finishBeforeClosing, isDesktop, pickFile, pickFiles } = await import('../../../ui/js/api.js');

beforeEach(() => {
  invoked.length = 0;
  opened.length = 0;
  answerInvoke = () => Promise.resolve(null);
  answerOpen = () => Promise.resolve(null);
});

async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail('expected a rejection');
}

test('the shell object decides the desktop mode', () => {
  assert.equal(isDesktop, true);
});

describe('commands', () => {
  // Which commands and keys the wrappers send, and in which order they take
  // their parameters, is checked against the backend's own command table
  // (tests/app/generated_config_test.cpp reads this module's table); here,
  // that each wrapper sends its own command once, with each value it was
  // given under one key and nothing else.
  test('every wrapper sends its command once with the values it was given', async () => {
    const snakeCase = (name) => name.replace(/[A-Z]/g, (letter) => `_${letter.toLowerCase()}`);
    const names = new Set();
    for (const [wrapper, send] of Object.entries(api)) {
      const given = Array.from({ length: send.length }, (_, i) => ({ given: `${wrapper} #${i}` }));
      invoked.length = 0;
      await send(...given);
      assert.equal(invoked.length, 1, wrapper);
      const [{ name, args }] = invoked;
      assert.equal(name, snakeCase(wrapper));
      assert.equal(Object.keys(args).length, given.length, wrapper);
      assert.deepEqual(new Set(Object.values(args)), new Set(given), wrapper);
      names.add(name);
    }
    assert.equal(names.size, 32);
  });

  test('a reply is passed on unchanged', async () => {
    const reply = { id: 'c1', parties: [] };
    answerInvoke = () => Promise.resolve(reply);
    assert.equal(await api.caseGet('c1'), reply);
    answerInvoke = () => Promise.resolve(null);
    assert.equal(await api.partyDelete('p1'), null);
  });

  test('every failure becomes an AppError', async () => {
    const cases = [
      [{ code: 'not_found', message: '案件不存在：c9' }, '案件不存在：c9', 'not_found'],
      [{ code: 'validation', message: '案件名称不能为空', extra: 1 }, '案件名称不能为空', 'validation'],
      [{ message: '没有代码' }, '没有代码', 'unknown'],
      [{ code: '', message: '空代码' }, '空代码', 'unknown'],
      [{ code: null, message: '空代码' }, '空代码', 'unknown'],
      ['invalid args `caseId` for command `case_get`', 'invalid args `caseId` for command `case_get`', 'unknown'],
      [new TypeError('boom'), 'boom', 'unknown'],
      [null, '本地操作失败', 'unknown'],
      [undefined, '本地操作失败', 'unknown'],
      [42, '本地操作失败', 'unknown'],
      [{ code: 'db' }, '本地操作失败', 'unknown'],
    ];
    for (const [reason, message, code] of cases) {
      answerInvoke = () => Promise.reject(reason);
      const error = await rejection(api.caseGet('c9'));
      assert.ok(error instanceof AppError && error instanceof Error, JSON.stringify(reason));
      assert.equal(error.name, 'AppError');
      assert.equal(error.message, message);
      assert.equal(error.code, code);
    }
  });

  test('a shell call that throws instead of rejecting is mapped the same way', async () => {
    answerInvoke = () => {
      throw 'bridge gone';
    };
    const error = await rejection(api.workspaceInfo());
    assert.ok(error instanceof AppError);
    assert.equal(error.message, 'bridge gone');
  });
});

describe('what the window\'s close waits for', () => {
  const settledYet = (promise) => {
    let settled = false;
    promise.then(() => (settled = true));
    return () => new Promise((resolve) => setImmediate(() => resolve(settled)));
  };

  test('every command on its way, a failing one too, and work given to finishBeforeClosing, also what begins meanwhile', async () => {
    const answers = [];
    answerInvoke = () => new Promise((resolve, reject) => answers.push({ resolve, reject }));
    assert.equal(await settledYet(allFinished())(), true, 'nothing on its way');

    const archive = api.materialArchive({ paths: ['/a.pdf'] }).catch(() => 'refused');
    const list = api.caseList({});
    let releaseWork;
    const work = finishBeforeClosing(async () => {
      await new Promise((resolve) => (releaseWork = resolve));
      // Work that goes on with a command of its own keeps the close waiting for that one too.
      return api.workspaceInfo();
    });
    const finished = settledYet(allFinished());
    answers[0].reject({ code: 'io', message: '磁盘已满' });
    answers[1].resolve([]);
    assert.equal(await archive, 'refused');
    assert.equal(await finished(), false, 'the work is still on its way');
    releaseWork();
    assert.equal(await finished(), false, 'the command the work sent is still on its way');
    answers[2].resolve({ rootPath: '/ws' });
    assert.deepEqual(await work, { rootPath: '/ws' });
    assert.deepEqual(await list, []);
    assert.equal(await finished(), true);
  });
});

describe('file picking', () => {
  test('asks the native dialog for files with the archive filters', async () => {
    answerOpen = () => Promise.resolve(['/home/su/借条.pdf']);
    await pickFiles();
    assert.deepEqual(opened, [
      {
        title: '选择要归档的材料',
        multiple: true,
        filters: [
          {
            name: '案卷材料',
            extensions: ['pdf', 'doc', 'docx', 'xls', 'xlsx', 'png', 'jpg', 'jpeg', 'txt', 'md', 'csv', 'eml', 'msg', 'zip'],
          },
          { name: '全部文件', extensions: ['*'] },
        ],
      },
    ]);
    await pickFile();
    assert.equal(opened[1].multiple, false);
  });

  test('the answer becomes a list of paths; nothing picked is empty', async () => {
    const cases = [
      [null, [], ''],
      [undefined, [], ''],
      ['', [], ''],
      [[], [], ''],
      ['/home/su/起诉状.pdf', ['/home/su/起诉状.pdf'], '/home/su/起诉状.pdf'],
      [['/a.pdf', '/b.txt'], ['/a.pdf', '/b.txt'], '/a.pdf'],
    ];
    for (const [answer, paths, single] of cases) {
      answerOpen = () => Promise.resolve(answer);
      assert.deepEqual(await pickFiles({ multiple: true }), paths, JSON.stringify(answer));
      assert.equal(await pickFile(), single, JSON.stringify(answer));
    }
  });

  test('a failing dialog rejects with an AppError', async () => {
    answerOpen = () => Promise.reject({ code: 'internal', message: '对话框不可用' });
    const error = await rejection(pickFiles());
    assert.ok(error instanceof AppError);
    assert.equal(error.code, 'internal');
    assert.equal(error.message, '对话框不可用');
  });
});
