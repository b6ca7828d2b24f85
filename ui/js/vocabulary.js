// The words the page shows for coded values: the Chinese labels of the
// backend's coded vocabularies (code → label, in display order), the
// suggestion lists that the selects offer, the source text of an event, and
// the platform's word with the spelling of the shortcut hints. The backend's
// report texts use the same labels for event types, task kinds, party roles
// and deliverable kinds.

/**
 * The platform the page runs on, read from the browser's own description:
 * `word` for the rail ("macOS", "Linux" or "Windows") and `mac` for the
 * spelling of the shortcut hints (⌘ on a Mac, Ctrl elsewhere). A user agent
 * that names a Mac in any case is a Mac; one that names Linux, or a
 * `navigator.platform` that does, is Linux; anything else is Windows.
 */
export function detectPlatform(userAgent, platform) {
  const agent = String(userAgent ?? '');
  if (/mac/i.test(agent)) return Object.freeze({ word: 'macOS', mac: true });
  if (/linux/i.test(agent) || /linux/i.test(String(platform ?? ''))) {
    return Object.freeze({ word: 'Linux', mac: false });
  }
  return Object.freeze({ word: 'Windows', mac: false });
}

export const PLATFORM =
  typeof navigator !== 'undefined'
    ? detectPlatform(navigator.userAgent, navigator.platform)
    : detectPlatform('', '');

export const isMac = PLATFORM.mac;

// ---------------------------------------------------------------------------
// Label tables and suggestion lists.

export const EVENT_TYPE_LABELS = Object.freeze({
  phone: '电话',
  meeting: '会谈',
  wechat: '微信沟通',
  material: '材料收发',
  document: '文书',
  hearing: '开庭',
  other: '其他',
});

export const EVENT_TYPE_OPTIONS = Object.freeze(
  Object.entries(EVENT_TYPE_LABELS).map(([value, label]) => Object.freeze({ value, label })),
);

export const EVENT_SOURCE_LABELS = Object.freeze({
  manual: '手工记录',
  material_archive: '材料归档',
  meeting_confirmed: '会谈确认',
  ai_confirmed: 'AI 整理确认',
  imported: '导入',
});

export const PARTY_ROLE_LABELS = Object.freeze({
  client: '委托人',
  opponent: '对方当事人',
  contact: '联系人',
  court: '法院/机构',
  other: '其他',
});

export const TASK_KIND_LABELS = Object.freeze({
  todo: '待办',
  deadline: '期限',
  hearing: '开庭',
  appointment: '日程',
});

export const TASK_STATUS_LABELS = Object.freeze({
  open: '未完成',
  done: '已完成',
  cancelled: '已取消',
  candidate: '候选',
});

export const MATERIAL_SOURCE_LABELS = Object.freeze({
  file: '本地文件',
  image: '图片',
  chat_export: '聊天导出',
  folder: '文件夹',
  other: '其他来源',
});

export const MATERIAL_STATUS_LABELS = Object.freeze({
  archived: '已归档',
  missing: '原件缺失',
});

export const REPORT_KIND_LABELS = Object.freeze({
  work_log: '办案日志',
  client_report: '客户汇报',
  review_summary: '复盘总结',
});

export const STAGE_OPTIONS = Object.freeze(['咨询', '立案', '庭前准备', '开庭', '判决', '执行', '结案', '归档']);

export const MATERIAL_CATEGORIES = Object.freeze(['证据材料', '诉讼文书', '委托手续', '微信材料', '会谈记录', '其他']);

/**
 * The label of `code` in `table`, or `fallback` when the table has none.
 * Only the table's own entries count, so a code such as "constructor" never
 * reaches an inherited property.
 */
export function labelOf(table, code, fallback = code) {
  return Object.hasOwn(table, code) ? table[code] : fallback;
}

/** The labels that tell an event's source: the source's (手工记录 for an unknown source), then 补记 when backfilled. */
export function eventSourceLabels(event) {
  const label = labelOf(EVENT_SOURCE_LABELS, event?.source, '手工记录');
  return event?.backfilled ? [label, '补记'] : [label];
}

/** The source text of an event: its labels joined by " · " (手工记录 · 补记). */
export function eventSourceLabel(event) {
  return eventSourceLabels(event).join(' · ');
}
