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

const { api, AppError, isDesktop, pickFile, pickFiles } = await import('../../../ui/js/api.js');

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
  test('every wrapper sends its command name with its argument keys', async () => {
    const filter = { query: '借' };
    const input = { title: '案' };
    const cases = [
      [() => api.workspaceInfo(), 'workspace_info', {}],
      [() => api.workspaceOpen('exports'), 'workspace_open', { kind: 'exports' }],
      [() => api.caseList(filter), 'case_list', { filter }],
      [() => api.caseGet('c1'), 'case_get', { caseId: 'c1' }],
      [() => api.caseCreate(input), 'case_create', { input }],
      [() => api.caseUpdate('c1', input), 'case_update', { caseId: 'c1', input }],
      [() => api.caseArchive('c1'), 'case_archive', { caseId: 'c1' }],
      [() => api.caseRestore('c1'), 'case_restore', { caseId: 'c1' }],
      [() => api.partySave(input), 'party_save', { input }],
      [() => api.partyDelete('p1'), 'party_delete', { partyId: 'p1' }],
      [() => api.eventList(filter), 'event_list', { filter }],
      [() => api.eventCreate(input), 'event_create', { input }],
      [() => api.eventUpdate('e1', input), 'event_update', { eventId: 'e1', input }],
      [() => api.materialPreview(['/a.pdf']), 'material_preview', { paths: ['/a.pdf'] }],
      [() => api.materialArchive(input), 'material_archive', { input }],
      [() => api.materialList(filter), 'material_list', { filter }],
      [() => api.materialCheck(), 'material_check', {}],
      [() => api.materialRelocate('m1', '/b.pdf'), 'material_relocate', { materialId: 'm1', newPath: '/b.pdf' }],
      [() => api.materialOpen('m1'), 'material_open', { materialId: 'm1' }],
      [() => api.materialReveal('m1'), 'material_reveal', { materialId: 'm1' }],
      [() => api.workRecordList('c1'), 'work_record_list', { caseId: 'c1' }],
      [() => api.workRecordSave(input), 'work_record_save', { input }],
      [() => api.taskList(filter), 'task_list', { filter }],
      [() => api.taskCreate(input), 'task_create', { input }],
      [() => api.taskUpdate('t1', input), 'task_update', { taskId: 't1', input }],
      [() => api.taskSetStatus('t1', 'done'), 'task_set_status', { taskId: 't1', status: 'done' }],
      [() => api.taskConfirm('t1'), 'task_confirm', { taskId: 't1' }],
      [() => api.reportPreview(input), 'report_preview', { input }],
      [() => api.reportSave(input), 'report_save', { input }],
      [() => api.reportList(''), 'report_list', { caseId: '' }],
      [() => api.reportGet('d1'), 'report_get', { deliverableId: 'd1' }],
      [() => api.reportExport('d1', 'docx'), 'report_export', { deliverableId: 'd1', format: 'docx' }],
    ];
    assert.equal(cases.length, Object.keys(api).length);
    for (const [send, name, args] of cases) {
      invoked.length = 0;
      await send();
      assert.deepEqual(invoked, [{ name, args }], name);
    }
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
