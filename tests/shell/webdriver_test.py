"""Drives the real window with WebKitWebDriver under a private Xvfb and
session bus.

The program (test build, started by the driver with --automation): the page
loads from our origin, a button calls the backend through the bridge and the
answer shows; the bridge, the served files and the view keep to the safety
rules; the web view's own context menu keeps only the editing actions; a
close request asks the page. The bridge fixture (the same shell with a
scripted command handler): every kind of answer crosses the bridge as the
page expects it, a long command neither stops the page nor is cut off by
closing the window."""

import argparse
import json
import os
import subprocess
import unittest

from window_harness import (DriverProcess, Session, SessionBus, XDisplay, Xvfb, end_tree, program_environment,
                            read_text, run_tests, scratch_dir, wait_for)

PROGRAM = None
FIXTURE = None
REFUSED = "已拒绝：请求不是来自青禾案簿自己的页面"

TITLE = "青禾案簿 · 本地案卷"

_xvfb = None
_bus = None
_x = None
_scratch = None
_driver = None
_workspace = None
_trace = None
_gate = None
_dialog_answers = [
    "/案卷/起诉状.pdf",
    ["/案卷/证据一.pdf", "/案卷/证据 二.docx"],
    None,
]


def setUpModule():
    global _xvfb, _bus, _x, _scratch, _driver, _workspace, _trace, _gate
    _scratch = scratch_dir()
    _xvfb = Xvfb().__enter__()
    _bus = SessionBus().__enter__()
    _x = XDisplay(_xvfb.display)
    _workspace = os.path.join(_scratch.name, "workspace")
    _trace = os.path.join(_scratch.name, "trace")
    _gate = os.path.join(_scratch.name, "gate")
    answers = os.path.join(_scratch.name, "dialog-answers.json")
    with open(answers, "w", encoding="utf-8") as handle:
        json.dump(_dialog_answers, handle, ensure_ascii=False)
    env = program_environment(_xvfb.display, _scratch.name, _bus, QINGHE_WORKSPACE=_workspace,
                              QINGHE_TEST_DIALOG_ANSWERS=answers, QINGHE_TEST_TRACE=_trace, QINGHE_FIXTURE_GATE=_gate)
    _driver = DriverProcess(env, os.path.join(_scratch.name, "driver.log"))


def tearDownModule():
    if _driver:
        _driver.end()
    if _x:
        _x.close()
    if _bus:
        _bus.__exit__(None, None, None)
    if _xvfb:
        _xvfb.__exit__(None, None, None)
    if _scratch:
        _scratch.cleanup()


def trace_count(line):
    """How often the program has written `line` to the bridge trace so far."""
    return read_text(_trace).splitlines().count(line)


def fresh_gate():
    """The folder through which the fixture's long command and the test meet, emptied."""
    os.makedirs(_gate, exist_ok=True)
    for name in os.listdir(_gate):
        os.remove(os.path.join(_gate, name))


def wait_trace(line, count):
    wait_for(lambda: trace_count(line) >= count, 60, what=f"{line!r} in the trace ({count} times)")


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

    def test_only_the_editing_actions_remain_in_the_context_menu(self):
        session = self.session
        session.click(session.element('[data-action="module:cases"]'))
        wait_for(lambda: session.sync("return !!document.querySelector('#case-search')"), 60, what="the case search")
        window = _x.window_titled(TITLE)

        def menu_on(selector):
            """What the menu kept after a right click on `selector`, from the trace."""
            menus = lambda: [line for line in read_text(_trace).splitlines() if line.startswith("context menu: ")]
            before = len(menus())
            _x.click_at(window, *session.centre_of(selector), button=3)
            return wait_for(lambda: menus()[before:], 60, what="the context menu")[0].split(": ", 1)[1]

        # On the page itself nothing of WebKit's own menu (back, forward, reload) shows.
        self.assertEqual(menu_on(".zk-statusbar"), "none")
        # A text field keeps its editing menu; Escape closes it, as a user would.
        search = session.element("#case-search")
        session.send_keys(search, "合同")
        self.assertEqual(menu_on("#case-search"), "cut,copy,paste,delete,select-all")
        _x.press_key("Escape")

        # The search's answer repaints the list panel, search field and all
        # (focus and caret are carried over): the field is found again each try.
        def cleared():
            try:
                session.clear(session.element("#case-search"))
            except AssertionError:  # replaced between finding and clearing
                return False
            return session.sync("return document.querySelector('#case-search').value") == ""

        wait_for(cleared, 60, what="the case search cleared")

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
                     reply: await head('reply/00000000-0000-4000-8000-000000000000'),
                     encoded: await head('%2e%2e/%2e%2e/etc/passwd') };""")
        self.assertEqual(result["page"]["status"], 200)
        self.assertEqual(result["page"]["type"], "text/html; charset=utf-8")
        self.assertEqual(result["module"]["type"], "text/javascript; charset=utf-8")
        for name in ("missing", "outside", "encoded", "reply"):
            self.assertEqual(result[name]["status"], 404, name)
        for name, response in result.items():
            policy = response["policy"] or ""
            for directive in ("default-src 'self'", "script-src 'self'", "frame-src 'none'", "object-src 'none'",
                              "base-uri 'none'"):
                self.assertIn(directive, policy, name)

    def test_inline_scripts_and_frames_are_blocked(self):
        # Waits for both violations (a minute is the hang guard); an inline
        # script that was let through has run by the time append returns.
        result = self.session.run("""
            const violations = new Set();
            const both = new Promise((resolve) => {
              document.addEventListener('securitypolicyviolation', (e) => {
                violations.add(e.effectiveDirective);
                if (violations.has('script-src-elem') && violations.has('frame-src')) resolve();
              });
              setTimeout(resolve, 60000);
            });
            const script = document.createElement('script');
            script.textContent = 'window.inlineRan = true;';
            document.body.append(script);
            const frame = document.createElement('iframe');
            frame.src = 'data:text/html,<p>frame</p>';
            document.body.append(frame);
            await both;
            frame.remove(); script.remove();
            return { inlineRan: window.inlineRan === true, violations: [...violations] };""")
        self.assertFalse(result["inlineRan"])
        self.assertIn("script-src-elem", result["violations"])
        self.assertIn("frame-src", result["violations"])

    def test_navigation_elsewhere_and_new_windows_are_refused(self):
        session = self.session
        # window.open is refused as it is called (no window is made for the
        # page, so it answers null). A link into a new window and navigations
        # elsewhere are refused by the program, which traces each refusal as it
        # decides it: the test waits for that, then finds the page still ours
        # and still the same document. about:blank would load at once if it
        # were allowed; the loopback address stands for any other origin (on a
        # port that WebKit itself does not block, as it blocks 9).
        self.assertEqual(session.sync("""
            window.beforeNavigation = true;
            const link = document.createElement('a');
            link.id = 'new-window-link';
            link.href = 'qinghe://app/index.html';
            link.target = '_blank';
            link.textContent = '新窗口';
            link.style.cssText = 'position: fixed; top: 0; left: 0; z-index: 2147483647';
            document.body.append(link);
            return window.open('qinghe://app/index.html');"""), None)
        windows = trace_count("new window refused")
        session.click(session.element("#new-window-link"))
        wait_trace("new window refused", windows + 1)
        session.sync("document.querySelector('#new-window-link').remove(); return 1;")
        for target in ("about:blank", "http://127.0.0.1:8/elsewhere"):
            navigations = trace_count(f"navigation refused {target}")
            session.sync(f"setTimeout(() => {{ location.href = '{target}'; }}, 0); return 1;")
            wait_trace(f"navigation refused {target}", navigations + 1)
        self.assertEqual(session.request("GET", "/url"), "qinghe://app/index.html")
        self.assertTrue(session.sync("return window.beforeNavigation === true"))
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

    def test_the_page_draws_its_text_in_the_first_face_it_names_and_as_designed(self):
        # The page names this desktop's faces first, so that the engine looks
        # up no face it lacks; the text must still come out as the designed
        # stacks draw it here (the faces of macOS and Windows, then the CJK
        # faces of a Linux desktop, then the generic family). Each sample is
        # drawn in the page (so in its language, zh-CN) with the page's stack,
        # with its first face alone and with the designed stack, and compared
        # pixel for pixel.
        designed = {
            "body": "-apple-system, BlinkMacSystemFont, 'SF Pro Text', 'PingFang SC', 'Hiragino Sans GB', "
                    "'Segoe UI Variable Text', 'Segoe UI', 'Microsoft YaHei UI', 'Noto Sans CJK SC', "
                    "'WenQuanYi Micro Hei', sans-serif",
            ".mono": "'SF Mono', Menlo, 'Cascadia Mono', Consolas, 'Courier New', monospace",
        }
        samples = ["Ag 2026-03-02 09:30 ¥45,000.00 b\\workspace", "青禾案簿 · 本地案卷（已保存）：苏言川，“直骨说门”！？。"]
        differences = self.session.run("""
            const [designed, samples] = args;
            const canvas = document.createElement('canvas');
            canvas.width = 720; canvas.height = 32;
            document.body.append(canvas);
            const context = canvas.getContext('2d');
            const draw = (font, text) => {
              context.clearRect(0, 0, canvas.width, canvas.height);
              context.font = font;
              context.fillText(text, 2, 24);
              return context.getImageData(0, 0, canvas.width, canvas.height).data.join();
            };
            const differences = [];
            for (const [selector, designedStack] of Object.entries(designed)) {
              const probe = document.createElement('span');
              probe.className = selector === '.mono' ? 'mono' : '';
              document.body.append(probe);
              const stack = getComputedStyle(probe).fontFamily;
              probe.remove();
              const first = stack.split(',')[0].trim();
              for (const weight of [400, 500, 600]) for (const size of [9, 12, 17]) for (const text of samples) {
                const font = (family) => `${weight} ${size}px ${family}`;
                const drawn = draw(font(stack), text);
                if (drawn !== draw(font(first), text)) differences.push(`${stack} ≠ ${first}: ${font('')}${text}`);
                if (drawn !== draw(font(designedStack), text)) differences.push(`${stack} ≠ designed: ${font('')}${text}`);
              }
            }
            canvas.remove();
            return differences;""", designed, samples)
        self.assertFalse(differences, "\n".join(differences))


class BridgeFixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session(_driver, FIXTURE, stderr_log=os.path.join(_scratch.name, "fixture-stderr.log"))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_values_round_trip_as_json(self):
        # An answer from 256 KiB on is fetched as bytes rather than handed
        # over as a string; either way it arrives whole, and at once.
        payload = {"案卷": "张三诉李四", "list": [1, 2.5, True, None, {"x": ""}], "quote": "\"\\\n\u2028</script>"}
        result = self.session.run("""
            const shell = window.qingheShell;
            const piece = '案卷a😀"\\\\\\n\\u2028</script>';
            const sizes = [1 << 10, (256 << 10) / piece.length, (4 << 20) / piece.length];
            const bigs = sizes.map((n) => piece.repeat(Math.ceil(n)));
            const echoes = await Promise.all(bigs.map((big) => shell.invoke('workspace_info', { big })));
            return { echoed: await shell.invoke('workspace_info', args[0]),
                     empty: await shell.invoke('workspace_info'),
                     big: echoes.map((echo, i) => echo.big === bigs[i]) };""", payload)
        self.assertEqual(result, {"echoed": payload, "empty": {}, "big": [True, True, True]})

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
        self.assertEqual(result["task_create"]["rejected"], "命令执行失败：task_create")
        self.assertEqual(result["party_delete"]["rejected"], "未知命令：party_delete")
        self.assertEqual(result["echo"]["rejected"], "未知命令：echo")

    def test_a_long_command_leaves_the_page_responsive_and_answers_in_turn(self):
        session = self.session
        fresh_gate()
        session.sync("""
            const shell = window.qingheShell;
            window.answered = [];
            shell.invoke('report_export', {}).then((value) => window.answered.push(value));
            shell.invoke('workspace_info', { after: true }).then((value) => window.answered.push(value));
            shell.invoke('no_such_command', {}).catch((text) => window.answered.push(text));
            return true;""")
        wait_for(lambda: os.path.exists(os.path.join(_gate, "started")), 60, what="the long command to start")
        # While it runs the page still paints frames and runs what the driver sends.
        frames = session.run("""
            let frames = 0;
            await new Promise((resolve) => { const next = () => (++frames === 3 ? resolve() : requestAnimationFrame(next));
                                             requestAnimationFrame(next); });
            return frames;""")
        self.assertEqual(frames, 3)
        # The open-file dialog is no command: it answers while the command runs.
        self.assertEqual(session.run("return await window.qingheShell.open({ multiple: false });"),
                         _dialog_answers[0])
        self.assertFalse(os.path.exists(os.path.join(_gate, "finished")))
        self.assertEqual(session.sync("return window.answered"), [], "a call was answered before the one sent first")

        open(os.path.join(_gate, "release"), "w").close()
        answered = wait_for(lambda: (lambda a: a if len(a) == 3 else None)(session.sync("return window.answered")),
                            60, what="all three answers")
        self.assertEqual(answered, ["exported", {"after": True}, "未知命令：no_such_command"])

    def test_overlapping_calls_settle_in_the_order_they_were_made(self):
        # The first list is large, so it is parked and fetched as bytes; the
        # small answers to the calls after it (a list, a refusal, arguments
        # that cannot be encoded) must not overtake it, or a stale list would
        # overwrite the one the page asked for last.
        result = self.session.run("""
            const shell = window.qingheShell;
            const calls = [shell.invoke('case_list', { filter: { rows: 6000 } }),
                           shell.invoke('case_list', { filter: { rows: 1 } }),
                           shell.invoke('no_such_command', {}),
                           shell.invoke('workspace_info', { n: 1n }),
                           shell.invoke('case_list', { filter: { rows: 5000 } }),
                           shell.invoke('case_list', { filter: { rows: 2 } })];
            const seen = [];
            calls.forEach((call, i) => call.then(() => seen.push(i), () => seen.push(i)));
            const settled = await Promise.all(calls.map(settle));
            return { seen, rows: settled.map((s) => (Array.isArray(s.value) ? s.value.length : typeof s.rejected)) };""")
        self.assertEqual(result["seen"], [0, 1, 2, 3, 4, 5])
        self.assertEqual(result["rows"], [6000, 1, "string", "string", 5000, 2])

    def test_many_calls_in_flight_each_get_their_own_answer(self):
        result = self.session.run("""
            const shell = window.qingheShell;
            const calls = [];
            for (let i = 0; i < 300; i++)
              calls.push(shell.invoke(i % 3 === 0 ? 'task_list' : 'workspace_info', { i }));
            const replies = await Promise.all(calls);
            return replies.every((reply, i) => i % 3 === 0 ? reply === 'later' : reply.i === i);""")
        self.assertTrue(result)


class ClosingTheWindow(unittest.TestCase):
    """A close request from the window manager: the page decides, and closing
    waits for a command still running. Each test starts its own program."""

    def setUp(self):
        self.session = None

    def tearDown(self):
        if self.session is not None and self.session.program_running():
            self.session.close()

    def start(self, binary, stderr_log=None):
        self.session = Session(_driver, binary, stderr_log=stderr_log)
        return self.session, _x.window_titled(TITLE)

    def close_while_a_command_runs(self, window):
        """Closes the window while the long command runs; returns once the event loop has ended."""
        ended = trace_count("event loop ended")
        _x.request_close(window)
        wait_trace("event loop ended", ended + 1)

    def test_the_page_keeps_the_window_open_or_lets_it_close(self):
        session, window = self.start(PROGRAM)
        stays, closes = "close: the page keeps the window open", "close: the page lets the window close"
        before = trace_count(stays)
        session.sync("window.qingheConfirmClose = async () => { window.asked = (window.asked || 0) + 1; return false; };"
                     "return true;")
        _x.request_close(window)
        wait_trace(stays, before + 1)
        self.assertEqual(session.sync("return window.asked"), 1)
        self.assertTrue(session.program_running())
        self.assertEqual([shown.id for shown in _x.windows_titled(TITLE)], [window.id])

        session.sync("window.qingheConfirmClose = () => Promise.resolve(true); return true;")
        _x.request_close(window)
        session.wait_for_the_end("the program to end once the page lets its window close")
        self.assertGreaterEqual(trace_count(closes), 1)

    def test_a_failing_page_answer_closes_the_window(self):
        session, window = self.start(PROGRAM)
        session.sync("window.qingheConfirmClose = () => { throw new Error('broken'); }; return true;")
        _x.request_close(window)
        session.wait_for_the_end("the program to end when the page's answer fails")

    def test_closing_waits_for_the_command_that_runs(self):
        stderr_log = os.path.join(_scratch.name, "closing-stderr.log")
        session, window = self.start(FIXTURE, stderr_log=stderr_log)
        fresh_gate()
        queued = ("report_export", "workspace_info", "no_such_command")
        dropped = [f"answer to {name} dropped on the main thread after the event loop" for name in queued]
        before = [trace_count(line) for line in dropped]
        session.sync("const shell = window.qingheShell;"
                     "for (const name of arguments[0]) shell.invoke(name, {}).catch(() => {});"
                     "return true;", list(queued))
        wait_for(lambda: os.path.exists(os.path.join(_gate, "started")), 60, what="the long command to start")
        # The page defines no question, so the window closes at once and the
        # event loop ends; the program stays until the command is done.
        self.close_while_a_command_runs(window)
        self.assertEqual(_x.windows_titled(TITLE), [])
        self.assertTrue(session.program_running(), "the program ended while its command ran")
        self.assertFalse(os.path.exists(os.path.join(_gate, "finished")))
        open(os.path.join(_gate, "release"), "w").close()
        session.wait_for_the_end("the program to end once its command is done")
        self.assertTrue(os.path.exists(os.path.join(_gate, "finished")), "the command was cut off")
        # The answers of that command and of the calls behind it never reached
        # WebKit from the worker: the main thread dropped them (an answer
        # touched off the main thread ends the program with an assertion).
        self.assertEqual([trace_count(line) - count for line, count in zip(dropped, before)], [1, 1, 1])
        # Nor did GLib or GTK complain in the program itself (its web process
        # may warn of a missing accessibility bus).
        stderr = read_text(stderr_log)
        own = [line for line in stderr.splitlines() if "(qinghe:" in line or "assertion failed" in line]
        self.assertEqual(own, [], stderr)

    def test_a_start_while_the_last_command_finishes_shows_its_own_window(self):
        session, window = self.start(FIXTURE)
        fresh_gate()
        session.sync("window.qingheShell.invoke('report_export', {}); return true;")
        wait_for(lambda: os.path.exists(os.path.join(_gate, "started")), 60, what="the long command to start")
        self.close_while_a_command_runs(window)
        # The program that waits for its command has no event loop left to
        # present a window with: a start now must become an instance of its
        # own and show its own window.
        trace = os.path.join(_scratch.name, "second-start-trace")
        stderr_path = os.path.join(_scratch.name, "second-start-stderr.log")
        env = program_environment(_xvfb.display, _scratch.name, _bus, QINGHE_TEST_TRACE=trace,
                                  QINGHE_WORKSPACE=os.path.join(_scratch.name, "second start"))
        with open(stderr_path, "wb") as stderr:
            second = subprocess.Popen([PROGRAM], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=stderr)
        try:
            _x.window_titled(TITLE)
            wait_for(lambda: "invoke workspace_info value" in read_text(trace), 60, what="the second page's first call")
            self.assertIsNone(second.poll(), f"the second start ended: {read_text(stderr_path)}")
            self.assertTrue(session.program_running(), "the first program ended while its command ran")
        finally:
            open(os.path.join(_gate, "release"), "w").close()
            session.wait_for_the_end("the first program to end once its command is done")
            end_tree(second)

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--fixture", required=True)
    options, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(options.program)
    FIXTURE = os.path.abspath(options.fixture)
    run_tests(rest)
