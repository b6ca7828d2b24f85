// The layouts on data the commands never store: summaries with carriage
// returns or a final line feed, occurrence and due texts that do not parse.

#include "reports/report_layouts.h"

#include <gtest/gtest.h>

namespace qinghe {
namespace {

ReportEvent event(std::string_view occurred_at, std::string_view summary) {
  ReportEvent e;
  e.event_type = "phone";
  e.title = "通话";
  e.occurred_at = occurred_at;
  e.summary = summary;
  return e;
}

// The text between `start` and the first `end` after it.
std::string between(const std::string& body, std::string_view start, std::string_view end) {
  const std::size_t from = body.find(start);
  const std::size_t to = body.find(end, from);
  EXPECT_NE(from, std::string::npos) << body;
  EXPECT_NE(to, std::string::npos) << body;
  return body.substr(from + start.size(), to - from - start.size());
}

TEST(ReportLayouts, SummaryLinesInEachLayout) {
  struct Case {
    std::string summary;
    std::string work_log;        // the indented lines
    std::string client_report;   // inside the brackets
    std::string review_summary;  // the one indented line
  };
  const std::vector<Case> cases = {
      {"甲\n乙", "  甲\n  乙\n", "（甲；乙）", "  甲；乙\n"},
      {"甲\n", "  甲\n", "（甲；）", "  甲；\n"},
      {"甲\r\n\r\n乙\r", "  甲\n  \n  乙\r\n", "（甲\r；\r；乙\r）", "  甲\r；\r；乙\r\n"},
      {"\n", "  \n", "（；）", "  ；\n"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    ReportData data;
    data.events = {event("2024-03-05T01:30:00.000Z", c.summary)};
    const ReportOptions options;
    EXPECT_EQ(between(work_log_body(data, options, ""), "- **09:30 电话｜通话**\n", "  来源："), c.work_log);
    EXPECT_EQ(between(client_report_body(data, options, ""), "- 2024-03-05\u3000电话：通话", "\n"), c.client_report);
    EXPECT_EQ(between(review_summary_body(data, ""), "- 2024-03-05\u3000电话：通话\n", "\n## 二、"), c.review_summary);
  }
}

TEST(ReportLayouts, TextsThatDoNotParseAreShownAsStored) {
  ReportData data;
  data.events = {event("2024-03-06T01:00:00.000Z", ""), event("昨天下午", ""), event("昨天下午", ""),
                 event("2024-03-05T20:00:00.000Z", "")};
  Task undated;
  undated.kind = "todo";
  undated.title = "补交材料";
  undated.status = "open";
  Task unparsed = undated;
  unparsed.kind = "deadline";
  unparsed.title = "答辩期";
  unparsed.due_at = "下周";
  data.period_tasks = {unparsed};
  data.open_tasks = {undated, unparsed};
  const ReportOptions options;

  // Consecutive events of one day key share a heading; an unparsed time reads --:--.
  const std::string work_log = work_log_body(data, options, "");
  EXPECT_EQ(between(work_log, "## 办案流水\n\n", "---\n"),
            "### 2024-03-06\n\n- **09:00 电话｜通话**\n  来源：手工记录\n\n"
            "### 昨天下午\n\n- **--:-- 电话｜通话**\n  来源：手工记录\n- **--:-- 电话｜通话**\n  来源：手工记录\n\n"
            "### 2024-03-06\n\n- **04:00 电话｜通话**\n  来源：手工记录\n\n"
            "## 期间待办与期限\n\n- [未完成] 下周 答辩期（期限）\n\n");

  const std::string report = client_report_body(data, options, "");
  EXPECT_NE(report.find("- 昨天下午\u3000电话：通话\n"), std::string::npos);
  // A to-do without a due time has no due text.
  EXPECT_NE(report.find("## 三、待您配合\n\n- 补交材料\n\n## 四、下一节点\n\n- 下周\u3000答辩期（期限）\n\n"),
            std::string::npos)
      << report;
}

}  // namespace
}  // namespace qinghe
