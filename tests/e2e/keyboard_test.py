"""The keyboard in the real window, where WebKitGTK reports Shift+Tab as the
key "Unidentified" (code "Tab"): Tab and Shift+Tab stay inside an open
dialog; a dialog with typed text is never replaced unasked, whatever opens
the next one; and keys typed right after choosing 案件台账 reach its search
while the case list is still being read.

Keys go to whatever holds the focus, as the user's keyboard would: they are
WebDriver key actions, never typed into an element named by the test. The
case list's read is held back through the test build's hold file
(QINGHE_TEST_HOLD), so the keys are typed while it is on its way, whatever
the machine's speed."""

from e2e_app import TIMEOUT, EndToEnd, main, wait_for

CTRL, SHIFT, TAB, ENTER = "\ue009", "\ue008", "\ue004", "\ue007"
CASE_TITLE = "刘杰诉周密房屋租赁合同纠纷"
OTHER_TITLE = "韩朔诉许砚秋民间借贷纠纷"
NOTE = "对方同意下周补交借条原件"

# Where the focus stands: "dialog:…" inside the open dialog, else "page:…".
FOCUS = r"""
const element = document.activeElement;
if (!element || element === document.body) return 'body';
const what = element.getAttribute('aria-label') || element.getAttribute('name') || element.textContent.trim();
return `${element.closest('.modal-backdrop') ? 'dialog' : 'page'}:${what}`;
"""


class Keyboard(EndToEnd):
    holds_commands = True

    def keys(self, *keys):
        """Presses `keys` together, as `shortcut` does."""
        self.app.shortcut(*keys)

    def type_keys(self, text):
        """Types `text` into whatever holds the focus, one key action a character."""
        actions = []
        for character in text:
            actions += [{"type": "keyDown", "value": character}, {"type": "keyUp", "value": character}]
        self.app.session.request("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
        self.app.session.request("DELETE", "/actions")

    def focus(self):
        return self.app.js(FOCUS)

    def shift_tabs(self, times):
        """Presses Shift+Tab `times` times; the places the focus passed, in order."""
        places = []
        for _ in range(times):
            self.keys(SHIFT, TAB)
            places.append(self.focus())
        return places

    def create_case(self, title):
        return self.app.session.run(
            "return (await window.qingheShell.invoke('case_create', { input: { title: args[0], caseNumber: '', "
            "cause: '', stage: '咨询', representation: '原告代理人', clientName: '', opponentName: '', court: '', "
            "lawyer: '苏言川', amountCents: null, commissionedOn: '', summary: '' } })).id;", title)

    def test_tab_stays_in_dialogs_and_typed_text_is_never_replaced_unasked(self):
        app = self.app.start()

        # -- 新建案件 from its shortcut: Shift+Tab from the first field goes round the dialog.
        self.keys(CTRL, "n")
        app.wait_text(".modal-title", "新建案件")
        self.assertEqual(self.focus(), "dialog:title")
        places = self.shift_tabs(20)
        self.assertEqual([place for place in places if not place.startswith("dialog:")], [],
                         f"Shift+Tab left the dialog: {places}")
        self.assertEqual(places[:3], ["dialog:关闭", "dialog:建立案卷", "dialog:取消"])
        app.fill(app.in_modal('input[name="title"]'), CASE_TITLE)
        app.click(app.in_modal("[data-submit]"), "建立案卷")
        app.wait_toast("案卷已建立")
        app.wait_text(".zk-document-title", CASE_TITLE)

        # -- 快速记录 with typed text: Shift+Tab three times from its first field, then Enter.
        self.keys(CTRL, SHIFT, "r")
        app.wait_text(".modal-title", "快速记录")
        app.fill(app.in_modal('textarea[name="summary"]'), NOTE)
        app.js("const backdrop = document.querySelector('.modal-backdrop'); backdrop.dataset.first = 'yes';"
               "backdrop.querySelector('[name=\"eventType\"]').focus();")
        places = self.shift_tabs(3)
        self.assertEqual([place for place in places if not place.startswith("dialog:")], [],
                         f"Shift+Tab left the dialog: {places}")
        self.keys(ENTER)
        app.session.run("await new Promise((done) => requestAnimationFrame(() => done()));")
        self.assertEqual(app.js("return [...document.querySelectorAll('.modal-backdrop')].map((b) => b.dataset.first);"),
                         ["yes"], "the same dialog stays open")
        self.assertEqual(app.value(app.in_modal('textarea[name="summary"]')), NOTE)
        self.assertEqual(app.db("SELECT count(*) FROM case_events"), [(0,)])

        # -- A control behind the backdrop: 立即记一条 opens no fresh dialog unasked.
        app.js("document.querySelector('.case-document [data-action=\"case:quick-record\"]').focus();")
        self.keys(ENTER)
        app.wait_shown(app.in_modal(".modal-discard"), "填写的内容尚未保存")
        self.assertEqual(self.focus(), "dialog:继续编辑")
        self.keys(ENTER)
        app.wait_gone(".modal-discard")
        self.assertEqual(app.js("return document.querySelector('.modal-backdrop').dataset.first;"), "yes")
        self.assertEqual(app.value(app.in_modal('textarea[name="summary"]')), NOTE)
        app.screenshot("keyboard-1-quick-record-kept")

    def test_keys_typed_right_after_choosing_the_ledger_reach_its_search(self):
        app = self.app.start()
        self.create_case(OTHER_TITLE)
        self.create_case(CASE_TITLE)
        app.click_module("材料归档")
        app.wait_text(".status-text", "材料归档 · 已加载")

        # The ledger's read of the whole case list is held back while the keys are typed.
        with self.held("case_list"):
            app.click_module("案件台账")
            self.keys(CTRL, "k")
            self.type_keys("刘杰")
            wait_for(lambda: app.js("return document.activeElement.id;") == "case-search", TIMEOUT,
                     what="the case search to hold the focus")
            self.assertEqual(app.value("#case-search"), "刘杰")
            self.assertNotEqual(app.text(".status-text"), "案件台账 · 已加载", "the list's read is still held")

        app.wait_text(".status-text", "案件台账 · 已加载")
        app.wait_text(".zk-case-list-title", "案件 1 件")
        self.assertEqual(app.texts(".zk-case-item-title"), [CASE_TITLE])
        self.assertEqual(app.value("#case-search"), "刘杰")
        app.screenshot("keyboard-2-search-typed-while-the-list-was-read")


if __name__ == "__main__":
    main()
