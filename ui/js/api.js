// The page's only road to the backend. Inside the application window every
// command goes through the script object that the native shell injects
// (`window.qingheShell`: `invoke(name, args)` and `open(options)`); in an
// ordinary browser every command is answered by the in-memory mock backend,
// which is loaded on the first call there, so the window never fetches it.
// Every failure reaches the views as one error class, `AppError`.

/**
 * The front end's one error: `message` is the text shown to the user,
 * `code` the backend's error code ("validation", "not_found", …) or
 * "unknown" when the failure carried none. Views show the message and never
 * branch on the code.
 */
export class AppError extends Error {
  constructor(message, code = 'unknown') {
    super(message);
    this.name = 'AppError';
    this.code = code === null || code === undefined || code === '' ? 'unknown' : String(code);
  }
}

export const LOCAL_FAILURE_MESSAGE = '本地操作失败';

/**
 * Maps whatever a command's promise rejected with onto `AppError`: an
 * object with a `message` (the backend's `{code, message}`, a script error,
 * a mock error) keeps its message and code; a plain text (the shell's answer
 * to an unknown command or undecodable arguments) becomes the message with
 * the code "unknown"; anything else becomes "本地操作失败".
 */
export function toAppError(reason) {
  if (reason !== null && typeof reason === 'object' && 'message' in reason) {
    const message = reason.message === null || reason.message === undefined ? '' : String(reason.message);
    return new AppError(message, reason.code);
  }
  if (typeof reason === 'string') return new AppError(reason);
  return new AppError(LOCAL_FAILURE_MESSAGE);
}

const shell = typeof window !== 'undefined' ? window.qingheShell : undefined;

/** True inside the application window: the shell's script object is there. */
export const isDesktop =
  shell !== null && typeof shell === 'object' && typeof shell.invoke === 'function';

let mockBackend = null;

/** The mock backend's module, loaded once, on first use outside the window. */
function mock() {
  mockBackend ??= import('./mock-api.js');
  return mockBackend;
}

/** Runs `operation` and turns any failure, thrown or rejected, into `AppError`. */
async function guarded(operation) {
  try {
    return await operation();
  } catch (reason) {
    throw toAppError(reason);
  }
}

/** Sends one command with its argument object; resolves with the reply unchanged. */
function call(command, args = {}) {
  return unfinishedUntilSettled(
    guarded(() => (isDesktop ? shell.invoke(command, args) : mock().then((backend) => backend.mockInvoke(command, args)))),
  );
}

// ---------------------------------------------------------------------------
// What the window's close waits for: every command on its way (the backend
// runs it to its end whatever the page does) and the work given to
// `finishBeforeClosing`, so that a close asked for during a write quits once
// the write is done, and asks its questions about unsaved input only then.

const unfinished = new Set();

function unfinishedUntilSettled(promise) {
  unfinished.add(promise);
  const forget = () => unfinished.delete(promise);
  promise.then(forget, forget);
  return promise;
}

/**
 * Runs `work` (a function that may return a promise) and keeps the window's
 * close waiting until it has settled: for steps that belong together, such
 * as a save with the export behind it, whose gap a close must not fall
 * into. Returns the promise of `work`.
 */
export function finishBeforeClosing(work) {
  return unfinishedUntilSettled((async () => work())());
}

/** Resolves once no command and no work of `finishBeforeClosing` is on its way, what began meanwhile included. */
export async function allFinished() {
  while (unfinished.size > 0) await Promise.allSettled([...unfinished]);
}

/** One wrapper per backend command, each passing its arguments under their keys. */
export const api = Object.freeze({
  workspaceInfo: () => call('workspace_info'),
  workspaceOpen: (kind) => call('workspace_open', { kind }),
  caseList: (filter) => call('case_list', { filter }),
  caseGet: (caseId) => call('case_get', { caseId }),
  caseCreate: (input) => call('case_create', { input }),
  caseUpdate: (caseId, input) => call('case_update', { caseId, input }),
  caseArchive: (caseId) => call('case_archive', { caseId }),
  caseRestore: (caseId) => call('case_restore', { caseId }),
  partySave: (input) => call('party_save', { input }),
  partyDelete: (partyId) => call('party_delete', { partyId }),
  eventList: (filter) => call('event_list', { filter }),
  eventCreate: (input) => call('event_create', { input }),
  eventUpdate: (eventId, input) => call('event_update', { eventId, input }),
  materialPreview: (paths) => call('material_preview', { paths }),
  materialArchive: (input) => call('material_archive', { input }),
  materialList: (filter) => call('material_list', { filter }),
  materialCheck: () => call('material_check'),
  materialRelocate: (materialId, newPath) => call('material_relocate', { materialId, newPath }),
  materialOpen: (materialId) => call('material_open', { materialId }),
  materialReveal: (materialId) => call('material_reveal', { materialId }),
  workRecordList: (caseId) => call('work_record_list', { caseId }),
  workRecordSave: (input) => call('work_record_save', { input }),
  taskList: (filter) => call('task_list', { filter }),
  taskCreate: (input) => call('task_create', { input }),
  taskUpdate: (taskId, input) => call('task_update', { taskId, input }),
  taskSetStatus: (taskId, status) => call('task_set_status', { taskId, status }),
  taskConfirm: (taskId) => call('task_confirm', { taskId }),
  reportPreview: (input) => call('report_preview', { input }),
  reportSave: (input) => call('report_save', { input }),
  reportList: (caseId) => call('report_list', { caseId }),
  reportGet: (deliverableId) => call('report_get', { deliverableId }),
  reportExport: (deliverableId, format) => call('report_export', { deliverableId, format }),
});

const PICK_OPTIONS = Object.freeze({
  title: '选择要归档的材料',
  filters: [
    {
      name: '案卷材料',
      extensions: ['pdf', 'doc', 'docx', 'xls', 'xlsx', 'png', 'jpg', 'jpeg', 'txt', 'md', 'csv', 'eml', 'msg', 'zip'],
    },
    { name: '全部文件', extensions: ['*'] },
  ],
});

/** The dialog's answer as a list: nothing gives [], one path a one-item list. */
function pathsOf(answer) {
  if (Array.isArray(answer)) return answer;
  if (typeof answer === 'string' && answer !== '') return [answer];
  return [];
}

/**
 * Opens the native open-file dialog (files only) and resolves with the
 * picked absolute paths, [] when the user cancels; outside the application
 * window, with the mock backend's demo paths.
 */
export function pickFiles({ multiple = true } = {}) {
  if (!isDesktop) return mock().then((backend) => backend.mockPickFiles());
  return guarded(async () =>
    pathsOf(
      await shell.open({
        title: PICK_OPTIONS.title,
        multiple: Boolean(multiple),
        filters: PICK_OPTIONS.filters.map((filter) => ({ name: filter.name, extensions: [...filter.extensions] })),
      }),
    ),
  );
}

/** The single-choice form of `pickFiles`: the one path, or "" when cancelled. */
export async function pickFile() {
  const paths = await pickFiles({ multiple: false });
  return paths[0] ?? '';
}
