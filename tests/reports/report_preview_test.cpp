// report_preview through the commands: one golden body per layout built from
// a small case, the switches, the stage override, the event-type filter, the
// period's edges and the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reports/golden_files.h"
#include "reports/report_fixture.h"
#include "support/fixtures.h"
#include "util/time.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::key_order;
using testing::run_sql;
using testing::TestWorkspace;

// Prefix of the body's generation-time line. run_preview looks for it and treats everything after
// it, up to the next newline, as the time value to check and mask.
constexpr std::string_view kGeneratedLine = "- 生成时间：";
// Golden files and the expected bodies below carry this text where the generation time stood, so a
// body compares whole whatever minute the call ran in.
constexpr std::string_view kGeneratedPlaceholder = "<生成时间>";

// One report_preview answer in three forms. The raw text is kept because key_order reads key order
// from it, which the parsed json, with nlohmann's sorted object keys, no longer shows.
struct Preview {
  std::string text;  // the reply as answered
  json reply;
  std::string body;  // the reply's body with the value of its 生成时间 line replaced by the placeholder
};

// Runs report_preview, checks that the body's one 生成时间 line shows the +08:00
// minute of the call, and replaces that value so that the rest compares whole.
Preview run_preview(const TestWorkspace& workspace, const json& input) {
  // The clock is read before and after the call. If the call crosses a minute boundary the body
  // may show either minute, so both are accepted and nothing narrower can be asserted.
  const std::string before = datetime_text_cn(now_instant());
  const testing::CallResult result = workspace.call("report_preview", {{"input", input}});
  const std::string after = datetime_text_cn(now_instant());
  Preview preview;
  // A refused call records its answer as the failure and leaves the Preview empty, so the caller's
  // comparisons fail instead of reading a body that is not there.
  if (!result.ok()) {
    ADD_FAILURE() << result.answer.text;
    return preview;
  }
  preview.text = result.answer.text;
  preview.reply = result.json();
  preview.body = preview.reply["body"].get<std::string>();
  const std::size_t at = preview.body.find(kGeneratedLine);
  // Searching again from at + 1 finds a second occurrence if there is one, so this rejects both a
  // missing line and a repeated one.
  if (at == std::string::npos || preview.body.find(kGeneratedLine, at + 1) != std::string::npos) {
    ADD_FAILURE() << "expected exactly one generation line in\n" << preview.body;
    return preview;
  }
  const std::size_t value_at = at + kGeneratedLine.size();
  // If the line were last with no newline, end is npos, and substr and replace then take the rest
  // of the body because both clamp an over-long count.
  const std::size_t end = preview.body.find('\n', value_at);
  const std::string value = preview.body.substr(value_at, end - value_at);
  EXPECT_TRUE(value == before || value == after) << value << " not in [" << before << ", " << after << "]";
  preview.body.replace(value_at, end - value_at, kGeneratedPlaceholder);
  return preview;
}

// Builds the request with empty options and the March period constants unless others are given.
// The option names used across these tests are includeInternal, includeContacts,
// includeAttachments, stage and eventTypes.
json preview_input(std::string_view case_id, std::string_view kind, const json& options = json::object(),
                   std::string_view from = testing::kMarchFrom, std::string_view to = testing::kMarchTo) {
  return {{"caseId", case_id}, {"kind", kind}, {"from", from}, {"to", to}, {"options", options}};
}

using testing::golden;

// An event reference's version is compared with the row's stored updated_at, which is only known
// after the fixture wrote it, so it is read back. The EXPECT fails if no row has that id.
std::string event_updated_at(const TestWorkspace& workspace, const std::string& id) {
  Connection db = workspace.db();
  Statement statement = db.prepare("SELECT updated_at FROM case_events WHERE id = ?1").value();
  statement.bind(1, id);
  EXPECT_TRUE(statement.step().value());
  return statement.text(0);
}

// Titles in reply order, so comparisons also check the order of the items.
std::vector<std::string> item_titles(const json& reply) {
  std::vector<std::string> titles;
  for (const json& item : reply["items"]) titles.push_back(item["title"]);
  return titles;
}

std::vector<std::string> ref_kinds(const json& reply) {
  std::vector<std::string> kinds;
  for (const json& ref : reply["sourceRefs"]) kinds.push_back(ref["kind"]);
  return kinds;
}

// The reply's excluded object as the tests expect it, with the three counts under these keys.
json excluded(std::int64_t internal_notes, std::int64_t contacts, std::int64_t attachments) {
  return {{"internalNoteCount", internal_notes}, {"contactCount", contacts}, {"attachmentCount", attachments}};
}

// The fixture's six March events as the reply orders them. Filtered runs expect their subset in
// this same relative order.
const std::vector<std::string> kMarchEventTitles = {"参加庭前会议",   "收到借款合同及转账记录", "微信收到补充证据",
                                                    "与对方律师会谈", "与委托人电话沟通",       "其他事项"};

TEST(ReportPreviewGolden, WorkLogWithInternalNotesAndAttachments) {
  TestWorkspace workspace;
  const testing::ReportFixture f = testing::build_report_fixture(workspace);
  const Preview preview =
      run_preview(workspace,
                  preview_input(f.case_id, "work_log", {{"includeInternal", true}, {"includeAttachments", true}}));
  EXPECT_EQ(preview.body, golden("work_log.md"));

  const json& reply = preview.reply;
  // Compared on the raw text because the order of keys is part of the reply's form.
  EXPECT_EQ(key_order(preview.text),
            (std::vector<std::string>{"caseId", "kind", "title", "periodStart", "periodEnd", "generatedAt", "body",
                                      "items", "sourceRefs", "excluded"}));
  EXPECT_EQ(reply["caseId"], f.case_id);
  EXPECT_EQ(reply["kind"], "work_log");
  EXPECT_EQ(reply["title"], "办案日志 · 某某借款纠纷（2024-03-01 至 2024-03-31）");
  EXPECT_EQ(reply["periodStart"], testing::kMarchFrom);
  EXPECT_EQ(reply["periodEnd"], testing::kMarchTo);
  // The generatedAt text must parse as RFC 3339 and come back unchanged from format_timestamp, so
  // it is already in the form format_timestamp writes.
  const auto generated_at = parse_rfc3339(reply["generatedAt"].get<std::string>());
  ASSERT_TRUE(generated_at.has_value());
  EXPECT_EQ(format_timestamp(*generated_at), reply["generatedAt"]);  // the Timestamp form

  EXPECT_EQ(item_titles(reply), kMarchEventTitles);
  // The phone event in full: occurredAt is in UTC, the summary keeps its blank line between
  // paragraphs, and materials lists its one attachment by name.
  EXPECT_EQ(reply["items"][4], (json{{"eventId", f.phone_event},
                                     {"occurredAt", "2024-03-05T01:30:00.000Z"},
                                     {"eventType", "phone"},
                                     {"title", "与委托人电话沟通"},
                                     {"summary", "确认借款金额为20万元\n\n约定补充转账记录"},
                                     {"backfilled", false},
                                     {"materials", {"借条.jpg"}}}));
  EXPECT_EQ(reply["items"][1]["materials"], json({"借款合同.pdf", "转账记录.png"}));
  EXPECT_EQ(reply["items"][3]["backfilled"], true);
  // An event without attachments still answers an empty array rather than leaving the key out.
  EXPECT_EQ(reply["items"][5]["materials"], json::array());

  const auto event_ref = [&](const std::string& id, std::string_view title) {
    return json{{"kind", "event"}, {"id", id}, {"title", title}, {"version", event_updated_at(workspace, id)}};
  };
  // References come events first in item order, then the work records, then the materials. A
  // material's version is a state such as archived or missing; a work record's is its revision.
  EXPECT_EQ(
      reply["sourceRefs"],
      (json{event_ref(f.hearing_event, "参加庭前会议"),
            event_ref(f.material_event, "收到借款合同及转账记录"),
            event_ref(f.wechat_event, "微信收到补充证据"),
            event_ref(f.meeting_event, "与对方律师会谈"),
            event_ref(f.phone_event, "与委托人电话沟通"),
            event_ref(f.other_event, "其他事项"),
            {{"kind", "work_record"}, {"id", f.client_record}, {"title", "整理证据目录"}, {"version", "v2"}},
            {{"kind", "work_record"}, {"id", f.internal_record}, {"title", "内部风险评估"}, {"version", "v1"}},
            {{"kind", "material"}, {"id", f.contract_material}, {"title", "借款合同.pdf"}, {"version", "archived"}},
            {{"kind", "material"}, {"id", f.transfer_material}, {"title", "转账记录.png"}, {"version", "missing"}},
            {{"kind", "material"}, {"id", f.receipt_material}, {"title", "借条.jpg"}, {"version", "archived"}}}));
  // With internal records and attachments switched on, only the five contacts are left out and
  // counted.
  EXPECT_EQ(reply["excluded"], excluded(0, 5, 0));
}

TEST(ReportPreviewGolden, ClientReportWithEveryAppendixAndAStageOverride) {
  TestWorkspace workspace;
  const testing::ReportFixture f = testing::build_report_fixture(workspace);
  // The stage option carries an ASCII space before it and an ideographic space (U+3000) after it.
  // The golden body shows how the trimmed stage is used.
  const Preview preview = run_preview(workspace, preview_input(f.case_id, "client_report",
                                                               {{"includeInternal", true},
                                                                {"includeContacts", true},
                                                                {"includeAttachments", true},
                                                                {"stage", " 二审\u3000"}}));
  EXPECT_EQ(preview.body, golden("client_report.md"));
  EXPECT_EQ(preview.reply["title"], "客户汇报 · 某某借款纠纷（2024-03-01 至 2024-03-31）");
  // Every switch is on, so nothing is counted as left out.
  EXPECT_EQ(preview.reply["excluded"], excluded(0, 0, 0));
}

TEST(ReportPreviewGolden, ReviewSummaryWithDefaultOptions) {
  TestWorkspace workspace;
  const testing::ReportFixture f = testing::build_report_fixture(workspace);
  const Preview preview = run_preview(workspace, preview_input(f.case_id, "review_summary"));
  EXPECT_EQ(preview.body, golden("review_summary.md"));
  EXPECT_EQ(preview.reply["title"], "复盘总结 · 某某借款纠纷（2024-03-01 至 2024-03-31）");
  // Without switches: the events and the client-visible record only, and everything left out counted.
  EXPECT_EQ(ref_kinds(preview.reply),
            (std::vector<std::string>{"event", "event", "event", "event", "event", "event", "work_record"}));
  // One internal record, five contacts and three attachments are left out when the switches stay
  // off.
  EXPECT_EQ(preview.reply["excluded"], excluded(1, 5, 3));
  // Without includeAttachments no item lists materials, although the work-log golden shows that
  // the fixture's events have them.
  for (const json& item : preview.reply["items"]) EXPECT_EQ(item["materials"], json::array());
}

// A bare case and a period without anything: every empty-section text.
TEST(ReportPreview, EmptyPeriodBodies) {
  TestWorkspace workspace;
  // A case created with only a name, so its number, client and stage show 未填写 in the header.
  const std::string case_id = testing::add_case(workspace, "空白案件");
  // The header shared by all three kinds. The period line shows the March bounds as +08:00
  // minutes, and run_preview has already masked the generation time.
  const std::string header =
      "- 案件：空白案件\n- 案号：未填写\n- 委托人：未填写\n- 当前阶段：未填写\n"
      "- 统计期间：2024-03-01 00:00 至 2024-03-31 23:59\n- 生成时间：<生成时间>\n";
  EXPECT_EQ(run_preview(workspace, preview_input(case_id, "work_log")).body,
            "# 办案日志 · 空白案件\n\n" + header +
                "\n## 办案流水\n\n本期没有已确认的办案事件。\n\n"
                "---\n本日志由青禾案簿本地工作区生成，所有条目可回到已确认办案事件。\n");
  // All switches are on, yet an empty case gets no appendix sections. Each fixed section prints
  // its empty text, and the progress sentence falls back to 办理中 when the stage is blank.
  EXPECT_EQ(run_preview(workspace, preview_input(case_id, "client_report",
                                                 {{"includeInternal", true},
                                                  {"includeContacts", true},
                                                  {"includeAttachments", true}}))
                .body,
            "# 案件进展汇报\n\n**致：** 委托人\n\n" + header +
                "\n## 一、当前进展\n\n本案目前处于「办理中」阶段，具体进展见本期工作记录。"
                "\n\n## 二、已做工作\n\n本期暂无需要向您说明的进展。\n\n"
                "## 三、待您配合\n\n暂无需要您配合的事项。\n\n"
                "## 四、下一节点\n\n暂无已安排的下一节点。\n\n"
                "---\n本汇报由青禾案簿本地工作区生成，仅包含律师已确认的办案记录。\n");
  // Only the head and the closing line of the review are pinned; the part after the dispute
  // heading is left free here.
  const std::string review = run_preview(workspace, preview_input(case_id, "review_summary")).body;
  const std::string review_head = "# 办案复盘（草稿） · 空白案件\n\n" + header +
                                  "\n## 一、案件过程\n\n本期没有已确认的办案事件。\n\n## 二、争议处理\n\n";
  EXPECT_EQ(review.substr(0, review_head.size()), review_head);
  EXPECT_TRUE(review.ends_with("\n\n---\n本复盘为草稿，结论需律师确认。\n"));

  // An empty period answers empty arrays rather than missing keys, and zero counts.
  const json reply = run_preview(workspace, preview_input(case_id, "work_log")).reply;
  EXPECT_EQ(reply["items"], json::array());
  EXPECT_EQ(reply["sourceRefs"], json::array());
  EXPECT_EQ(reply["excluded"], excluded(0, 0, 0));
}

TEST(ReportPreview, SwitchesChooseSectionsReferencesAndExcludedCounts) {
  TestWorkspace workspace;
  const testing::ReportFixture f = testing::build_report_fixture(workspace);
  // The review summary with default options, kept to show below that no switch changes a review
  // body.
  const std::string review_body = run_preview(workspace, preview_input(f.case_id, "review_summary")).body;
  struct Case {
    bool internal, contacts, attachments;
  };
  // No switch, each switch alone, and all three together.
  for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                        Case{false, false, true}, Case{true, true, true}}) {
    SCOPED_TRACE(::testing::Message() << "internal " << c.internal << ", contacts " << c.contacts << ", attachments "
                                      << c.attachments);
    const json options = {{"includeInternal", c.internal},
                          {"includeContacts", c.contacts},
                          {"includeAttachments", c.attachments}};
    for (const char* kind : {"work_log", "client_report", "review_summary"}) {
      SCOPED_TRACE(kind);
      const Preview preview = run_preview(workspace, preview_input(f.case_id, kind, options));
      // The same counts and references for every kind.
      EXPECT_EQ(preview.reply["excluded"], excluded(c.internal ? 0 : 1, c.contacts ? 0 : 5, c.attachments ? 0 : 3));
      // Six events always come first. Then comes the client-visible work record, plus the internal
      // one when includeInternal is set. Three materials follow only with includeAttachments.
      std::vector<std::string> kinds(6, "event");
      kinds.insert(kinds.end(), c.internal ? 2 : 1, "work_record");
      kinds.insert(kinds.end(), c.attachments ? 3 : 0, "material");
      EXPECT_EQ(ref_kinds(preview.reply), kinds);
      // Item 4 is the phone event, whose one attachment is listed only when attachments are
      // included.
      EXPECT_EQ(preview.reply["items"][4]["materials"], c.attachments ? json({"借条.jpg"}) : json::array());

      const std::string& body = preview.body;
      if (std::string_view(kind) == "work_log") {
        // In a work log, internal records appear with an [内部] mark. The client-visible record
        // always appears under its heading, and attachment lines are indented under their events.
        // Contacts never appear, whatever the switch says.
        EXPECT_EQ(body.find("### [内部] 内部风险评估（v1）") != std::string::npos, c.internal);
        EXPECT_NE(body.find("## 律师工作记录\n\n### 整理证据目录（v2）"), std::string::npos);
        EXPECT_EQ(body.find("  附件：") != std::string::npos, c.attachments);
        EXPECT_EQ(body.find("联系方式"), std::string::npos);
      } else if (std::string_view(kind) == "client_report") {
        // A client report adds one section per switch: internal notes under a do-not-forward
        // heading, a contacts appendix and a materials appendix.
        EXPECT_EQ(body.find("## 内部备注（请勿直接外发）") != std::string::npos, c.internal);
        EXPECT_EQ(body.find("## 附：联系方式") != std::string::npos, c.contacts);
        EXPECT_EQ(body.find("## 附：本期材料") != std::string::npos, c.attachments);
        // Client-visible records reach the client only through the references.
        EXPECT_EQ(body.find("整理证据目录"), std::string::npos);
      } else {
        // A review summary is the same body for every combination of switches.
        EXPECT_EQ(body, review_body);
      }
    }
  }
}

// Only a work log's internal records: the heading stands with no entry under it.
TEST(ReportPreview, WorkRecordHeadingStandsWhenEveryIncludedRecordIsInternal) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace, "内部记录案");
  // Saved without a visibility, the record counts as internal here: it is left out by default and
  // listed once includeInternal is set.
  const json record =
      workspace.ok("work_record_save", {{"input", {{"caseId", case_id}, {"title", "内部笔记"}, {"body", "正文"}}}});
  // The period runs up to now so that the record's creation instant, set by the save, falls inside
  // it.
  const std::string now = now_timestamp();
  const json input = preview_input(case_id, "work_log", json::object(), "2024-01-01T00:00:00.000Z", now);
  // The heading is followed straight by the closing rule, with no entry under it.
  EXPECT_NE(run_preview(workspace, input).body.find("## 律师工作记录\n\n---\n"), std::string::npos);
  // With includeInternal the record becomes the one reference, at version v1 after its first save.
  EXPECT_EQ(run_preview(workspace, preview_input(case_id, "work_log", {{"includeInternal", true}},
                                                 "2024-01-01T00:00:00.000Z", now))
                .reply["sourceRefs"],
            json({{{"kind", "work_record"}, {"id", record["id"]}, {"title", "内部笔记"}, {"version", "v1"}}}));
}

TEST(ReportPreview, StageOptionChangesTheHeaderOnly) {
  struct Case {
    std::string case_stage;
    std::string option;
    std::string header_stage;
    std::string sentence_stage;
  };
  // A stage option is trimmed of spaces, including U+3000 and tabs, and replaces the stage in the
  // header only. A blank option keeps the case's own stage. A blank case stage shows 未填写 in the
  // header and 办理中 in the sentence, and the sentence always follows the stored stage.
  const std::vector<Case> cases = {
      {"一审", "", "一审", "一审"}, {"一审", "  二审 ", "二审", "一审"}, {"一审", "\u3000\t", "一审", "一审"},
      {"", "", "未填写", "办理中"}, {"", "执行", "执行", "办理中"},
  };
  TestWorkspace workspace;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.case_stage + " / [" + c.option + "]");
    // Written directly: a case created through the commands never has a blank stage.
    const std::string case_id = testing::add_case(workspace, "阶段案");
    testing::run_sql(workspace, "UPDATE cases SET stage = '" + c.case_stage + "' WHERE id = '" + case_id + "'");
    const std::string body =
        run_preview(workspace, preview_input(case_id, "client_report", {{"stage", c.option}})).body;
    EXPECT_NE(body.find("\n- 当前阶段：" + c.header_stage + "\n"), std::string::npos) << body;
    EXPECT_NE(body.find("本案目前处于「" + c.sentence_stage + "」阶段，"), std::string::npos);
  }
}

TEST(ReportPreview, EventTypeFilter) {
  TestWorkspace workspace;
  const testing::ReportFixture f = testing::build_report_fixture(workspace);
  struct Case {
    json types;
    std::vector<std::string> titles;
  };
  // An empty list, or a list of blanks only, means no filter. Blanks and repeats inside a list are
  // ignored. Types match exactly, so Phone and unknown types select nothing rather than being
  // refused.
  const std::vector<Case> cases = {
      {json::array(), kMarchEventTitles},
      {{""}, kMarchEventTitles},
      {{"phone"}, {"与委托人电话沟通"}},
      {{"phone", "", "phone"}, {"与委托人电话沟通"}},
      {{"wechat", "hearing"}, {"参加庭前会议", "微信收到补充证据"}},
      {{"Phone"}, {}},
      {{"unknown"}, {}},
      // Drafts stay out even when their type is asked for.
      {{"document"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.types.dump());
    const Preview preview = run_preview(workspace, preview_input(f.case_id, "work_log", {{"eventTypes", c.types}}));
    EXPECT_EQ(item_titles(preview.reply), c.titles);
  }
}

// Events chosen by the instants of the bounds: inclusive, and the same for a
// bound written with an offset, without fraction digits or with spaces around
// it as for its canonical form.
TEST(ReportPreview, PeriodEdges) {
  TestWorkspace workspace;
  // A fresh case, so that only the four events below are in play.
  const std::string case_id = testing::add_case(workspace, "边界案");
  // A and B sit one millisecond either side of 2024-03-05 00:00 at +08:00; C and D sit either side
  // of 2024-03-06 00:00 at +08:00.
  testing::add_event(workspace, case_id, "2024-03-04T15:59:59.999Z", "phone", "A");
  testing::add_event(workspace, case_id, "2024-03-04T16:00:00.000Z", "phone", "B");
  testing::add_event(workspace, case_id, "2024-03-05T15:59:59.999Z", "phone", "C");
  testing::add_event(workspace, case_id, "2024-03-05T16:00:00.000Z", "phone", "D");
  struct Case {
    std::string from, to;
    std::vector<std::string> titles;
  };
  // Items come latest first. Traced: 2024-03-05T23:59:59+08:00 without a fraction is
  // 15:59:59.000Z, before C at 15:59:59.999Z, so only B remains. An end of 16:00Z takes D in.
  // Equal bounds still select the event at that instant. A start at D plus one millisecond selects
  // nothing. Surrounding spaces and lower-case t and z are accepted.
  const std::vector<Case> cases = {
      {"2024-03-04T16:00:00.000Z", "2024-03-05T15:59:59.999Z", {"C", "B"}},
      {"2024-03-05T00:00:00+08:00", "2024-03-05T23:59:59.999+08:00", {"C", "B"}},
      {"2024-03-05T00:00:00.000+08:00", "2024-03-05T23:59:59+08:00", {"B"}},
      {"2024-03-04T16:00:00Z", "2024-03-05T16:00:00Z", {"D", "C", "B"}},
      {" 2024-03-04T16:00:00.000Z ", "2024-03-04t23:59:59.999z", {"B"}},
      {"2024-03-04T16:00:00.000Z", "2024-03-04T16:00:00.000Z", {"B"}},
      {"2024-03-05T00:00:00+08:00", "2024-03-05T00:00:00+08:00", {"B"}},
      {"2024-03-04T15:59:59.999Z", "2024-03-04T16:00:00.000Z", {"B", "A"}},
      {"2024-03-05T16:00:00.001Z", "2024-03-06T00:00:00.000Z", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " .. " + c.to);
    const Preview preview = run_preview(workspace, preview_input(case_id, "work_log", json::object(), c.from, c.to));
    EXPECT_EQ(item_titles(preview.reply), c.titles);
    // The bounds are answered as sent.
    EXPECT_EQ(preview.reply["periodStart"], c.from);
    EXPECT_EQ(preview.reply["periodEnd"], c.to);
  }

  // The +08:00 day changes at 16:00Z: A and B fall under two headings.
  const Preview two_days = run_preview(workspace, preview_input(case_id, "work_log", json::object(),
                                                                "2024-03-04T15:59:59.999Z", "2024-03-04T16:00:00Z"));
  // Days are grouped by their +08:00 date, latest day first, and times are shown as +08:00
  // minutes. So A at 15:59:59.999Z reads 23:59 under 2024-03-04.
  EXPECT_NE(two_days.body.find("## 办案流水\n\n### 2024-03-05\n\n- **00:00 电话｜B**\n  来源：手工记录（补记）\n\n"
                               "### 2024-03-04\n\n- **23:59 电话｜A**\n  来源：手工记录（补记）\n\n---\n"),
            std::string::npos)
      << two_days.body;
  // The title's dates are the +08:00 dates of the two bounds, here a day apart although the bounds
  // are only a millisecond apart.
  EXPECT_EQ(two_days.reply["title"], "办案日志 · 边界案（2024-03-04 至 2024-03-05）");
  // The period line drops the seconds: 15:59:59.999Z shows as 23:59, and 16:00Z as 00:00 on the
  // next day.
  EXPECT_NE(two_days.body.find("- 统计期间：2024-03-04 23:59 至 2024-03-05 00:00\n"), std::string::npos);
}

// Work records by creation instant and tasks by due instant, both bounds
// inclusive; a stored time that does not parse takes no part in any period.
TEST(ReportPreview, RecordsAndTasksCompareInstants) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace, "时间案");
  // Saves a client-visible record through the command, then overwrites its created_at directly,
  // because the save sets that time itself.
  const auto record = [&](std::string_view title, std::string_view created_at) {
    const std::string id =
        testing::save_record(workspace,
                             {{"caseId", case_id}, {"title", title}, {"body", "正文"}, {"visibility", "client"}});
    testing::run_sql(workspace,
                     "UPDATE work_records SET created_at = '" + std::string(created_at) + "' WHERE id = '" + id + "'");
  };
  record("开始前", "2024-03-04T15:59:59.999Z");
  record("开始时", "2024-03-04T16:00:00.000Z");
  record("结束时", "2024-03-05T15:59:59.999Z");
  record("结束后", "2024-03-05T16:00:00.000Z");
  // A date without a time does not parse as an instant, so this record must appear in no period.
  record("无法解析", "2024-03-05");
  // Creates a deadline through the command, then sets its due time and status directly, so that
  // out-of-range, cancelled and candidate tasks can be placed.
  const auto task = [&](std::string_view title, std::string_view due_at, std::string_view status) {
    const std::string id = testing::create_task(workspace, case_id, "deadline", title, "2024-03-05T08:00:00Z");
    testing::run_sql(workspace, "UPDATE task_deadlines SET due_at = '" + std::string(due_at) + "', status = '" +
                                    std::string(status) + "' WHERE id = '" + id + "'");
  };
  task("早于期间", "2024-03-04T15:59:59.999Z", "open");
  task("期间开始", "2024-03-04T16:00:00.000Z", "done");
  task("期间结束", "2024-03-05T15:59:59.999Z", "open");
  task("已取消", "2024-03-05T08:00:00.000Z", "cancelled");
  task("候选", "2024-03-05T08:00:00.000Z", "candidate");
  task("晚于期间", "2024-03-05T16:00:00.000Z", "open");
  task("时间不明", "later", "open");

  const Preview preview =
      run_preview(workspace, preview_input(case_id, "work_log", json::object(), "2024-03-05T00:00:00+08:00",
                                           "2024-03-05T23:59:59.999+08:00"));
  // No events exist here, so every reference is a work record. They are sorted because only
  // membership is checked.
  std::vector<std::string> record_titles;
  for (const json& ref : preview.reply["sourceRefs"]) record_titles.push_back(ref["title"]);
  std::sort(record_titles.begin(), record_titles.end());
  // Both bounds are inclusive: the records at exactly the start and end instants are in, those a
  // millisecond outside are out, and the unparseable one is out.
  EXPECT_EQ(record_titles, (std::vector<std::string>{"开始时", "结束时"}));
  // The work log lists tasks due inside the period with their status, done ones included. It drops
  // the cancelled and candidate tasks even though their due times fall inside.
  EXPECT_NE(preview.body.find("## 期间待办与期限\n\n"
                              "- [已完成] 2024-03-05 00:00 期间开始（期限）\n"
                              "- [未完成] 2024-03-05 23:59 期间结束（期限）\n\n---\n"),
            std::string::npos)
      << preview.body;

  // Open tasks whatever their due time; a due time that does not parse is shown as stored.
  const Preview report =
      run_preview(workspace, preview_input(case_id, "client_report", json::object(), "2024-03-05T00:00:00+08:00",
                                           "2024-03-05T23:59:59.999+08:00"));
  // The client report's next-node list takes every open task, whether due before, inside or after
  // the period. It shows due times as +08:00 minutes, so 16:00Z becomes 2024-03-06 00:00, and puts
  // the unparseable one last as stored.
  EXPECT_NE(report.body.find("## 四、下一节点\n\n"
                             "- 2024-03-04 23:59\u3000早于期间（期限）\n"
                             "- 2024-03-05 23:59\u3000期间结束（期限）\n"
                             "- 2024-03-06 00:00\u3000晚于期间（期限）\n"
                             "- later\u3000时间不明（期限）\n\n"),
            std::string::npos)
      << report.body;
}

TEST(ReportPreview, RefusesBadRequestsInOrder) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  struct Case {
    json input;
    std::string code;
    std::string message;
  };
  // Checks run in order: the kind first, so bad times go unreported while the kind is wrong, then
  // the time format, then start against end, and only then the case lookup. Kinds match exactly. A
  // date-only bound fails with the text echoed as sent. 2024-03-02T00:30:00+08:00 is
  // 2024-03-01T16:30:00Z, before a 17:00Z start. Case ids are not trimmed.
  const std::vector<Case> cases = {
      {preview_input("nope", "Work_log", json::object(), "bad", "bad"), "validation",
       "输出物类型不在允许范围内：Work_log"},
      {preview_input("nope", "", json::object()), "validation", "输出物类型不在允许范围内："},
      {preview_input("nope", "work_log", json::object(), "2024-03-01", "bad"), "validation",
       "时间格式不正确：2024-03-01"},
      {preview_input("nope", "work_log", json::object(), testing::kMarchFrom, " 2024-03-31 "), "validation",
       "时间格式不正确： 2024-03-31 "},
      // Compared as instants: the texts are in order, the instants are not.
      {preview_input("nope", "work_log", json::object(), "2024-03-01T17:00:00Z", "2024-03-02T00:30:00+08:00"),
       "validation", "开始时间不能晚于结束时间"},
      {preview_input("nope", "work_log"), "not_found", "案件不存在：nope"},
      {preview_input(case_id + " ", "work_log"), "not_found", "案件不存在：" + case_id + " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.dump());
    // workspace.error expects the call to be refused and returns its error object.
    const json error = workspace.error("report_preview", {{"input", c.input}});
    EXPECT_EQ(error["code"], c.code);
    EXPECT_EQ(error["message"], c.message);
  }
}

TEST(ReportPreview, ArchivedCasesArePreviewedAndNothingIsWritten) {
  TestWorkspace workspace;
  // The case is created already archived, and previewing it must still work.
  const std::string case_id = testing::add_case(workspace, "已归档案", "archived");
  testing::add_event(workspace, case_id, "2024-03-05T01:30:00.000Z", "phone", "归档前的电话");
  // data_version moves when another connection commits a change to the database.
  Connection watcher = workspace.db();
  const auto data_version = [&] {
    Statement statement = watcher.prepare("PRAGMA data_version").value();
    EXPECT_TRUE(statement.step().value());
    return statement.integer(0);
  };
  // data_version is read on this separate connection before and after the preview; equal values
  // show the preview committed no write.
  const std::int64_t before = data_version();
  const Preview preview = run_preview(workspace, preview_input(case_id, "work_log"));
  EXPECT_EQ(item_titles(preview.reply), std::vector<std::string>{"归档前的电话"});
  EXPECT_EQ(data_version(), before);
}

}  // namespace
}  // namespace qinghe
