// The native shell loads the page again when the page's engine process ended
// unexpectedly, marking the address with `reloaded` in its query. Such a page
// starts as any other (everything saved is read afresh) and then tells the
// user, in the status bar and a toast, what the reload cost: whatever an open
// dialog held.

import { toast } from './dialogs.js';
import { notify, setStatus } from './store.js';

export const RELOAD_NOTICE = '界面因内部错误已重新载入；对话框中尚未保存的内容已丢失';

/** True when the shell loaded this page again after its process ended. */
export function reloadedAfterFailure(search = location.search) {
  return new URLSearchParams(search).has('reloaded');
}

/** After a successful start: tells the user when the page was loaded again after a failure. */
export function announceReload() {
  if (!reloadedAfterFailure()) return;
  setStatus(RELOAD_NOTICE, 'error');
  notify();
  toast(RELOAD_NOTICE, 'error');
}
