// The mock backend: its demo data, counters and messages, and replies shaped
// like the backend's records. Each test loads its own copy of the module, so
// every test starts from the demo data and the counter at 100.
import { describe, test, afterEach } from 'node:test';
import assert from 'node:assert/strict';

import { freezeClock, thawClock } from './frozen-clock.mjs';

const moduleUrl = new URL('../../../ui/js/mock-api.js', import.meta.url);
let copies = 0;
const freshMock = () => import(`${moduleUrl}?copy=${(copies += 1)}`);

afterEach(thawClock);

async function refusal(promise) {
  try {
    await promise;
  } catch (reason) {
    return reason;
  }
  assert.fail('expected a refusal');
}

// Key orders of the backend's records, as the views read them.
const CASE_RECORD = [
  'id', 'title', 'caseNumber', 'cause', 'stage', 'representation', 'clientName', 'opponentName',
  'court', 'lawyer', 'amountCents', 'commissionedOn', 'summary', 'status', 'createdAt', 'updatedAt',
];
const SHAPES = {
  WorkspaceInfo: ['rootPath', 'dbPath', 'attachmentsPath', 'exportsPath', 'schemaVersion', 'caseCount',
    'eventCount', 'materialCount', 'openTaskCount', 'appVersion', 'offline'],
  CaseSummary: [...CASE_RECORD, 'partyCount', 'eventCount', 'materialCount', 'openTaskCount', 'nextDueAt'],
  CaseDetail: [...CASE_RECORD, 'parties', 'eventCount', 'materialCount', 'openTaskCount', 'nextDueAt'],
  Party: ['id', 'caseId', 'name', 'role', 'phone', 'organization', 'note', 'createdAt', 'updatedAt'],
  CaseEvent: ['id', 'caseId', 'eventType', 'title', 'summary', 'occurredAt', 'createdAt', 'updatedAt',
    'participants', 'status', 'source', 'backfilled', 'materials'],
  Material: ['id', 'caseId', 'eventId', 'originalName', 'storedPath', 'absolutePath', 'mediaType', 'mediaKind',
    'category', 'source', 'sizeBytes', 'sha256', 'note', 'status', 'archivedAt', 'lastCheckedAt', 'caseTitle',
    'eventTitle'],
  WorkRecord: ['id', 'caseId', 'eventId', 'title', 'body', 'visibility', 'status', 'version', 'createdAt',
    'updatedAt', 'confirmedAt'],
  Task: ['id', 'caseId', 'kind', 'title', 'dueAt', 'reminderAt', 'assignee', 'note', 'basis', 'status', 'source',
    'sourceEventId', 'sourceEventTitle', 'createdAt', 'updatedAt', 'completedAt', 'caseTitle'],
  ReportPreview: ['caseId', 'kind', 'title', 'periodStart', 'periodEnd', 'generatedAt', 'body', 'items',
    'sourceRefs', 'excluded'],
  Deliverable: ['id', 'caseId', 'caseTitle', 'kind', 'title', 'periodStart', 'periodEnd', 'body', 'format',
    'options', 'sourceRefs', 'version', 'createdAt', 'updatedAt', 'exportedAt', 'exportPath'],
  ExportResult: ['path', 'format', 'directory'],
};

const WIDE_PERIOD = { from: '2000-01-01T00:00:00.000Z', to: '2100-01-01T00:00:00.000Z' };

test('replies carry the keys of the backend records, in order', async () => {
  const { mockInvoke } = await freshMock();
  const deliverable = await mockInvoke('report_save', {
    input: { caseId: 'case-1', kind: 'work_log', title: '日志', ...{ periodStart: WIDE_PERIOD.from, periodEnd: WIDE_PERIOD.to }, body: '正文' },
  });
  const replies = {
    WorkspaceInfo: await mockInvoke('workspace_info', {}),
    CaseSummary: (await mockInvoke('case_list', { filter: {} }))[0],
    CaseDetail: await mockInvoke('case_get', { caseId: 'case-1' }),
    Party: (await mockInvoke('case_get', { caseId: 'case-1' })).parties[0],
    CaseEvent: (await mockInvoke('event_list', { filter: {} }))[0],
    Material: (await mockInvoke('material_list', { filter: {} }))[0],
    WorkRecord: (await mockInvoke('work_record_list', { caseId: 'case-1' }))[0],
    Task: (await mockInvoke('task_list', { filter: {} }))[0],
    ReportPreview: await mockInvoke('report_preview', { input: { caseId: 'case-1', kind: 'work_log', ...WIDE_PERIOD } }),
    Deliverable: deliverable,
    ExportResult: await mockInvoke('report_export', { deliverableId: deliverable.id, format: 'docx' }),
  };
  for (const [shape, keys] of Object.entries(SHAPES)) {
    assert.deepEqual(Object.keys(replies[shape]), keys, shape);
  }
});

describe('demo data', () => {
  test('the page starts with two active cases and their counts', async () => {
    const { mockInvoke } = await freshMock();
    const cases = await mockInvoke('case_list', { filter: {} });
    assert.deepEqual(cases.map((item) => [item.stage, item.amountCents, item.partyCount]), [
      ['庭前准备', 45_000_000, 3],
      ['立案', 120_000_000, 2],
    ]);
    const [loan, equity] = cases;
    // Missing materials and done tasks are not counted.
    assert.deepEqual([loan.eventCount, loan.materialCount, loan.openTaskCount], [3, 2, 2]);
    assert.deepEqual([equity.eventCount, equity.materialCount, equity.openTaskCount], [1, 0, 1]);
    const loanTasks = await mockInvoke('task_list', { filter: { caseId: loan.id, statuses: ['open'] } });
    assert.equal(loan.nextDueAt, loanTasks[0].dueAt);
    const info = await mockInvoke('workspace_info', {});
    assert.deepEqual([info.caseCount, info.eventCount, info.materialCount, info.openTaskCount], [2, 4, 3, 3]);
  });

  test('parties of a case are listed client, opponent, contact', async () => {
    const { mockInvoke } = await freshMock();
    const detail = await mockInvoke('case_get', { caseId: 'case-1' });
    assert.deepEqual(detail.parties.map((party) => party.role), ['client', 'opponent', 'contact']);
    assert.equal(Object.hasOwn(detail, 'partyCount'), false);
  });

  test('the missing-file check answers the materials already missing and changes nothing', async () => {
    const { mockInvoke } = await freshMock();
    const missing = await mockInvoke('material_check', {});
    assert.deepEqual(missing.map((item) => [item.status, item.caseId]), [['missing', 'case-2']]);
    const relocated = await mockInvoke('material_relocate', { materialId: missing[0].id, newPath: 'D:\\x.docx' });
    assert.equal(relocated.status, 'archived');
    assert.deepEqual(await mockInvoke('material_check', {}), []);
  });
});

describe('writes', () => {
  test('the first case created is case-101 with a party for the typed client', async () => {
    const { mockInvoke } = await freshMock();
    const detail = await mockInvoke('case_create', {
      input: { title: '  新案件  ', clientName: '赵六', opponentName: '', stage: '' },
    });
    assert.equal(detail.id, 'case-101');
    assert.equal(detail.title, '新案件');
    assert.equal(detail.stage, '咨询');
    assert.equal(detail.amountCents, null);
    assert.deepEqual(detail.parties.map((party) => [party.id, party.name, party.role]), [['party-102', '赵六', 'client']]);
    assert.equal((await mockInvoke('case_list', { filter: {} }))[0].id, 'case-101');
  });

  test('events are backfilled when recorded more than 15 minutes after they happened', async () => {
    const now = Date.parse('2026-05-06T02:00:00.000Z');
    freezeClock(now);
    const { mockInvoke } = await freshMock();
    const minutesAgo = (minutes) => new Date(now - minutes * 60_000).toISOString();
    const cases = [[20, true], [16, true], [10, false], [15, false]];
    for (const [minutes, backfilled] of cases) {
      const event = await mockInvoke('event_create', {
        input: { caseId: 'case-1', eventType: 'phone', title: '电话', occurredAt: minutesAgo(minutes) },
      });
      assert.equal(event.backfilled, backfilled, `${minutes} minutes`);
      assert.deepEqual([event.source, event.status, event.materials], ['manual', 'confirmed', []]);
    }
  });

  test('an archived case refuses new events', async () => {
    const { mockInvoke } = await freshMock();
    await mockInvoke('case_archive', { caseId: 'case-2' });
    const reason = await refusal(mockInvoke('event_create', {
      input: { caseId: 'case-2', eventType: 'phone', title: '电话', occurredAt: new Date().toISOString() },
    }));
    assert.deepEqual(reason, { code: 'conflict', message: '案卷不可写入' });
    assert.equal((await mockInvoke('case_list', { filter: {} })).length, 1);
    assert.equal((await mockInvoke('case_list', { filter: { includeArchived: true } })).length, 2);
  });

  test('each save of the same kind and case takes the next version', async () => {
    const { mockInvoke } = await freshMock();
    const save = (caseId, kind) =>
      mockInvoke('report_save', {
        input: { caseId, kind, title: '办案日志', periodStart: WIDE_PERIOD.from, periodEnd: WIDE_PERIOD.to, body: '正文' },
      });
    const versions = [];
    for (const [caseId, kind] of [['case-1', 'work_log'], ['case-1', 'work_log'], ['case-1', 'client_report'], ['case-2', 'work_log']]) {
      versions.push((await save(caseId, kind)).version);
    }
    assert.deepEqual(versions, [1, 2, 1, 1]);
    const listed = await mockInvoke('report_list', { caseId: 'case-1' });
    assert.deepEqual(listed.map((item) => [item.kind, item.version]), [['client_report', 1], ['work_log', 2], ['work_log', 1]]);
    assert.equal((await mockInvoke('report_list', { caseId: '' })).length, 4);
  });

  test('archiving with a new event links the materials to it', async () => {
    const { mockInvoke } = await freshMock();
    const archived = await mockInvoke('material_archive', {
      input: {
        caseId: 'case-1',
        newEvent: { title: '收到补充证据', occurredAt: new Date().toISOString() },
        paths: ['C:\\Users\\su\\补充\\流水.pdf', '/home/su/对账表.xlsx'],
      },
    });
    assert.deepEqual(archived.map((item) => [item.id, item.originalName, item.eventTitle, item.category, item.source]), [
      ['material-102', '流水.pdf', '收到补充证据', '其他', 'file'],
      ['material-103', '对账表.xlsx', '收到补充证据', '其他', 'file'],
    ]);
    assert.equal(archived[0].storedPath, 'attachments/case-1/material-102-流水.pdf');
    const [event] = await mockInvoke('event_list', { filter: { caseId: 'case-1', eventTypes: ['material'], query: '补充证据' } });
    assert.deepEqual([event.id, event.source, event.materials.length], ['event-101', 'material_archive', 2]);
  });
});

describe('refusals', () => {
  test('missing records and empty names are refused with the mock messages', async () => {
    const { mockInvoke } = await freshMock();
    const cases = [
      ['case_get', { caseId: 'case-9' }, 'not_found', '案件不存在'],
      ['case_create', { input: { title: '　 ' } }, 'validation', '案件名称不能为空'],
      ['party_save', { input: { caseId: 'case-1', name: ' ', role: 'client' } }, 'validation', '姓名不能为空'],
      ['event_create', { input: { caseId: 'case-1', eventType: 'phone', title: ' ', occurredAt: '' } }, 'validation', '一句话记录不能为空'],
      ['event_update', { eventId: 'event-9', input: {} }, 'not_found', '事件不存在'],
      ['material_open', { materialId: 'material-9' }, 'not_found', '材料不存在'],
      ['task_confirm', { taskId: 'task-9' }, 'not_found', '待办不存在'],
      ['report_get', { deliverableId: 'deliverable-9' }, 'not_found', '输出物不存在'],
      ['case_delete', { caseId: 'case-1' }, 'mock_unsupported', '浏览器 mock 未实现命令：case_delete'],
    ];
    for (const [command, args, code, message] of cases) {
      assert.deepEqual(await refusal(mockInvoke(command, args)), { code, message }, command);
    }
  });
});

describe('report preview', () => {
  test('the switches decide what the preview leaves out', async () => {
    const { mockInvoke } = await freshMock();
    const preview = (options) =>
      mockInvoke('report_preview', { input: { caseId: 'case-1', kind: 'client_report', ...WIDE_PERIOD, options } });

    const plain = await preview({});
    assert.deepEqual(plain.excluded, { internalNoteCount: 1, contactCount: 3, attachmentCount: 2 });
    assert.ok(!plain.body.includes('内部备注') && !plain.body.includes('附：联系方式') && !plain.body.includes('附件：'));
    assert.deepEqual(plain.sourceRefs.map((ref) => ref.kind), ['event', 'event', 'event']);

    const full = await preview({ includeInternal: true, includeContacts: true, includeAttachments: true });
    assert.deepEqual(full.excluded, { internalNoteCount: 0, contactCount: 0, attachmentCount: 0 });
    for (const heading of ['## 内部备注（请勿直接外发）', '## 待您配合', '## 下一节点', '## 附：联系方式']) {
      assert.ok(full.body.includes(`\n${heading}\n\n`), heading);
    }
    assert.ok(full.body.includes('  附件：微信聊天记录导出.txt、借条扫描件.pdf'));
    assert.deepEqual(full.items.find((item) => item.eventType === 'material').materials, ['微信聊天记录导出.txt', '借条扫描件.pdf']);
  });

  test('the period is shown as +08:00 dates and an empty period says so', async () => {
    const { mockInvoke } = await freshMock();
    const result = await mockInvoke('report_preview', {
      input: {
        caseId: 'case-2',
        kind: 'work_log',
        from: '2001-02-28T16:00:00.000Z',
        to: '2001-03-31T15:59:59.999Z',
        options: { eventTypes: [] },
      },
    });
    assert.equal(result.title, '办案日志 · 北辰创投诉远山科技股权转让纠纷案（2001-03-01 至 2001-03-31）');
    assert.equal(result.periodStart, '2001-02-28T16:00:00.000Z');
    assert.ok(result.body.includes('## 办案流水\n\n本期没有已确认的办案事件。'));
    assert.deepEqual(result.items, []);
  });
});

describe('test seams', () => {
  test('a scheduled failure rejects the next call of that command only', async () => {
    const { mockInvoke, mockFailNext } = await freshMock();
    mockFailNext('workspace_open', { code: 'io', message: '无法打开' });
    const before = await mockInvoke('workspace_info');
    assert.deepEqual(await refusal(mockInvoke('workspace_open', { kind: 'workspace' })), { code: 'io', message: '无法打开' });
    assert.equal(await mockInvoke('workspace_open', { kind: 'workspace' }), before.rootPath);
  });

  test('changes to the live collections show on the next read', async () => {
    const { mockInvoke, mockStore } = await freshMock();
    mockStore.workspace.rootPath = '/home/su/青禾/workspace';
    mockStore.cases[0].status = 'archived';
    assert.equal((await mockInvoke('workspace_info')).rootPath, '/home/su/青禾/workspace');
    assert.deepEqual((await mockInvoke('case_list', { filter: {} })).map((item) => item.id), ['case-2']);
  });
});
