// Placeholder page: shows that the window reaches the backend. It calls
// `workspace_info` once at start and again on every click, and shows the
// reply, the error reply or the plain-text rejection as it came back.

const answer = document.getElementById('answer');
const platform = document.getElementById('platform');
const shell = window.qingheShell;

function show(kind, value) {
  answer.dataset.kind = kind;
  answer.textContent = typeof value === 'string' ? value : JSON.stringify(value, null, 2);
}

async function callBackend() {
  if (!shell) {
    show('absent', '未在青禾案簿的窗口中运行：没有程序通道。');
    return;
  }
  show('pending', '正在读取……');
  try {
    show('value', await shell.invoke('workspace_info', {}));
  } catch (error) {
    show(typeof error === 'string' ? 'rejected' : 'error', error);
  }
}

platform.textContent = `运行环境：${navigator.userAgent}`;
document.getElementById('call-backend').addEventListener('click', callBackend);
callBackend();
