"""Drives the real window with WebKitWebDriver under a private Xvfb.

The program (test build, started by the driver with --automation): the page
loads from our origin, a button calls the backend through the bridge and the
answer shows; the bridge, the served files and the view keep to the safety
rules. The bridge fixture (the same shell with a scripted command handler):
every kind of answer crosses the bridge as the page expects it."""

import argparse
import json
import os
import time
import unittest

from window_harness import DriverProcess, Session, Xvfb, program_environment, run_tests, scratch_dir, wait_for

PROGRAM = None
FIXTURE = None
REFUSED = "已拒绝：请求不是来自青禾案簿自己的页面"

_xvfb = None
_scratch = None
_driver = None
_workspace = None
_dialog_answers = [
    "/案卷/起诉状.pdf",
    ["/案卷/证据一.pdf", "/案卷/证据 二.docx"],
    None,
]


def setUpModule():
    global _xvfb, _scratch, _driver, _workspace
    _scratch = scratch_dir()
    _xvfb = Xvfb().__enter__()
    _workspace = os.path.join(_scratch.name, "workspace")
    answers = os.path.join(_scratch.name, "dialog-answers.json")
    with open(answers, "w", encoding="utf-8") as handle:
        json.dump(_dialog_answers, handle, ensure_ascii=False)
    env = program_environment(_xvfb.display, _scratch.name, QINGHE_WORKSPACE=_workspace,
                              QINGHE_TEST_DIALOG_ANSWERS=answers)
    _driver = DriverProcess(env, os.path.join(_scratch.name, "driver.log"))


def tearDownModule():
    if _driver:
        _driver.end()
    if _xvfb:
        _xvfb.__exit__(None, None, None)
    if _scratch:
        _scratch.cleanup()


class RealWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session(_driver, PROGRAM, stderr_log=os.path.join(_scratch.name, "program-stderr.log"))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_the_page_is_ours_and_the_program_says_who_it_is(self):
        session = self.session
        self.assertEqual(session.capabilities["browserName"], "qinghe")
        self.assertEqual(session.request("GET", "/url"), "qinghe://app/index.html")
        self.assertEqual(session.request("GET", "/title"), "青禾案簿 · 本地案卷")
        agent = session.sync("return navigator.userAgent")
        self.assertIn("Linux", agent)
        self.assertNotIn("mac", agent.lower())

    def test_a_button_calls_the_backend_and_the_answer_shows(self):
        session = self.session
        # The settings module shows what workspace_info answers: the root
        # this test chose and the backend's version.
        wait_for(lambda: session.sync("return !!document.querySelector('[data-action=\"module:settings\"]')"),
                 what="the page's rail")
        settings_button = session.element('[data-action="module:settings"]')
        session.click(settings_button)
        text = wait_for(lambda: (lambda t: t if _workspace in t else None)(
            session.sync("return document.querySelector('.zk-settings-group')?.innerText || ''")),
            what="the settings view with the workspace root")
        self.assertIn("v0.1.0", text)
        self.assertIn(os.path.join(_workspace, "workspace.db"), text)

    def test_the_shell_object_is_frozen_and_hidden(self):
        result = self.session.run("""
            const d = Object.getOwnPropertyDescriptor(window, 'qingheShell');
            try { window.qingheShell = null; } catch (e) {}
            return { frozen: Object.isFrozen(window.qingheShell), enumerable: d.enumerable,
                     writable: d.writable, configurable: d.configurable,
                     listed: Object.keys(window).includes('qingheShell'),
                     kept: window.qingheShell !== null,
                     functions: [typeof window.qingheShell.invoke, typeof window.qingheShell.open] };""")
        self.assertEqual(result, {"frozen": True, "enumerable": False, "writable": False, "configurable": False,
                                  "listed": False, "kept": True, "functions": ["function", "function"]})

    def test_unknown_names_and_unencodable_arguments_reject_with_plain_text(self):
        result = self.session.run("""
            const shell = window.qingheShell;
            return [await settle(shell.invoke('no_such_command', {})),
                    await settle(shell.invoke('Case_get', { caseId: 'x' })),
                    await settle(shell.invoke('workspace_info', { n: 1n }))];""")
        self.assertEqual(result[0], {"rejected": "未知命令：no_such_command", "type": "string", "plain": False})
        self.assertEqual(result[1]["rejected"], "未知命令：Case_get")
        self.assertEqual(result[2]["type"], "string")
        self.assertTrue(result[2]["rejected"].startswith("命令参数无法编码"), result[2])

    def test_messages_without_this_runs_token_are_refused(self):
        replies = self.session.run("""
            const post = (m) => window.webkit.messageHandlers.qinghe.postMessage(m).then(JSON.parse);
            return [await post({ kind: 'invoke', name: 'workspace_info', args: '{}', token: 'guess' }),
                    await post({ kind: 'invoke', name: 'workspace_info', args: '{}' }),
                    await post('workspace_info')];""")
        for reply in replies:
            self.assertEqual(reply, {"ok": False, "error": REFUSED})

    def test_served_files_carry_the_policy_and_nothing_else_is_served(self):
        result = self.session.run("""
            const head = async (path) => { const r = await fetch(path);
              return { status: r.status, type: r.headers.get('content-type'),
                       policy: r.headers.get('content-security-policy') }; };
            return { page: await head('index.html'), module: await head('js/main.js'),
                     missing: await head('js/no-such.js'), outside: await head('/../../../etc/passwd'),
                     encoded: await head('%2e%2e/%2e%2e/etc/passwd') };""")
        self.assertEqual(result["page"]["status"], 200)
        self.assertEqual(result["page"]["type"], "text/html; charset=utf-8")
        self.assertEqual(result["module"]["type"], "text/javascript; charset=utf-8")
        for name in ("missing", "outside", "encoded"):
            self.assertEqual(result[name]["status"], 404, name)
        for name, response in result.items():
            policy = response["policy"] or ""
            for directive in ("default-src 'self'", "script-src 'self'", "frame-src 'none'", "object-src 'none'",
                              "base-uri 'none'"):
                self.assertIn(directive, policy, name)

    def test_inline_scripts_and_frames_are_blocked(self):
        result = self.session.run("""
            const violations = [];
            document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
            const script = document.createElement('script');
            script.textContent = 'window.inlineRan = true;';
            document.body.append(script);
            const frame = document.createElement('iframe');
            frame.src = 'data:text/html,<p>frame</p>';
            document.body.append(frame);
            await new Promise((resolve) => setTimeout(resolve, 300));
            frame.remove(); script.remove();
            return { inlineRan: window.inlineRan === true, violations };""")
        self.assertFalse(result["inlineRan"])
        self.assertIn("script-src-elem", result["violations"])
        self.assertIn("frame-src", result["violations"])

    def test_navigation_elsewhere_and_new_windows_are_refused(self):
        session = self.session
        # about:blank would load at once if it were allowed; the loopback
        # address stands for any other origin.
        for target in ("about:blank", "http://127.0.0.1:9/elsewhere"):
            session.sync(f"setTimeout(() => {{ window.open('qinghe://app/index.html'); "
                         f"location.href = '{target}'; }}, 0); return 1;")
            time.sleep(0.5)
        self.assertEqual(session.request("GET", "/url"), "qinghe://app/index.html")
        self.assertEqual(len(session.request("GET", "/window/handles")), 1)
        self.assertEqual(session.run("return (await settle(window.qingheShell.invoke('no_such', {}))).rejected"),
                         "未知命令：no_such")

    def test_the_open_dialog_answers_a_path_a_list_or_null(self):
        result = self.session.run("""
            const options = { title: '选择要归档的材料', multiple: false, directory: false,
                              filters: [{ name: '案卷材料', extensions: ['pdf', 'docx'] },
                                        { name: '全部文件', extensions: ['*'] }] };
            const shell = window.qingheShell;
            const bad = await settle(shell.open({ title: 5 }));
            return [await shell.open(options), await shell.open({ ...options, multiple: true }),
                    await shell.open(options), await shell.open(options), bad];""")
        self.assertEqual(result[:4], _dialog_answers + [None])
        self.assertEqual(result[4]["type"], "string")
        self.assertTrue(result[4]["rejected"].startswith("文件对话框的参数不正确："), result[4])


class BridgeFixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session(_driver, FIXTURE, stderr_log=os.path.join(_scratch.name, "fixture-stderr.log"))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_values_round_trip_as_json(self):
        payload = {"案卷": "张三诉李四", "list": [1, 2.5, True, None, {"x": ""}], "quote": "\"\\\n\u2028</script>"}
        result = self.session.run("""
            const shell = window.qingheShell;
            const big = 'a'.repeat(1 << 20);
            return { echoed: await shell.invoke('workspace_info', args[0]),
                     empty: await shell.invoke('workspace_info'),
                     big: (await shell.invoke('workspace_info', { big })).big.length === big.length };""", payload)
        self.assertEqual(result, {"echoed": payload, "empty": {}, "big": True})

    def test_each_answer_kind_settles_the_promise_as_the_page_expects(self):
        result = self.session.run("""
            const shell = window.qingheShell;
            const names = ['case_get', 'case_list', 'material_preview', 'task_list', 'report_get',
                           'case_create', 'task_create', 'party_delete', 'echo'];
            const out = {};
            for (const name of names) out[name] = await settle(shell.invoke(name, {}));
            return out;""")
        self.assertEqual(result["case_get"], {"rejected": {"code": "not_found", "message": "案件不存在：x"},
                                              "type": "object", "plain": True})
        self.assertEqual(result["case_list"]["rejected"], "invalid args `filter` for command `case_list`")
        self.assertEqual(result["material_preview"]["value"], {"root": _workspace})
        self.assertEqual(result["task_list"]["value"], "later")
        self.assertEqual(result["report_get"]["value"], "from another thread")
        self.assertEqual(result["case_create"]["value"], 1)
        self.assertEqual(result["task_create"]["rejected"], "命令没有给出答复：task_create")
        self.assertEqual(result["party_delete"]["rejected"], "未知命令：party_delete")
        self.assertEqual(result["echo"]["rejected"], "未知命令：echo")

    def test_many_calls_in_flight_each_get_their_own_answer(self):
        result = self.session.run("""
            const shell = window.qingheShell;
            const calls = [];
            for (let i = 0; i < 300; i++)
              calls.push(shell.invoke(i % 3 === 0 ? 'task_list' : 'workspace_info', { i }));
            const replies = await Promise.all(calls);
            return replies.every((reply, i) => i % 3 === 0 ? reply === 'later' : reply.i === i);""")
        self.assertTrue(result)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--fixture", required=True)
    options, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(options.program)
    FIXTURE = os.path.abspath(options.fixture)
    run_tests(rest)
