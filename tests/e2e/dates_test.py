"""Dates typed by keyboard under a system locale that is not Chinese: the web
view reads date fields in the Chinese order (年/月/日) on every machine, so
the ISO form the page shows everywhere, typed into the new-case dialog's
commission date, is stored as that very date."""

from e2e_app import EndToEnd, main

CTRL = "\ue009"
TITLE = "委托日期键入测试"


class TypedDates(EndToEnd):
    environment = {"LANG": "C.UTF-8", "LC_ALL": None, "LANGUAGE": None, "LC_TIME": None}

    def test_an_iso_date_typed_into_a_date_field_is_stored_as_typed(self):
        app = self.app
        app.start()
        app.shortcut(CTRL, "n")
        app.wait_text(".modal-title", "新建案件")
        app.fill(app.in_modal('input[name="title"]'), TITLE)
        date_field = app.in_modal('input[name="commissionedOn"]')
        app.on_element(date_field, lambda element: app.session.send_keys(element, "2026-12-01"))
        self.assertEqual(app.value(date_field), "2026-12-01")
        app.click(app.in_modal("[data-submit]"), "建立案卷")
        app.wait_toast("案卷已建立")
        ((case_id,),) = app.db("SELECT id FROM cases WHERE title = ?", TITLE)
        detail = app.session.run("return await window.qingheShell.invoke('case_get', { caseId: args[0] });", case_id)
        self.assertEqual(detail["commissionedOn"], "2026-12-01")


if __name__ == "__main__":
    main()
