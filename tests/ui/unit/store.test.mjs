// The store against a scripted backend: every command the store sends waits
// in `pending` until the test answers it, in whatever order the test likes.
import { afterEach, describe, test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

import { freezeClock, thawClock } from './frozen-clock.mjs';

const pending = [];
globalThis.window = {
  qingheShell: {
    invoke(name, args) {
      return new Promise((resolve, reject) => pending.push({ name, args, resolve, reject }));
    },
    open: () => Promise.resolve(null),
  },
};

// The store takes the schedule's starting month at load: load it late on
// 31 March UTC, when it is already 1 April at +08:00.
freezeClock(Date.parse('2026-03-31T17:30:00.000Z'));
const store = await import('../../../ui/js/store.js');
thawClock();
const { state } = store;

const flush = () => new Promise((resolve) => setImmediate(resolve));

/** What the scripted backend answers, by command; case data carry their case id. */
function reply({ name, args }) {
  const caseId = args.caseId ?? args.filter?.caseId;
  switch (name) {
    case 'case_get':
      return { id: caseId, title: `案件 ${caseId}` };
    case 'event_list':
      return [{ id: `${caseId}-event` }];
    case 'material_list':
      return [{ id: `${caseId ?? 'all'}-material` }];
    case 'task_list':
      return [{ id: `${caseId ?? 'all'}-task` }];
    case 'work_record_list':
      return [{ id: `${caseId}-record` }];
    case 'case_list':
      return [{ id: 'A', status: 'active' }, { id: 'B', status: 'active' }];
    case 'workspace_info':
      return { rootPath: '/ws', materialCount: 3 };
    case 'material_check':
      return [{ id: 'm-missing' }, { id: 'm-gone' }];
    case 'report_list':
      return [{ id: 'd1' }];
    default:
      return null;
  }
}

/** Answers every command the operation sends (by `respond`) until it settles. */
async function drive(operation, respond = (call) => call.resolve(reply(call))) {
  let settled = false;
  operation.then(() => (settled = true), () => (settled = true));
  for (let round = 0; round < 50 && !settled; round += 1) {
    await flush();
    while (pending.length > 0) respond(pending.shift());
    await flush();
  }
  assert.ok(settled, 'the operation kept waiting for the backend');
  return operation;
}

function sent() {
  return pending.map((call) => call.name);
}

const notified = [];
store.subscribe(() => notified.push(state.module));

function resetCaseState() {
  pending.length = 0;
  notified.length = 0;
  Object.assign(state, {
    selectedCaseId: null,
    caseDetail: null,
    events: [],
    caseMaterials: [],
    caseTasks: [],
    caseRecords: [],
    reports: [],
    reportViewId: null,
    workspace: null,
  });
}

// A repaint asked for by one test is on the page before the next begins.
beforeEach(async () => {
  await store.repainted();
  resetCaseState();
});

test('the changes of one frame make one repaint, after them', async () => {
  state.module = 'cases';
  store.notify();
  state.module = 'materials';
  store.notify();
  store.notify();
  assert.deepEqual(notified, [], 'nothing is painted while the changes are being made');
  await store.repainted();
  assert.deepEqual(notified, ['materials']);
  store.notify();
  await store.repainted();
  assert.deepEqual(notified, ['materials', 'materials'], 'a later change asks for a repaint of its own');
  state.module = 'cases';
});

test('what waits for the repaint runs right after it, or at once when none is asked for', async () => {
  const order = [];
  const paintedBefore = notified.length;
  store.afterRepaint(() => order.push('at once'));
  store.notify();
  store.afterRepaint(() => order.push(`after ${notified.length - paintedBefore} repaint`));
  assert.deepEqual(order, ['at once']);
  await store.repainted();
  assert.deepEqual(order, ['at once', 'after 1 repaint']);
});

test('the schedule starts at today at +08:00, whatever the machine zone', () => {
  assert.equal(state.schedule.year, 2026);
  assert.equal(state.schedule.month, 4);
  assert.equal(state.schedule.selectedDate, '2026-04-01');
});

describe('selecting cases', () => {
  test('the five reads of a case are sent together', async () => {
    const selecting = store.selectCase('A');
    await flush();
    assert.deepEqual(sent().sort(), ['case_get', 'event_list', 'material_list', 'task_list', 'work_record_list']);
    assert.deepEqual(
      pending.find((call) => call.name === 'task_list').args,
      { filter: { caseId: 'A', includeCandidates: true } },
    );
    await drive(selecting);
    assert.equal(state.caseDetail.id, 'A');
    assert.deepEqual(state.caseRecords, [{ id: 'A-record' }]);
    await store.repainted();
    assert.equal(notified.length, 1);
  });

  for (const order of [['A', 'B'], ['B', 'A']]) {
    test(`choosing A then B keeps B when the replies arrive ${order.join(' before ')}`, async () => {
      const selectA = store.selectCase('A');
      const selectB = store.selectCase('B');
      await flush();
      assert.equal(pending.length, 10);
      for (const caseId of order) {
        for (const call of pending.filter((c) => (c.args.caseId ?? c.args.filter?.caseId) === caseId)) {
          call.resolve(reply(call));
        }
        await flush();
      }
      await Promise.all([selectA, selectB]);
      assert.equal(state.selectedCaseId, 'B');
      assert.equal(state.caseDetail.id, 'B');
      assert.deepEqual(
        [state.events, state.caseMaterials, state.caseTasks, state.caseRecords].map((list) => list[0].id),
        ['B-event', 'B-material', 'B-task', 'B-record'],
      );
    });
  }

  test('a failed first load of another case leaves none of the previous case on show', async () => {
    await drive(store.selectCase('A'));
    state.cases = [{ id: 'B', title: '列表中的 B' }];
    const failure = drive(store.selectCase('B'), (call) =>
      call.name === 'case_get'
        ? call.reject({ code: 'db', message: '数据库操作失败：database is locked' })
        : call.resolve(reply(call)),
    );
    await assert.rejects(failure, { name: 'AppError', code: 'db' });
    assert.equal(state.selectedCaseId, 'B');
    assert.equal(state.caseDetail, null);
    assert.deepEqual([state.events, state.caseMaterials, state.caseTasks, state.caseRecords], [[], [], [], []]);
    assert.equal(store.currentCase().title, '列表中的 B');
  });

  test('a failed re-read of the same case keeps what is shown', async () => {
    await drive(store.selectCase('A'));
    const failure = drive(store.loadCaseData(), (call) =>
      call.name === 'event_list' ? call.reject('连接已断开') : call.resolve({ id: 'changed' }),
    );
    await assert.rejects(failure, { message: '连接已断开', code: 'unknown' });
    assert.equal(state.caseDetail.id, 'A');
    assert.deepEqual(state.events, [{ id: 'A-event' }]);
  });

  test('with no case selected the case data are emptied without a command', async () => {
    Object.assign(state, { caseDetail: { id: 'A' }, events: [{}], caseMaterials: [{}], caseTasks: [{}], caseRecords: [{}] });
    await store.loadCaseData();
    assert.equal(pending.length, 0);
    assert.equal(state.caseDetail, null);
    assert.deepEqual([state.events, state.caseMaterials, state.caseTasks, state.caseRecords], [[], [], [], []]);
  });
});

describe('the re-read after a write to a case', () => {
  test('sends the case list, the five case reads and the summary together, then repaints once', async () => {
    state.selectedCaseId = 'A';
    state.workspace = { rootPath: '/ws' };
    const refresh = store.refreshCaseWorkspace();
    await flush();
    assert.deepEqual(sent().sort(), [
      'case_get', 'case_list', 'event_list', 'material_list', 'task_list', 'work_record_list', 'workspace_info',
    ]);
    await drive(refresh);
    assert.equal(state.caseDetail.id, 'A');
    assert.equal(state.workspace.materialCount, 3);
    assert.ok(state.status.savedAt);
    await store.repainted();
    assert.equal(notified.length, 1);
  });

  test('a failed read fails the refresh once the others have stored what they read', async () => {
    state.selectedCaseId = 'A';
    state.workspace = { rootPath: '/ws', materialCount: 0 };
    state.cases = [{ id: 'old' }];
    const refresh = drive(store.refreshCaseWorkspace(), (call) =>
      call.name === 'case_list' ? call.reject({ code: 'db', message: '数据库操作失败：database is locked' }) : call.resolve(reply(call)),
    );
    await assert.rejects(refresh, { code: 'db' });
    assert.deepEqual(state.cases, [{ id: 'old' }]);
    assert.equal(state.caseDetail.id, 'A');
    assert.equal(state.workspace.materialCount, 3);
  });
});

describe('overlapping list reads keep the newest request', () => {
  // Each loader is asked twice with another filter; the first read is
  // answered last (a large list behind a short one).
  const loaders = [
    {
      name: 'loadCases',
      command: 'case_list',
      ask: (text) => {
        state.caseFilter.query = text;
        return store.loadCases();
      },
      shown: () => state.cases,
    },
    {
      name: 'loadMaterials',
      command: 'material_list',
      ask: (text) => {
        state.materialFilter.query = text;
        return store.loadMaterials();
      },
      shown: () => state.materials,
    },
    {
      name: 'loadSchedule',
      command: 'task_list',
      ask: (text) => {
        state.schedule.caseId = text;
        return store.loadSchedule();
      },
      shown: () => state.schedule.tasks,
    },
    {
      name: 'loadReports',
      command: 'report_list',
      ask: (text) => store.loadReports(text),
      shown: () => state.reports,
    },
  ];
  const answerFor = (call) => [{ id: JSON.stringify(call.args) }];
  afterEach(() => {
    state.caseFilter.query = '';
    state.materialFilter.query = '';
    state.schedule.caseId = '';
  });

  for (const { name, command, ask, shown } of loaders) {
    test(`${name}: an older reply that arrives last is dropped, and its caller waits for the newest`, async () => {
      const first = ask('全部');
      const second = ask('刘杰');
      await flush();
      assert.deepEqual(sent(), [command, command]);
      const [older, newer] = pending.splice(0);
      let firstSettled = false;
      first.then(() => (firstSettled = true));
      older.resolve(answerFor(older));
      await flush();
      assert.equal(firstSettled, false, 'the dropped read waits for the newest one');
      newer.resolve(answerFor(newer));
      await Promise.all([first, second]);
      assert.deepEqual(shown(), answerFor(newer));
    });

    test(`${name}: a failure of an older read is dropped, the newest answer kept`, async () => {
      const first = ask('全部');
      const second = ask('刘杰');
      await flush();
      const [older, newer] = pending.splice(0);
      newer.resolve(answerFor(newer));
      await second;
      older.reject({ code: 'db', message: '数据库操作失败：database is locked' });
      await first;
      assert.deepEqual(shown(), answerFor(newer));
    });
  }

  test('a failure of the newest read reaches its caller and leaves the list as it was', async () => {
    state.cases = [{ id: 'before' }];
    const first = store.loadCases();
    const second = store.loadCases();
    await flush();
    const [older, newer] = pending.splice(0);
    older.resolve([{ id: 'older' }]);
    newer.reject({ code: 'db', message: '数据库操作失败：disk I/O error' });
    await assert.rejects(second, { code: 'db' });
    await first;
    assert.deepEqual(state.cases, [{ id: 'before' }]);
  });

  test('the case data of a later load win over an earlier one of the same case', async () => {
    state.selectedCaseId = 'A';
    const first = store.loadCaseData();
    const second = store.loadCaseData();
    await flush();
    const calls = pending.splice(0);
    const byLoad = [calls.slice(0, 5), calls.slice(5)];
    for (const call of byLoad[1]) call.resolve({ ...reply(call), load: 'later' });
    await second;
    for (const call of byLoad[0]) call.resolve({ ...reply(call), load: 'earlier' });
    await first;
    assert.equal(state.caseDetail.load, 'later');
  });
});

describe('module loaders', () => {
  test('the deliverables module without a case reads no saved list', async () => {
    state.reports = [{ id: 'old' }];
    state.reportViewId = 'old';
    const names = [];
    await drive(store.switchModule('reports'), (call) => {
      names.push(call.name);
      call.resolve(reply(call));
    });
    assert.deepEqual(names, ['case_list']);
    assert.deepEqual(state.reports, []);
    assert.equal(state.reportViewId, null);
    assert.equal(state.status.text, '办案日志 · 已加载');
    await store.repainted();
    assert.deepEqual(notified, ['reports']);
  });

  test('a saved list keeps the open version only while it is listed', async () => {
    state.selectedCaseId = 'A';
    state.reportViewId = 'd1';
    await drive(store.loadReports());
    assert.deepEqual(state.reports, [{ id: 'd1' }]);
    assert.equal(state.reportViewId, 'd1');
    state.reportViewId = 'd-gone';
    await drive(store.loadReports('A'));
    assert.equal(state.reportViewId, null);
  });

  test('the missing-file check reloads the library and summary but does not repaint', async () => {
    state.workspace = { rootPath: '/ws', materialCount: 5 };
    const names = [];
    const count = await drive(store.checkMaterials(), (call) => {
      names.push(call.name);
      call.resolve(reply(call));
    });
    assert.equal(count, 2);
    assert.deepEqual(names, ['material_check', 'material_list', 'workspace_info']);
    assert.equal(state.missingMaterials.length, 2);
    assert.deepEqual(state.materials, [{ id: 'all-material' }]);
    assert.equal(state.workspace.materialCount, 3);
    await store.repainted();
    assert.equal(notified.length, 0);
  });

  test('the schedule month is asked for with its +08:00 bounds', async () => {
    Object.assign(state.schedule, { year: 2026, month: 3, caseId: '' });
    const calls = [];
    await drive(store.loadSchedule(), (call) => {
      calls.push(call);
      call.resolve(reply(call));
    });
    assert.deepEqual(calls.map(({ name, args }) => ({ name, args })), [
      {
        name: 'task_list',
        args: {
          filter: { caseId: null, from: '2026-02-28T16:00:00.000Z', to: '2026-03-31T15:59:59.999Z', includeCandidates: false },
        },
      },
    ]);
    assert.deepEqual(state.schedule.tasks, [{ id: 'all-task' }]);
  });

  test('leaving the library lets go of its list; coming back reads it again', async () => {
    await drive(store.switchModule('materials'));
    assert.deepEqual(state.materials, [{ id: 'all-material' }]);
    await drive(store.switchModule('cases'));
    assert.deepEqual(state.materials, []);
    const back = store.switchModule('materials');
    await flush();
    assert.ok(sent().includes('material_list'));
    await drive(back);
    assert.deepEqual(state.materials, [{ id: 'all-material' }]);
  });

  test('a failed module load leaves the module switched and the status unchanged', async () => {
    store.setStatus('上一条消息', 'error');
    const failure = drive(store.switchModule('settings'), (call) => call.reject(null));
    await assert.rejects(failure, { message: '本地操作失败' });
    assert.equal(state.module, 'settings');
    assert.deepEqual([state.status.text, state.status.tone], ['上一条消息', 'error']);
    await store.repainted();
    assert.deepEqual(notified, ['settings'], 'only the drawing of the switch, none after the failure');
  });

  test('the ledger and the settings are drawn at once, before their reads answer; the other modules when theirs do', async () => {
    // [module, the repaints before its reads answer]
    const cases = [
      ['cases', ['cases']],
      ['settings', ['settings']],
      ['materials', []],
      ['schedule', []],
      ['reports', []],
    ];
    for (const [module, early] of cases) {
      state.module = 'other';
      notified.length = 0;
      store.notify();
      const switching = store.switchModule(module);
      await flush();
      assert.ok(pending.length > 0, `${module}: a read is on its way`);
      assert.deepEqual(notified, early, module);
      await drive(switching);
      await store.repainted();
      assert.deepEqual(notified, [...early, module], `${module}: one more repaint once read`);
    }
  });
});

describe('the status bar after a failure', () => {
  const shown = () => [state.status.text, state.status.tone];

  test('an action\'s success gives its own earlier failure back to the message the failure covered; other messages stay', async () => {
    // [what happens, then what the status bar shows]
    const steps = [
      [() => store.setStatus('材料归档 · 已加载'), ['材料归档 · 已加载', '']],
      [() => store.showFailure('material:relocate', '重新定位失败：哈希不一致'), ['重新定位失败：哈希不一致', 'error']],
      // Another action's success leaves the failure where it is.
      [() => store.actionStarted('material:open')(), ['重新定位失败：哈希不一致', 'error']],
      [() => store.actionStarted('material:relocate')(), ['材料归档 · 已加载', '']],
      // A failure that covers another one gives the bar back to the last message that was no failure.
      [() => store.showFailure('material:open', '打开原件失败：原件已不在'), ['打开原件失败：原件已不在', 'error']],
      [() => store.showFailure('material:relocate', '重新定位失败：哈希不一致'), ['重新定位失败：哈希不一致', 'error']],
      [() => store.actionStarted('material:open')(), ['重新定位失败：哈希不一致', 'error']],
      [() => store.actionStarted('material:relocate')(), ['材料归档 · 已加载', '']],
      // A message of its own (a module switch, a view's) takes the failure's place for good.
      [() => store.showFailure('report:save', '磁盘已满'), ['磁盘已满', 'error']],
      [() => store.setStatus('已加载「工作日志」v2'), ['已加载「工作日志」v2', '']],
      [() => store.actionStarted('report:save')(), ['已加载「工作日志」v2', '']],
    ];
    for (const [index, [act, expected]] of steps.entries()) {
      act();
      assert.deepEqual(shown(), expected, `step ${index + 1}`);
    }
  });

  test('a failure reported while the action ran, its own or another one\'s, stays when it ends', async () => {
    store.setStatus('材料归档 · 已加载');
    for (const failed of ['material:relocate', 'material:open']) {
      const succeeded = store.actionStarted('material:relocate');
      store.showFailure(failed, `${failed} 失败`);
      assert.equal(succeeded(), false, failed);
      assert.deepEqual(shown(), [`${failed} 失败`, 'error'], failed);
    }
    // The earlier failure of the same action, shown when it started, gives way; with a repaint.
    store.showFailure('material:relocate', '重新定位失败：所选文件不存在');
    await store.repainted();
    notified.length = 0;
    assert.equal(store.actionStarted('material:relocate')(), true);
    await store.repainted();
    assert.deepEqual([shown(), notified.length], [['材料归档 · 已加载', ''], 1]);
  });
});
