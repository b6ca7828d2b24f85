"""Tasks end to end: two tasks created from the schedule, one completed and
one cancelled there, with the open-task counts of the rail and the settings
following each step."""

from e2e_app import EndToEnd, main

TITLE = "北辰创投诉远山科技股权转让纠纷案"


class Schedule(EndToEnd):
    def create_task(self, case_id, kind, title, assignee):
        app = self.app
        app.command("新建待办或期限")
        app.wait_text(".modal-title", "新建待办或期限")
        app.choose(app.in_modal('select[name="caseId"]'), case_id)
        app.choose(app.in_modal('select[name="kind"]'), kind)
        app.fill(app.in_modal('input[name="title"]'), title)
        app.fill(app.in_modal('input[name="assignee"]'), assignee)
        # A new task from the schedule is due on the selected day at 09:00 (+08:00).
        day = app.js("return document.querySelector('.calendar-cell.selected').dataset.date;")
        self.assertEqual(app.value(app.in_modal('input[name="dueAt"]')), f"{day}T09:00")
        app.click(app.in_modal("[data-submit]"), "创建事项")
        app.wait_toast("已新建待办或期限")
        app.wait_gone(".modal-backdrop")
        app.wait_shown(".schedule-task", title)
        ((task_id, status, due_at),) = app.db("SELECT id, status, due_at FROM task_deadlines WHERE title = ?", title)
        self.assertEqual(status, "open")
        self.assertEqual(due_at, app.js("return new Date(arguments[0] + 'T09:00:00+08:00').toISOString();", day))
        return task_id

    def settings_open_tasks(self):
        app = self.app
        app.click_module("工作区设置")
        app.wait_shown(".zk-settings-title")
        values = dict(zip(app.texts(".zk-settings-properties dt"), app.texts(".zk-settings-properties dd")))
        app.click_module("日程与期限")
        app.wait_shown(".schedule-view")
        return values["未完成待办"]

    def test_tasks_created_completed_and_cancelled_from_the_schedule(self):
        app = self.app
        app.start()
        case_id = app.session.run(
            "return (await window.qingheShell.invoke('case_create', { input: args[0] })).id;",
            {"title": TITLE, "caseNumber": "（2026）青01民初652号", "cause": "股权转让纠纷", "stage": "立案",
             "representation": "原告代理人", "clientName": "北辰创投", "opponentName": "远山科技", "court": "",
             "lawyer": "苏言川", "amountCents": None, "commissionedOn": "", "summary": ""})

        app.click_module("日程与期限")
        app.wait_shown(".schedule-view .calendar-cell.selected")
        self.assertIsNone(app.rail_count("schedule"))
        evidence = self.create_task(case_id, "deadline", "提交证据目录及证据副本", "苏言川")
        meeting = self.create_task(case_id, "appointment", "与委托人面谈确认调解方案", "韩朔")

        self.assertEqual(app.rail_count("schedule"), 2)
        app.wait_text(".zk-toolbar", "共 2 项 · 未完成 2")
        self.assertEqual(self.settings_open_tasks(), "2 项")
        self.assertEqual(app.texts(".schedule-day-panel .schedule-task-title"),
                         ["提交证据目录及证据副本", "与委托人面谈确认调解方案"])
        self.assertEqual(app.texts(".calendar-cell.selected .calendar-event"),
                         ["09:00提交证据目录及证据副本", "09:00与委托人面谈确认调解方案"])

        # Complete the deadline with its check box in the day list.
        app.click(f"#schedule-task-{evidence}")
        app.wait_toast("待办已完成")
        app.wait_text(".zk-toolbar", "共 2 项 · 未完成 1")
        ((status, completed_at),) = app.db("SELECT status, completed_at FROM task_deadlines WHERE id = ?", evidence)
        self.assertEqual(status, "done")
        self.assertIsNotNone(completed_at)
        self.assertEqual(app.rail_count("schedule"), 1)
        self.assertEqual(self.settings_open_tasks(), "1 项")

        # Cancel the appointment through its link and the confirmation.
        app.click(f'.schedule-task [data-action="task:cancel"][data-task-id="{meeting}"]')
        app.wait_text(".modal-title", "取消事项")
        app.confirm("确认取消")
        app.wait_toast("事项已取消")
        app.wait_text(".zk-toolbar", "共 2 项 · 未完成 0")
        self.assertEqual(app.db("SELECT status FROM task_deadlines WHERE id = ?", meeting), [("cancelled",)])
        self.assertIsNone(app.rail_count("schedule"))
        self.assertEqual(app.texts(".schedule-day-panel .schedule-task .tag"), ["已完成", "已取消"])
        self.assertEqual(app.db("SELECT count(*) FROM task_deadlines"), [(2,)], "nothing is deleted")
        app.screenshot("schedule-1-completed-and-cancelled")
        self.assertEqual(self.settings_open_tasks(), "0 项")

        # The case ledger reads the same states.
        app.click_module("案件台账")
        app.click(".zk-case-item", TITLE)
        app.wait_text(".zk-document-title", TITLE)
        app.click(".zk-document-tab", "待办期限")
        app.wait_shown(".task-group-title", "已完成")
        self.assertEqual(app.texts(".task-group-title"), ["已完成1", "已取消1"])


if __name__ == "__main__":
    main()
