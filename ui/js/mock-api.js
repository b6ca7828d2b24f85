// An in-memory stand-in for the backend, used only when the page runs in an
// ordinary browser (no shell script object): it answers the 32 commands
// with records of the backend's shapes from a few fictitious demo rows, and
// forgets everything on reload. It serves layout and flow, not as the
// contract: where it and the backend differ, the backend is right.
//
// Rejections are plain `{code, message}` objects, as the backend's are.

import { fileNameOf } from './format.js';
import { EVENT_TYPE_LABELS, REPORT_KIND_LABELS, labelOf } from './vocabulary.js';

const HOUR = 3_600_000;
const DAY = 24 * HOUR;
const BACKFILL_GAP_MS = 15 * 60_000;

const loadedAt = Date.now();
const sinceLoad = (offset) => new Date(loadedAt + offset).toISOString();
const now = () => new Date().toISOString();

// ---------------------------------------------------------------------------
// Identifiers: demo rows are "<prefix>-<n>" with small n; new rows share one
// counter, so the first new row of any kind is number 101.

let lastNumber = 100;
const newId = (prefix) => `${prefix}-${(lastNumber += 1)}`;

// ---------------------------------------------------------------------------
// Demo data.

const ROOT = 'C:\\Users\\suyanchuan\\AppData\\Local\\cn.qinghe.casebook\\workspace';
const workspace = {
  rootPath: ROOT,
  dbPath: `${ROOT}\\workspace.db`,
  attachmentsPath: `${ROOT}\\attachments`,
  exportsPath: `${ROOT}\\exports`,
  schemaVersion: 1,
  appVersion: '0.1.0',
  offline: true,
};

const DEMO_PICKED_FILES = Object.freeze([
  'C:\\Users\\suyanchuan\\Documents\\案件材料\\借条扫描件.pdf',
  'C:\\Users\\suyanchuan\\Documents\\案件材料\\微信聊天记录导出.txt',
]);

const cases = [
  {
    id: 'case-1',
    title: '王晓明诉李建国民间借贷纠纷案',
    caseNumber: '（2026）青0102民初1187号',
    cause: '民间借贷纠纷',
    stage: '庭前准备',
    representation: '原告代理人',
    clientName: '王晓明',
    opponentName: '李建国',
    court: '青禾市东城区人民法院',
    lawyer: '苏言川',
    amountCents: 45_000_000,
    commissionedOn: '2026-09-01',
    summary: '借款 45 万元到期未还，委托人持有借条与转账记录。庭前需补强微信催款记录的证据链。',
    status: 'active',
    createdAt: sinceLoad(-30 * DAY),
    updatedAt: sinceLoad(-2 * HOUR),
  },
  {
    id: 'case-2',
    title: '北辰创投诉远山科技股权转让纠纷案',
    caseNumber: '（2026）青01民初652号',
    cause: '股权转让纠纷',
    stage: '立案',
    representation: '被告代理人',
    clientName: '远山科技有限公司',
    opponentName: '北辰创业投资合伙企业',
    court: '青禾市中级人民法院',
    lawyer: '苏言川',
    amountCents: 120_000_000,
    commissionedOn: '2026-10-10',
    summary: '对方主张股权转让款未付清，我方认为付款条件尚未成就。',
    status: 'active',
    createdAt: sinceLoad(-18 * DAY),
    updatedAt: sinceLoad(-1 * DAY),
  },
];

function demoParty(id, caseId, name, role, phone, organization, note) {
  const createdAt = cases.find((item) => item.id === caseId).createdAt;
  return { id, caseId, name, role, phone, organization, note, createdAt, updatedAt: createdAt };
}

const parties = [
  demoParty('party-1', 'case-1', '王晓明', 'client', '13800001234', '', '委托人'),
  demoParty('party-2', 'case-1', '李建国', 'opponent', '', '', ''),
  demoParty('party-3', 'case-1', '周敏', 'contact', '13900005678', '青禾律师事务所', '协助整理证据'),
  demoParty('party-4', 'case-2', '远山科技有限公司', 'client', '0571-8800 0000', '远山科技', ''),
  demoParty('party-5', 'case-2', '北辰创业投资合伙企业', 'opponent', '', '', ''),
];

function isBackfilled(occurredAt, recordedAt) {
  return Date.parse(recordedAt) - Date.parse(occurredAt) > BACKFILL_GAP_MS;
}

function demoEvent(id, caseId, eventType, title, summary, participants, source, occurredOffset, recordedOffset) {
  const occurredAt = sinceLoad(occurredOffset);
  const createdAt = sinceLoad(recordedOffset);
  return {
    id,
    caseId,
    eventType,
    title,
    summary,
    occurredAt,
    createdAt,
    updatedAt: createdAt,
    participants,
    status: 'confirmed',
    source,
    backfilled: isBackfilled(occurredAt, createdAt),
  };
}

const events = [
  demoEvent('event-1', 'case-1', 'phone', '与委托人电话核对借条原件与转账记录',
    '委托人确认借条原件在手，另有三笔银行转账可对应借款。', '王晓明、苏言川', 'manual', -2 * HOUR, -1 * HOUR),
  demoEvent('event-2', 'case-1', 'material', '收到委托人提交的借条扫描件与微信记录',
    '扫描件清晰，微信记录需补充对方账号信息截图。', '王晓明', 'material_archive', -1 * DAY, -1 * DAY),
  demoEvent('event-3', 'case-1', 'meeting', '与委托人会谈梳理借款经过',
    '梳理借款时间线，确定以借条与转账记录为主要证据。', '王晓明、周敏、苏言川', 'manual', -3 * DAY, -3 * DAY),
  demoEvent('event-4', 'case-2', 'document', '完成答辩状初稿',
    '围绕付款条件未成就展开答辩，待委托人确认事实部分。', '苏言川', 'manual', -6 * HOUR, -5 * HOUR),
];

function demoMaterial(id, caseId, eventId, originalName, mediaType, mediaKind, category, source, sizeBytes, status, archivedOffset) {
  const storedPath = `attachments/${caseId}/${id}-${originalName}`;
  const archivedAt = sinceLoad(archivedOffset);
  return {
    id,
    caseId,
    eventId,
    originalName,
    storedPath,
    absolutePath: `${workspace.attachmentsPath}\\${caseId}\\${id}-${originalName}`,
    mediaType,
    mediaKind,
    category,
    source,
    sizeBytes,
    sha256: `mock-${id}`,
    note: '',
    status,
    archivedAt,
    lastCheckedAt: archivedAt,
  };
}

const materials = [
  demoMaterial('material-1', 'case-1', 'event-2', '微信聊天记录导出.txt', 'text/plain', 'text',
    '微信材料', 'chat_export', 18_432, 'archived', -1 * DAY),
  demoMaterial('material-2', 'case-1', 'event-2', '借条扫描件.pdf', 'application/pdf', 'pdf',
    '证据材料', 'file', 1_048_576, 'archived', -1 * DAY),
  demoMaterial('material-3', 'case-2', null, '答辩状（初稿）.docx',
    'application/vnd.openxmlformats-officedocument.wordprocessingml.document', 'document',
    '诉讼文书', 'file', 51_200, 'missing', -5 * HOUR),
];

function demoRecord(id, caseId, title, body, visibility, offset) {
  const at = sinceLoad(offset);
  return {
    id, caseId, eventId: null, title, body, visibility, status: 'confirmed', version: 1,
    createdAt: at, updatedAt: at, confirmedAt: at,
  };
}

const records = [
  demoRecord('record-1', 'case-1', '庭前策略：以借条为核心证据',
    '对方可能主张已部分还款，需要委托人补充完整银行流水，庭前整理对账表。', 'internal', -2 * DAY),
  demoRecord('record-2', 'case-1', '已提交起诉材料',
    '起诉状、证据目录及借条复印件已提交法院，等待排期通知。', 'client', -10 * DAY),
];

function demoTask(id, caseId, kind, title, dueOffset, extra = {}) {
  const createdAt = sinceLoad(-7 * DAY);
  return {
    id,
    caseId,
    kind,
    title,
    dueAt: sinceLoad(dueOffset),
    reminderAt: null,
    assignee: '苏言川',
    note: '',
    basis: '',
    status: 'open',
    source: 'manual',
    sourceEventId: null,
    createdAt,
    updatedAt: createdAt,
    completedAt: null,
    ...extra,
  };
}

const tasks = [
  demoTask('task-1', 'case-1', 'hearing', '庭前证据交换', 3 * DAY, {
    reminderAt: sinceLoad(2 * DAY),
    sourceEventId: 'event-1',
    basis: '证据交换通知书',
  }),
  demoTask('task-2', 'case-1', 'todo', '请委托人补充银行流水', 1 * DAY),
  demoTask('task-3', 'case-1', 'todo', '整理借条原件照片', -2 * DAY, {
    status: 'done',
    completedAt: sinceLoad(-2 * DAY),
  }),
  demoTask('task-4', 'case-2', 'deadline', '提交答辩状', 5 * DAY, { basis: '应诉通知书载明的答辩期' }),
];

const deliverables = [];

// ---------------------------------------------------------------------------
// Helpers.

function fail(code, message) {
  // Plain objects, exactly as the backend's error replies arrive.
  throw { code, message };
}

const asObject = (value) => (value !== null && typeof value === 'object' && !Array.isArray(value) ? value : {});
const text = (value) => (value === null || value === undefined ? '' : String(value));
const trimmed = (value) => text(value).trim();
// Row positions by id, per row list; checked on every look-up and made again
// when the list has changed under them (rows added, removed or renamed), so
// that thousands of rows are looked up without a search each.
const idPositions = new WeakMap();

function byId(rows, id) {
  let positions = idPositions.get(rows);
  let at = positions?.get(id);
  if (at === undefined || rows[at]?.id !== id) {
    positions = new Map();
    rows.forEach((row, position) => {
      if (!positions.has(row.id)) positions.set(row.id, position);
    });
    idPositions.set(rows, positions);
    at = positions.get(id);
  }
  return at === undefined ? undefined : rows[at];
}

const caseTitle = (caseId) => byId(cases, caseId)?.title ?? '';
// Instants are compared as their texts (one fixed format), as the backend's SQL does.
const compareTexts = (a, b) => (a < b ? -1 : a > b ? 1 : 0);
const newestFirst = (key) => (a, b) => compareTexts(text(b[key]), text(a[key]));
const oldestFirst = (key) => (a, b) => compareTexts(text(a[key]), text(b[key]));
const nonEmpty = (list) => (Array.isArray(list) ? list.filter((entry) => entry !== '') : []);

/** Copies the named keys that `input` has over `row`. */
function assignFields(row, input, keys) {
  for (const key of keys) {
    if (input && Object.hasOwn(input, key)) row[key] = input[key];
  }
}

function requireCase(caseId) {
  return byId(cases, caseId) ?? fail('not_found', '案件不存在');
}

/** The counts of every case, from one pass over the rows: caseId → counts. */
function countsByCase() {
  const counts = new Map();
  const of = (caseId) => {
    let entry = counts.get(caseId);
    if (!entry) {
      entry = { eventCount: 0, materialCount: 0, openTaskCount: 0, nextDueAt: null, partyCount: 0 };
      counts.set(caseId, entry);
    }
    return entry;
  };
  for (const event of events) of(event.caseId).eventCount += 1;
  for (const item of materials) if (item.status === 'archived') of(item.caseId).materialCount += 1;
  for (const party of parties) of(party.caseId).partyCount += 1;
  for (const task of tasks) {
    if (task.status !== 'open') continue;
    const entry = of(task.caseId);
    entry.openTaskCount += 1;
    if (entry.nextDueAt === null || text(task.dueAt) < entry.nextDueAt) entry.nextDueAt = text(task.dueAt);
  }
  return counts;
}

const NO_COUNTS = Object.freeze({ eventCount: 0, materialCount: 0, openTaskCount: 0, nextDueAt: null, partyCount: 0 });

function caseCounts(caseId, counts = countsByCase()) {
  const { eventCount, materialCount, openTaskCount, nextDueAt } = counts.get(caseId) ?? NO_COUNTS;
  return { eventCount, materialCount, openTaskCount, nextDueAt };
}

const CASE_KEYS = [
  'id', 'title', 'caseNumber', 'cause', 'stage', 'representation', 'clientName', 'opponentName',
  'court', 'lawyer', 'amountCents', 'commissionedOn', 'summary', 'status', 'createdAt', 'updatedAt',
];
const CASE_INPUT_KEYS = CASE_KEYS.slice(1, 13);

function caseRecord(row) {
  return Object.fromEntries(CASE_KEYS.map((key) => [key, row[key]]));
}

const PARTY_RANKS = { client: 0, opponent: 1, contact: 2 };
const partyRank = (party) => (Object.hasOwn(PARTY_RANKS, party.role) ? PARTY_RANKS[party.role] : 3);

function partyReply(row) {
  const { id, caseId, name, role, phone, organization, note, createdAt, updatedAt } = row;
  return { id, caseId, name, role, phone, organization, note, createdAt, updatedAt };
}

function caseParties(caseId) {
  return parties
    .filter((party) => party.caseId === caseId)
    .sort((a, b) => partyRank(a) - partyRank(b) || text(a.createdAt).localeCompare(text(b.createdAt)))
    .map(partyReply);
}

function caseSummary(row, counts = countsByCase()) {
  return {
    ...caseRecord(row),
    partyCount: (counts.get(row.id) ?? NO_COUNTS).partyCount,
    ...caseCounts(row.id, counts),
  };
}

function caseDetail(row) {
  return { ...caseRecord(row), parties: caseParties(row.id), ...caseCounts(row.id) };
}

/** The materials linked to events, from one pass: eventId → materials. */
function materialsByEvent() {
  const linked = new Map();
  for (const item of materials) {
    if (!item.eventId) continue;
    if (!linked.has(item.eventId)) linked.set(item.eventId, []);
    linked.get(item.eventId).push(item);
  }
  return linked;
}

function eventMaterials(eventId, linked = materialsByEvent()) {
  return [...(linked.get(eventId) ?? [])]
    .sort(oldestFirst('archivedAt'))
    .map(({ id, originalName, status }) => ({ id, originalName, status }));
}

function eventReply(row, linked = materialsByEvent()) {
  const { id, caseId, eventType, title, summary, occurredAt, createdAt, updatedAt, participants, status, source, backfilled } = row;
  return {
    id, caseId, eventType, title, summary, occurredAt, createdAt, updatedAt, participants, status, source, backfilled,
    materials: eventMaterials(id, linked),
  };
}

function materialReply(row) {
  const {
    id, caseId, eventId, originalName, storedPath, absolutePath, mediaType, mediaKind, category, source,
    sizeBytes, sha256, note, status, archivedAt, lastCheckedAt,
  } = row;
  return {
    id, caseId, eventId, originalName, storedPath, absolutePath, mediaType, mediaKind, category, source,
    sizeBytes, sha256, note, status, archivedAt, lastCheckedAt,
    caseTitle: caseTitle(caseId),
    eventTitle: eventId ? byId(events, eventId)?.title ?? null : null,
  };
}

function recordReply(row) {
  const { id, caseId, eventId, title, body, visibility, status, version, createdAt, updatedAt, confirmedAt } = row;
  return { id, caseId, eventId, title, body, visibility, status, version, createdAt, updatedAt, confirmedAt };
}

function taskReply(row) {
  const {
    id, caseId, kind, title, dueAt, reminderAt, assignee, note, basis, status, source, sourceEventId,
    createdAt, updatedAt, completedAt,
  } = row;
  return {
    id, caseId, kind, title, dueAt, reminderAt, assignee, note, basis, status, source, sourceEventId,
    sourceEventTitle: sourceEventId ? byId(events, sourceEventId)?.title ?? null : null,
    createdAt, updatedAt, completedAt,
    caseTitle: caseTitle(caseId),
  };
}

function deliverableReply(row) {
  return {
    id: row.id,
    caseId: row.caseId,
    caseTitle: caseTitle(row.caseId),
    kind: row.kind,
    title: row.title,
    periodStart: row.periodStart,
    periodEnd: row.periodEnd,
    body: row.body,
    format: row.format,
    options: structuredClone(row.options),
    sourceRefs: structuredClone(row.sourceRefs),
    version: row.version,
    createdAt: row.createdAt,
    updatedAt: row.updatedAt,
    exportedAt: row.exportedAt,
    exportPath: row.exportPath,
  };
}

function contains(fields, query) {
  return fields.map(text).join('\n').includes(query);
}

/** An instant shifted to +08:00 and cut to `length` characters of "YYYY-MM-DD HH:mm"; the text itself when it is no instant. */
function shanghaiText(value, length) {
  const time = Date.parse(text(value));
  if (Number.isNaN(time)) return text(value);
  return new Date(time + 8 * HOUR).toISOString().slice(0, 16).replace('T', ' ').slice(0, length);
}

// ---------------------------------------------------------------------------
// Lists shared by several commands.

function listEvents(filter) {
  const caseId = text(filter.caseId);
  const types = nonEmpty(filter.eventTypes);
  const from = text(filter.from);
  const to = text(filter.to);
  const query = trimmed(filter.query);
  return events
    .filter((event) => !caseId || event.caseId === caseId)
    .filter((event) => types.length === 0 || types.includes(event.eventType))
    .filter((event) => !from || event.occurredAt >= from)
    .filter((event) => !to || event.occurredAt <= to)
    .filter((event) => !query || contains([event.title, event.summary, event.participants], query))
    .sort((a, b) => newestFirst('occurredAt')(a, b) || newestFirst('createdAt')(a, b));
}

function listTasks(filter) {
  const caseId = text(filter.caseId);
  const statuses = nonEmpty(filter.statuses);
  const kinds = nonEmpty(filter.kinds);
  const from = text(filter.from);
  const to = text(filter.to);
  const withCandidates = filter.includeCandidates === true || statuses.length > 0;
  return tasks
    .filter((task) => !caseId || task.caseId === caseId)
    .filter((task) => statuses.length === 0 || statuses.includes(task.status))
    .filter((task) => kinds.length === 0 || kinds.includes(task.kind))
    .filter((task) => !from || task.dueAt >= from)
    .filter((task) => !to || task.dueAt <= to)
    .filter((task) => withCandidates || task.status !== 'candidate')
    .sort((a, b) => oldestFirst('dueAt')(a, b) || oldestFirst('createdAt')(a, b));
}

// ---------------------------------------------------------------------------
// The simplified report preview.

function reportPreview(input) {
  const found = requireCase(input.caseId);
  const options = asObject(input.options);
  const from = text(input.from);
  const to = text(input.to);
  const chosen = listEvents({ caseId: found.id, from, to, eventTypes: options.eventTypes });
  const caseRecords = records.filter((record) => record.caseId === found.id);
  const internal = caseRecords.filter((record) => record.visibility === 'internal');
  const openTasks = listTasks({ caseId: found.id }).filter((task) => task.status === 'open');
  const partyList = caseParties(found.id);
  const linked = materialsByEvent();
  const namesOf = (event) => eventMaterials(event.id, linked).map((item) => item.originalName);
  const linkedNames = chosen.flatMap(namesOf);

  const label = labelOf(REPORT_KIND_LABELS, input.kind, '输出物');
  const start = shanghaiText(from, 10);
  const end = shanghaiText(to, 10);
  const lines = [
    `# ${label} · ${found.title}`,
    '',
    `- 案件：${found.title}`,
    `- 委托人：${found.clientName}`,
    `- 统计期间：${start} 至 ${end}`,
    '',
    '## 办案流水',
    '',
  ];
  if (chosen.length === 0) lines.push('本期没有已确认的办案事件。');
  for (const event of chosen) {
    const type = labelOf(EVENT_TYPE_LABELS, event.eventType);
    lines.push(`- **${shanghaiText(event.occurredAt, 16)} ${type}｜${event.title}**`);
    if (event.summary) lines.push(`  ${event.summary}`);
    const names = namesOf(event);
    if (options.includeAttachments && names.length > 0) lines.push(`  附件：${names.join('、')}`);
  }
  if (options.includeInternal && internal.length > 0) {
    lines.push('', '## 内部备注（请勿直接外发）', '');
    for (const record of internal) lines.push(`### ${record.title}`, '', record.body, '');
  }
  if (input.kind === 'client_report') {
    const todos = openTasks.filter((task) => task.kind === 'todo');
    const others = openTasks.filter((task) => task.kind !== 'todo');
    lines.push('', '## 待您配合', '');
    if (todos.length === 0) lines.push('暂无需要您配合的事项。');
    for (const task of todos) lines.push(`- ${task.title}`);
    lines.push('', '## 下一节点', '');
    for (const task of others) lines.push(`- ${shanghaiText(task.dueAt, 10)} ${task.title}`);
    if (options.includeContacts) {
      lines.push('', '## 附：联系方式', '');
      for (const party of partyList) lines.push(`- ${party.name}：${party.phone || '未登记电话'}`);
    }
  }

  return {
    caseId: input.caseId,
    kind: input.kind,
    title: `${label} · ${found.title}（${start} 至 ${end}）`,
    periodStart: input.from,
    periodEnd: input.to,
    generatedAt: now(),
    body: lines.join('\n'),
    items: chosen.map((event) => ({
      eventId: event.id,
      occurredAt: event.occurredAt,
      eventType: event.eventType,
      title: event.title,
      summary: event.summary,
      backfilled: event.backfilled,
      materials: options.includeAttachments ? namesOf(event) : [],
    })),
    sourceRefs: chosen.map((event) => ({ kind: 'event', id: event.id, title: event.title, version: event.updatedAt })),
    excluded: {
      internalNoteCount: options.includeInternal ? 0 : internal.length,
      contactCount: options.includeContacts ? 0 : partyList.length,
      attachmentCount: options.includeAttachments ? 0 : linkedNames.length,
    },
  };
}

// ---------------------------------------------------------------------------
// The commands.

const EVENT_EDIT_KEYS = ['eventType', 'title', 'summary', 'occurredAt', 'participants'];
const RECORD_EDIT_KEYS = ['eventId', 'title', 'body', 'visibility', 'status'];
const TASK_EDIT_KEYS = ['kind', 'title', 'dueAt', 'reminderAt', 'assignee', 'note', 'basis', 'sourceEventId', 'source'];
const PARTY_EDIT_KEYS = ['name', 'role', 'phone', 'organization', 'note'];

function findOr(rows, id, message) {
  return byId(rows, id) ?? fail('not_found', message);
}

const commands = {
  workspace_info() {
    return {
      rootPath: workspace.rootPath,
      dbPath: workspace.dbPath,
      attachmentsPath: workspace.attachmentsPath,
      exportsPath: workspace.exportsPath,
      schemaVersion: workspace.schemaVersion,
      caseCount: cases.length,
      eventCount: events.length,
      materialCount: materials.length,
      openTaskCount: tasks.filter((task) => task.status === 'open').length,
      appVersion: workspace.appVersion,
      offline: workspace.offline,
    };
  },

  workspace_open() {
    return workspace.rootPath;
  },

  case_list({ filter: given }) {
    const filter = asObject(given);
    const query = trimmed(filter.query);
    const stage = text(filter.stage);
    const counts = countsByCase();
    return cases
      .filter((row) => filter.includeArchived === true || row.status === 'active')
      .filter((row) => !stage || row.stage === stage)
      .filter((row) => !query || contains([row.title, row.caseNumber, row.clientName, row.opponentName, row.cause], query))
      .sort(newestFirst('updatedAt'))
      .map((row) => caseSummary(row, counts));
  },

  case_get({ caseId }) {
    return caseDetail(requireCase(caseId));
  },

  case_create({ input: given }) {
    const input = asObject(given);
    const title = trimmed(input.title);
    if (!title) fail('validation', '案件名称不能为空');
    const at = now();
    const row = {
      id: newId('case'),
      title,
      caseNumber: text(input.caseNumber),
      cause: text(input.cause),
      stage: text(input.stage) || '咨询',
      representation: text(input.representation),
      clientName: text(input.clientName),
      opponentName: text(input.opponentName),
      court: text(input.court),
      lawyer: text(input.lawyer),
      amountCents: input.amountCents ?? null,
      commissionedOn: text(input.commissionedOn),
      summary: text(input.summary),
      status: 'active',
      createdAt: at,
      updatedAt: at,
    };
    cases.push(row);
    for (const [name, role] of [[trimmed(input.clientName), 'client'], [trimmed(input.opponentName), 'opponent']]) {
      if (name) {
        parties.push({ id: newId('party'), caseId: row.id, name, role, phone: '', organization: '', note: '', createdAt: at, updatedAt: at });
      }
    }
    return caseDetail(row);
  },

  case_update({ caseId, input: given }) {
    const input = asObject(given);
    const row = requireCase(caseId);
    assignFields(row, input, CASE_INPUT_KEYS);
    row.updatedAt = now();
    return caseDetail(row);
  },

  case_archive({ caseId }) {
    const row = requireCase(caseId);
    row.status = 'archived';
    row.updatedAt = now();
    return caseDetail(row);
  },

  case_restore({ caseId }) {
    const row = requireCase(caseId);
    row.status = 'active';
    row.updatedAt = now();
    return caseDetail(row);
  },

  party_save({ input: given }) {
    const input = asObject(given);
    if (!trimmed(input.name)) fail('validation', '姓名不能为空');
    const at = now();
    const existing = input.id ? byId(parties, input.id) : undefined;
    if (existing) {
      assignFields(existing, input, PARTY_EDIT_KEYS);
      existing.updatedAt = at;
      return partyReply(existing);
    }
    const row = {
      id: newId('party'),
      caseId: text(input.caseId),
      name: text(input.name),
      role: text(input.role),
      phone: text(input.phone),
      organization: text(input.organization),
      note: text(input.note),
      createdAt: at,
      updatedAt: at,
    };
    parties.push(row);
    return partyReply(row);
  },

  party_delete({ partyId }) {
    const index = parties.findIndex((party) => party.id === partyId);
    if (index >= 0) parties.splice(index, 1);
    return null;
  },

  event_list({ filter: given }) {
    const filter = asObject(given);
    const linked = materialsByEvent();
    return listEvents(filter).map((row) => eventReply(row, linked));
  },

  event_create({ input: given }) {
    const input = asObject(given);
    const owner = byId(cases, input.caseId);
    if (!owner || owner.status !== 'active') fail('conflict', '案卷不可写入');
    const title = trimmed(input.title);
    if (!title) fail('validation', '一句话记录不能为空');
    const at = now();
    const row = {
      id: newId('event'),
      caseId: owner.id,
      eventType: input.eventType,
      title,
      summary: trimmed(input.summary),
      occurredAt: input.occurredAt,
      createdAt: at,
      updatedAt: at,
      participants: trimmed(input.participants),
      status: 'confirmed',
      source: text(input.source) || 'manual',
      backfilled: isBackfilled(input.occurredAt, at),
    };
    events.push(row);
    return eventReply(row);
  },

  event_update({ eventId, input: given }) {
    const input = asObject(given);
    const row = findOr(events, eventId, '事件不存在');
    assignFields(row, input, EVENT_EDIT_KEYS);
    row.updatedAt = now();
    return eventReply(row);
  },

  material_preview({ paths }) {
    return (Array.isArray(paths) ? paths : []).map((path) => {
      const name = fileNameOf(path);
      const dot = name.lastIndexOf('.');
      return {
        path,
        name,
        sizeBytes: 128_000,
        extension: dot >= 0 ? name.slice(dot + 1).toLowerCase() : '',
        kind: 'file',
      };
    });
  },

  material_archive({ input: given }) {
    const input = asObject(given);
    const owner = requireCase(input.caseId);
    const at = now();
    let eventId = input.eventId || null;
    if (input.newEvent) {
      const newEvent = asObject(input.newEvent);
      const event = {
        id: newId('event'),
        caseId: owner.id,
        eventType: 'material',
        title: trimmed(newEvent.title),
        summary: trimmed(newEvent.summary),
        occurredAt: newEvent.occurredAt,
        createdAt: at,
        updatedAt: at,
        participants: trimmed(newEvent.participants),
        status: 'confirmed',
        source: 'material_archive',
        backfilled: false,
      };
      events.push(event);
      eventId = event.id;
    }
    const created = (Array.isArray(input.paths) ? input.paths : []).map((path) => {
      const id = newId('material');
      const name = fileNameOf(path);
      const row = {
        id,
        caseId: owner.id,
        eventId,
        originalName: name,
        storedPath: `attachments/${owner.id}/${id}-${name}`,
        absolutePath: `${workspace.attachmentsPath}\\${owner.id}\\${id}-${name}`,
        mediaType: 'application/octet-stream',
        mediaKind: 'file',
        category: trimmed(input.category) || '其他',
        source: trimmed(input.source) || 'file',
        sizeBytes: 128_000,
        sha256: 'mock',
        note: trimmed(input.note),
        status: 'archived',
        archivedAt: at,
        lastCheckedAt: at,
      };
      materials.push(row);
      return row;
    });
    return created.map(materialReply);
  },

  material_list({ filter: given }) {
    const filter = asObject(given);
    const caseId = text(filter.caseId);
    const category = trimmed(filter.category);
    const query = trimmed(filter.query);
    return materials
      .filter((row) => !caseId || row.caseId === caseId)
      .filter((row) => !category || category === '全部' || row.category === category)
      .filter((row) => !query || contains([row.originalName, row.note], query))
      .sort(newestFirst('archivedAt'))
      .map(materialReply);
  },

  material_check() {
    return materials.filter((row) => row.status === 'missing').map(materialReply);
  },

  material_relocate({ materialId }) {
    const row = findOr(materials, materialId, '材料不存在');
    row.status = 'archived';
    row.lastCheckedAt = now();
    return materialReply(row);
  },

  material_open({ materialId }) {
    return findOr(materials, materialId, '材料不存在').absolutePath;
  },

  material_reveal({ materialId }) {
    return findOr(materials, materialId, '材料不存在').absolutePath;
  },

  work_record_list({ caseId }) {
    return records.filter((row) => row.caseId === caseId).sort(newestFirst('updatedAt')).map(recordReply);
  },

  work_record_save({ input: given }) {
    const input = asObject(given);
    const at = now();
    const existing = input.id ? byId(records, input.id) : undefined;
    if (existing) {
      assignFields(existing, input, RECORD_EDIT_KEYS);
      existing.version += 1;
      existing.updatedAt = at;
      existing.confirmedAt = existing.status === 'draft' ? null : at;
      return recordReply(existing);
    }
    const status = text(input.status) || 'confirmed';
    const row = {
      id: newId('record'),
      caseId: text(input.caseId),
      eventId: input.eventId || null,
      title: trimmed(input.title),
      body: trimmed(input.body),
      visibility: text(input.visibility) || 'internal',
      status,
      version: 1,
      createdAt: at,
      updatedAt: at,
      confirmedAt: status === 'draft' ? null : at,
    };
    records.push(row);
    return recordReply(row);
  },

  task_list({ filter: given }) {
    const filter = asObject(given);
    return listTasks(filter).map(taskReply);
  },

  task_create({ input: given }) {
    const input = asObject(given);
    const at = now();
    const source = text(input.source) || 'manual';
    const row = {
      id: newId('task'),
      caseId: text(input.caseId),
      kind: input.kind,
      title: trimmed(input.title),
      dueAt: input.dueAt,
      reminderAt: input.reminderAt || null,
      assignee: trimmed(input.assignee),
      note: trimmed(input.note),
      basis: trimmed(input.basis),
      status: source === 'ai_candidate' ? 'candidate' : 'open',
      source,
      sourceEventId: input.sourceEventId || null,
      createdAt: at,
      updatedAt: at,
      completedAt: null,
    };
    tasks.push(row);
    return taskReply(row);
  },

  task_update({ taskId, input: given }) {
    const input = asObject(given);
    const row = findOr(tasks, taskId, '待办不存在');
    assignFields(row, input, TASK_EDIT_KEYS);
    row.updatedAt = now();
    return taskReply(row);
  },

  task_set_status({ taskId, status }) {
    const row = findOr(tasks, taskId, '待办不存在');
    const at = now();
    row.status = status;
    row.completedAt = status === 'done' ? at : null;
    row.updatedAt = at;
    return taskReply(row);
  },

  task_confirm({ taskId }) {
    const row = findOr(tasks, taskId, '待办不存在');
    row.status = 'open';
    row.updatedAt = now();
    return taskReply(row);
  },

  report_preview({ input }) {
    return reportPreview(asObject(input));
  },

  report_save({ input: given }) {
    const input = asObject(given);
    const owner = requireCase(input.caseId);
    const at = now();
    const row = {
      id: newId('deliverable'),
      caseId: owner.id,
      kind: input.kind,
      title: trimmed(input.title),
      periodStart: input.periodStart,
      periodEnd: input.periodEnd,
      body: trimmed(input.body),
      format: trimmed(input.format) || 'markdown',
      options: structuredClone(input.options ?? {}),
      sourceRefs: structuredClone(input.sourceRefs ?? []),
      version: deliverables.filter((item) => item.caseId === owner.id && item.kind === input.kind).length + 1,
      createdAt: at,
      updatedAt: at,
      exportedAt: null,
      exportPath: null,
    };
    deliverables.push(row);
    return deliverableReply(row);
  },

  report_list({ caseId }) {
    // Newest first; saves within the same millisecond keep the later one first.
    return deliverables
      .filter((row) => !caseId || row.caseId === caseId)
      .map((row, index) => ({ row, index }))
      .sort((a, b) => newestFirst('createdAt')(a.row, b.row) || b.index - a.index)
      .map(({ row }) => deliverableReply(row));
  },

  report_get({ deliverableId }) {
    return deliverableReply(findOr(deliverables, deliverableId, '输出物不存在'));
  },

  report_export({ deliverableId, format }) {
    const row = findOr(deliverables, deliverableId, '输出物不存在');
    const used = text(format) || row.format;
    const path = `${workspace.exportsPath}\\${row.title}-v${row.version}.${used === 'docx' ? 'docx' : 'md'}`;
    row.exportedAt = now();
    row.exportPath = path;
    return { path, format: used, directory: workspace.exportsPath };
  },
};

/**
 * Answers one command like the backend would, from the in-memory demo data;
 * rejects with a plain `{code, message}` object (codes validation,
 * not_found, conflict and mock_unsupported).
 */
export async function mockInvoke(command, args = {}) {
  const held = takeHold(command);
  const outcome = answerNow(command, args);
  // A held answer (or refusal) is the one of the moment it was asked for, delivered late.
  if (held) await held;
  if ('error' in outcome) throw outcome.error;
  return outcome.answer;
}

/** The answer to `command` as `{answer}`, or its refusal as `{error}`. */
function answerNow(command, args) {
  try {
    if (!Object.hasOwn(commands, command)) fail('mock_unsupported', `浏览器 mock 未实现命令：${command}`);
    const failure = takeFailure(command);
    if (failure) fail(failure.code, failure.message);
    return { answer: commands[command](asObject(args)) };
  } catch (error) {
    return { error };
  }
}

// ---------------------------------------------------------------------------
// Seams for the browser tests and for a developer at the console; the page
// itself never calls them. They shape a scene (an archived case, a missing
// file, texts that look like markup) and show a command's error road.

/**
 * The live demo collections (`workspace` and the row lists). Changes made
 * to them show on the next read, as a write through a command would.
 */
export const mockStore = Object.freeze({ workspace, cases, parties, events, materials, records, tasks, deliverables });

const pendingFailures = new Map();

/**
 * Makes the next call of `command` reject with `{code, message}` (default
 * code "internal") instead of answering; the call after it answers again.
 */
export function mockFailNext(command, { code = 'internal', message = '模拟的命令失败' } = {}) {
  pendingFailures.set(String(command), { code, message });
}

const pendingHolds = new Map();

/**
 * Holds back the answer of the next call of `command` (or its refusal,
 * `mockFailNext`) until the returned function is called, as a slow backend
 * or a large reply would: calls made meanwhile answer at once.
 */
export function mockHoldNext(command) {
  let release;
  pendingHolds.set(String(command), new Promise((resolve) => (release = resolve)));
  return () => release();
}

function takeHold(command) {
  const held = pendingHolds.get(command);
  pendingHolds.delete(command);
  return held;
}

function takeFailure(command) {
  const failure = pendingFailures.get(command);
  pendingFailures.delete(command);
  return failure;
}

/** A fresh list of the two fixed demo file paths. */
export function mockPickFiles() {
  return [...DEMO_PICKED_FILES];
}

const MINUTE = 60_000;
const BULK_STAGES = ['咨询', '立案', '庭前准备', '开庭', '判决', '执行', '结案'];
const BULK_CAUSES = ['民间借贷纠纷', '买卖合同纠纷', '股权转让纠纷', '劳动争议', '房屋租赁合同纠纷', '建设工程施工合同纠纷'];
const BULK_EVENT_TYPES = Object.keys(EVENT_TYPE_LABELS);
const BULK_CATEGORIES = ['证据材料', '诉讼文书', '委托手续', '微信材料', '会谈记录', '其他'];
const BULK_TASK_KINDS = ['todo', 'deadline', 'hearing', 'appointment'];
const BULK_LONG_TITLE = '（二审，涉及多名当事人、多份借款合同与担保合同的合并审理，另有反诉与第三人参加诉讼）';
const pad = (number, width) => String(number).padStart(width, '0');

/**
 * Adds generated rows to the demo data, to try the page at the size of a
 * practice of some years; the demo rows stay as they are, and nothing calls
 * it but a test or a developer. Every generated case was updated before the
 * demo cases, one minute apart ("批量案卷 00001" first), one in ten is
 * archived and one in seven has a long title. The first generated case
 * ("bulk-case-1") is the busy one: `busyEvents` events (one in five with a
 * material), `busyRecords` work records and every tenth material. The other
 * materials are spread over the cases; `tasks` tasks fall due over the four
 * weeks from the day before the page was loaded, one in six done and one in
 * twelve cancelled. The same options always give the same rows.
 */
export function mockSeedBulk({
  cases: caseCount = 10_000,
  materials: materialCount = 20_000,
  busyEvents = 5_000,
  busyRecords = 300,
  tasks: taskCount = 900,
} = {}) {
  const busyCase = 'bulk-case-1';
  const caseIdOf = (number) => `bulk-case-${number}`;
  for (let number = 1; number <= caseCount; number += 1) {
    const updatedAt = sinceLoad(-2 * DAY - number * MINUTE);
    const cause = BULK_CAUSES[number % BULK_CAUSES.length];
    cases.push({
      id: caseIdOf(number),
      title: `批量案卷 ${pad(number, 5)} · ${cause}${number % 7 === 3 ? BULK_LONG_TITLE : ''}`,
      caseNumber: `（2025）青01民初${pad(number, 5)}号`,
      cause,
      stage: BULK_STAGES[number % BULK_STAGES.length],
      representation: number % 2 ? '原告代理人' : '被告代理人',
      clientName: `委托人${pad(number, 5)}`,
      opponentName: `对方当事人${pad(number, 5)}`,
      court: '青禾市中级人民法院',
      lawyer: '苏言川',
      amountCents: number * 10_000,
      commissionedOn: '2025-06-01',
      summary: '',
      status: number % 10 === 0 ? 'archived' : 'active',
      createdAt: updatedAt,
      updatedAt,
    });
  }
  if (caseCount === 0) return;
  const busyEventIds = [];
  for (let number = 1; number <= busyEvents; number += 1) {
    const at = sinceLoad(-number * 30 * MINUTE);
    const id = `bulk-event-${number}`;
    busyEventIds.push(id);
    events.push({
      id,
      caseId: busyCase,
      eventType: BULK_EVENT_TYPES[number % BULK_EVENT_TYPES.length],
      title: `第 ${number} 次办案记录`,
      summary: number % 3 === 0 ? '与委托人核对证据清单，约定下一次补交材料的时间与方式。' : '',
      occurredAt: at,
      createdAt: at,
      updatedAt: at,
      participants: '苏言川',
      status: 'confirmed',
      source: 'manual',
      backfilled: false,
    });
  }
  for (let number = 1; number <= busyRecords; number += 1) {
    const at = sinceLoad(-number * HOUR);
    records.push({
      id: `bulk-record-${number}`, caseId: busyCase, eventId: null, title: `工作记录 ${number}`,
      body: number % 4 === 0 ? '第一段判断。\n第二段：需要补充的证据。\n第三段：下一步安排。' : '简要记录。',
      visibility: number % 2 ? 'internal' : 'client', status: 'confirmed', version: 1,
      createdAt: at, updatedAt: at, confirmedAt: at,
    });
  }
  for (let number = 1; number <= materialCount; number += 1) {
    const busy = number % 10 === 1;
    const caseId = busy || caseCount === 1 ? busyCase : caseIdOf((number % (caseCount - 1)) + 2);
    const eventId = busy && number % 50 === 1 && busyEventIds.length ? busyEventIds[(number / 10) % busyEventIds.length | 0] : null;
    const originalName = `材料 ${pad(number, 5)}.pdf`;
    const archivedAt = sinceLoad(-number * MINUTE);
    materials.push({
      id: `bulk-material-${number}`, caseId, eventId, originalName,
      storedPath: `attachments/${caseId}/bulk-material-${number}-${originalName}`,
      absolutePath: `${workspace.attachmentsPath}\\${caseId}\\bulk-material-${number}-${originalName}`,
      mediaType: 'application/pdf', mediaKind: 'pdf', category: BULK_CATEGORIES[number % BULK_CATEGORIES.length],
      source: 'file', sizeBytes: 1024 * (number % 900 + 1), sha256: `mock-bulk-${number}`,
      note: number % 5 === 0 ? '委托人微信提交' : '', status: number % 97 === 0 ? 'missing' : 'archived',
      archivedAt, lastCheckedAt: archivedAt,
    });
  }
  for (let number = 1; number <= taskCount; number += 1) {
    const status = number % 6 === 0 ? 'done' : number % 12 === 5 ? 'cancelled' : 'open';
    const createdAt = sinceLoad(-7 * DAY);
    tasks.push({
      id: `bulk-task-${number}`,
      caseId: number % 4 === 0 ? busyCase : caseIdOf((number * 7) % caseCount + 1),
      kind: BULK_TASK_KINDS[number % BULK_TASK_KINDS.length],
      title: `批量待办 ${pad(number, 4)}`,
      dueAt: sinceLoad(-DAY + Math.floor((number * 28 * DAY) / (taskCount + 1))),
      reminderAt: null, assignee: '苏言川', note: '', basis: number % 3 === 0 ? '法院通知' : '',
      status, source: 'manual', sourceEventId: null,
      createdAt, updatedAt: createdAt, completedAt: status === 'done' ? createdAt : null,
    });
  }
}
