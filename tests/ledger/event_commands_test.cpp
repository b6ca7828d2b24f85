// Case events through event_create, event_update and event_list: the order of
// checks, the backfilled rule, the future limit and the list filters.

#include <gtest/gtest.h>

#include "ledger/event_insert.h"
#include "ledger/ledger_test_support.h"
#include "support/command_harness.h"
#include "support/fixtures.h"
#include "util/time.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::add_case;
using testing::ids_of;
using testing::key_order;
using testing::run_sql;
using testing::TestWorkspace;
using testing::with;

// Parses a literal RFC 3339 time and takes the value without a check, so every text passed here in
// the tests must be valid.
Instant at(std::string_view text) { return parse_rfc3339(text).value(); }

// Reads the clock before the command runs, so by the time the command checks its own clock the
// offset has only shrunk. An offset of 300 therefore stays within the future limit, and 301 stays
// beyond it unless a whole second passes. The nanoseconds are kept, so the offset is exact to the
// fraction.
std::string seconds_from_now(std::int64_t seconds) {
  const Instant now = now_instant();
  return format_timestamp({now.seconds + seconds, now.nanos});
}

// A valid input. The default time, 09:30 at +08:00, is 01:30Z and long past, so each test changes
// only the field it is about.
json event_input(const std::string& case_id, const std::string& occurred_at = "2024-03-05T09:30:00+08:00") {
  return {{"caseId", case_id}, {"eventType", "phone"}, {"title", "与委托人电话沟通"}, {"occurredAt", occurred_at}};
}

// An event row with the given texts, written directly so that its recording time is known.
void insert_event_row(const TestWorkspace& workspace, const std::string& id, const std::string& case_id,
                      const std::string& event_type, const std::string& occurred_at, const std::string& created_at,
                      const std::string& title = "记录", const std::string& summary = "",
                      const std::string& participants = "") {
  Connection db = workspace.db();
  // ?7 is bound to both created_at and updated_at, so the row starts unchanged. Status, source and
  // a backfilled flag of 0 are fixed whatever the two times are; the flag is only recomputed when
  // a command rewrites the row.
  Statement insert = db.prepare(
                           "INSERT INTO case_events (id, case_id, event_type, title, summary, occurred_at, created_at, "
                           "updated_at, participants, status, source, backfilled) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, 'confirmed', 'manual', 0)")
                         .value();
  insert.bind(1, id)
      .bind(2, case_id)
      .bind(3, event_type)
      .bind(4, title)
      .bind(5, summary)
      .bind(6, occurred_at)
      .bind(7, created_at)
      .bind(8, participants);
  // An ASSERT in a void helper only returns from the helper; the calling test carries on after a
  // failed insert.
  ASSERT_TRUE(insert.run().has_value());
}

// The rule traced by these cases is backfilled when the recording comes more than 900 s after the
// occurrence, or falls on another local day. The local day is the +08:00 one, so 16:00Z is local
// midnight.
TEST(Backfilled, LateByMoreThanFifteenMinutesOrOnAnotherLocalDay) {
  struct Case {
    std::string occurred;
    std::string recorded;
    bool backfilled;
  };
  // 02:00:00.500 to 02:15:00.499 is 899.999 s, so it is not backfilled. In the last two cases the
  // occurrence is after the recording. 10:05Z against 10:00Z is local 18:05 and 18:00, the same
  // day, so false. 16:02Z against 15:58Z is local 00:02 against 23:58, so true.
  const Case cases[] = {
      {"2024-03-05T02:00:00.000Z", "2024-03-05T02:10:00.000Z", false},
      {"2024-03-05T02:00:00.000Z", "2024-03-05T02:15:00.000Z", false},  // exactly 900 s is not more
      {"2024-03-05T02:00:00.000Z", "2024-03-05T02:15:00.001Z", true},
      {"2024-03-05T02:00:00.000Z", "2024-03-05T02:16:00.000Z", true},
      {"2024-03-05T02:00:00.500Z", "2024-03-05T02:15:00.499Z", false},
      // 23:58 and 00:03 at +08:00: five minutes, but another local day.
      {"2024-03-05T23:58:00+08:00", "2024-03-06T00:03:00+08:00", true},
      {"2024-03-05T15:59:59.999Z", "2024-03-05T16:00:00.000Z", true},
      {"2024-03-05T16:00:00.000Z", "2024-03-05T16:10:00.000Z", false},  // 00:00 to 00:10 the same local day
      {"2024-03-05T23:59:00Z", "2024-03-06T00:01:00Z", false},          // a UTC midnight is no local one
      // Up to 300 s in the future of the recording: only another local day counts.
      {"2024-03-05T10:05:00.000Z", "2024-03-05T10:00:00.000Z", false},
      {"2024-03-05T16:02:00.000Z", "2024-03-05T15:58:00.000Z", true},
  };
  // is_backfilled takes the occurrence first and the recording second.
  for (const auto& c : cases)
    EXPECT_EQ(is_backfilled(at(c.occurred), at(c.recorded)), c.backfilled) << c.occurred << " " << c.recorded;
}

TEST(EventCreate, StoresTheNormalisedEvent) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  // Read before the call, so the stored creation time can only be equal or later.
  const std::string before = now_timestamp();
  // Leading ideographic spaces, trailing spaces and a trailing newline are all trimmed. The +08:00
  // time is moved to UTC with milliseconds, and the fourth fractional digit is cut off, not
  // rounded: .1239 becomes .123. The occurrence is in 2024, far before the recording, so
  // backfilled is true.
  const auto reply = workspace.call("event_create", {{"input",
                                                      {{"caseId", case_id},
                                                       {"eventType", "meeting"},
                                                       {"title", "\u3000会见委托人 "},
                                                       {"summary", " 确认付款时间线 \n"},
                                                       {"occurredAt", "2024-03-05T09:30:00.1239+08:00"},
                                                       {"participants", " 张三、李四 "}}}});
  ASSERT_TRUE(reply.ok()) << reply.answer.text;
  // Checks key order on the raw reply text, because nlohmann::json keeps keys in a sorted map and
  // would lose the order.
  EXPECT_EQ(key_order(reply.answer.text),
            (std::vector<std::string>{"id", "caseId", "eventType", "title", "summary", "occurredAt", "createdAt",
                                      "updatedAt", "participants", "status", "source", "backfilled", "materials"}));
  const json event = reply.json();
  EXPECT_EQ(event["caseId"], case_id);
  EXPECT_EQ(event["eventType"], "meeting");
  EXPECT_EQ(event["title"], "会见委托人");
  EXPECT_EQ(event["summary"], "确认付款时间线");
  EXPECT_EQ(event["occurredAt"], "2024-03-05T01:30:00.123Z");
  EXPECT_EQ(event["participants"], "张三、李四");
  EXPECT_EQ(event["status"], "confirmed");
  EXPECT_EQ(event["source"], "manual");
  EXPECT_EQ(event["backfilled"], true);
  EXPECT_EQ(event["materials"], json::array());
  EXPECT_EQ(event["createdAt"], event["updatedAt"]);
  // The timestamps are compared as text, which orders correctly only while both are in the same
  // fixed-width UTC form.
  EXPECT_GE(event["createdAt"].get<std::string>(), before);
}

TEST(EventCreate, RecordedNowIsNotBackfilled) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string occurred = now_timestamp();
  const json event = workspace.ok("event_create", {{"input", event_input(case_id, occurred)}});
  // Only a local midnight between the two readings could make it backfilled.
  if (date_text_cn(at(occurred)) == date_text_cn(at(event["createdAt"].get<std::string>()))) {
    EXPECT_EQ(event["backfilled"], false);
  }
}

// The limit is inclusive: 300 s ahead is stored and 301 s is refused. The count of 1 shows the
// refused call wrote no row.
TEST(EventCreate, OccurrenceAtMostThreeHundredSecondsAhead) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  workspace.ok("event_create", {{"input", event_input(case_id, seconds_from_now(300))}});
  EXPECT_EQ(workspace.error("event_create", {{"input", event_input(case_id, seconds_from_now(301))}}),
            json({{"code", "validation"}, {"message", "实际发生时间不能晚于当前时间"}}));
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM case_events"), 1);
}

// Each case repairs only the checks before the one it expects to fail and leaves every later field
// bad. The messages therefore fix this order: case exists, case not archived, event type, title,
// time format, future limit, source.
TEST(EventCreate, ChecksRunInOrderAndWriteNothing) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string archived = add_case(workspace, "归档案件", "archived");
  const std::string future = seconds_from_now(3600);
  struct Case {
    json input;
    json error;
  };
  const json valid = event_input(case_id);
  // Wrong type (case differs), blank title, unparsable time and wrong source all at once.
  const json bad_everything =
      with(with(with(with(valid, "eventType", "Phone"), "title", " "), "occurredAt", "昨天"), "source", "Manual");
  // "phone " and " imported" are refused as sent: type and source are matched exactly, without
  // trimming, unlike the title.
  const Case cases[] = {
      {with(bad_everything, "caseId", "nope"), {{"code", "not_found"}, {"message", "案件不存在：nope"}}},
      {with(bad_everything, "caseId", archived),
       {{"code", "conflict"}, {"message", "案卷已归档，不能新增记录；请先恢复案卷"}}},
      {bad_everything, {{"code", "validation"}, {"message", "事项类型不在允许范围内：Phone"}}},
      {with(valid, "eventType", "phone "), {{"code", "validation"}, {"message", "事项类型不在允许范围内：phone "}}},
      {with(bad_everything, "eventType", "hearing"), {{"code", "validation"}, {"message", "一句话记录不能为空"}}},
      {with(with(bad_everything, "eventType", "hearing"), "title", "开庭"),
       {{"code", "validation"}, {"message", "时间格式不正确：昨天"}}},
      {with(with(with(bad_everything, "eventType", "hearing"), "title", "开庭"), "occurredAt", future),
       {{"code", "validation"}, {"message", "实际发生时间不能晚于当前时间"}}},
      {with(valid, "source", "Manual"), {{"code", "validation"}, {"message", "事件来源不在允许范围内：Manual"}}},
      {with(valid, "source", " imported"), {{"code", "validation"}, {"message", "事件来源不在允许范围内： imported"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(workspace.error("event_create", {{"input", c.input}}), c.error) << c.input.dump();
  // No call in the loop wrote anything, even those that failed late.
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM case_events"), 0);
}

// An absent, null or empty source all fall back to manual; any allowed value is kept.
TEST(EventCreate, SourceDefaultsToManual) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  struct Case {
    json input;
    std::string source;
  };
  const Case cases[] = {
      {event_input(case_id), "manual"},
      {with(event_input(case_id), "source", nullptr), "manual"},
      {with(event_input(case_id), "source", ""), "manual"},
      {with(event_input(case_id), "source", "imported"), "imported"},
      {with(event_input(case_id), "source", "ai_confirmed"), "ai_confirmed"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(workspace.ok("event_create", {{"input", c.input}})["source"], c.source) << c.input.dump();
}

// The flag is measured against the row's creation time, not the time of the update. The cases run
// in sequence on the same rows, each update overwriting the last.
TEST(EventUpdate, BackfilledIsMeasuredAgainstTheFirstRecording) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  // Recorded 02:15Z, which is exactly 900 s after 02:00Z.
  insert_event_row(workspace, "e1", case_id, "phone", "2024-03-05T02:00:00.000Z", "2024-03-05T02:15:00.000Z");
  // Recorded 16:03Z, which is 00:03 on 6 March at +08:00.
  insert_event_row(workspace, "e2", case_id, "phone", "2024-03-05T16:00:00.000Z", "2024-03-05T16:03:00.000Z");
  struct Case {
    std::string event_id;
    std::string occurred_at;
    bool backfilled;
  };
  // 10:05 at +08:00 is 02:05Z, ten minutes before the recording. 00:00 on 6 March at +08:00 is
  // 16:00Z, three minutes before the recording and on the same local day.
  const Case cases[] = {
      {"e1", "2024-03-05T02:00:00.000Z", false},  // exactly 900 s before the recording
      {"e1", "2024-03-05T01:59:59.999Z", true},
      {"e1", "2024-02-01T00:00:00.000Z", true},    // long before, whenever the update happens
      {"e1", "2024-03-05T10:05:00+08:00", false},  // back within 15 minutes, same local day
      {"e2", "2024-03-05T23:58:00+08:00", true},   // recorded at 00:03 on the next local day
      {"e2", "2024-03-06T00:00:00+08:00", false},
  };
  for (const auto& c : cases) {
    const json event =
        workspace.ok("event_update", {{"eventId", c.event_id}, {"input", event_input(case_id, c.occurred_at)}});
    EXPECT_EQ(event["backfilled"], c.backfilled) << c.event_id << " " << c.occurred_at;
    // Reads the stored column as well, so both the reply and the row must carry the recomputed
    // flag.
    EXPECT_EQ(workspace.count("SELECT backfilled FROM case_events WHERE id = '" + c.event_id + "'"),
              c.backfilled ? 1 : 0);
  }
}

TEST(EventUpdate, ReplacesTheEditableFieldsOnly) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const json created = workspace.ok("event_create", {{"input", with(event_input(case_id), "source", "imported")}});
  // Moves updated_at far back, so the later inequality proves the update rewrote it even if both
  // calls fall in the same millisecond.
  run_sql(workspace, "UPDATE case_events SET updated_at = '2020-01-01T00:00:00.000Z'");
  // Summary and participants are left out, so they become empty rather than keeping old values.
  // The invalid source is not refused: the source cannot be edited, so the created value
  // "imported" stays.
  const json updated = workspace.ok("event_update", {{"eventId", created["id"]},
                                                     {"input",
                                                      {{"caseId", case_id},
                                                       {"eventType", "wechat"},
                                                       {"title", " 微信沟通 "},
                                                       {"occurredAt", "2024-03-06T08:00:00Z"},
                                                       {"source", "not a source"}}}});
  EXPECT_EQ(updated["eventType"], "wechat");
  EXPECT_EQ(updated["title"], "微信沟通");
  EXPECT_EQ(updated["summary"], "");
  EXPECT_EQ(updated["participants"], "");
  EXPECT_EQ(updated["occurredAt"], "2024-03-06T08:00:00.000Z");
  EXPECT_EQ(updated["source"], "imported");
  EXPECT_EQ(updated["status"], "confirmed");
  EXPECT_EQ(updated["caseId"], case_id);
  EXPECT_EQ(updated["createdAt"], created["createdAt"]);
  EXPECT_NE(updated["updatedAt"], "2020-01-01T00:00:00.000Z");
}

TEST(EventUpdate, ChecksRunInOrderAndChangeNothing) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string other = add_case(workspace, "另一案件");
  // Created active so that an event can be added to it; it is archived only after its event
  // exists.
  const std::string archived = add_case(workspace, "归档案件");
  const std::string event_id = workspace.ok("event_create", {{"input", event_input(case_id)}})["id"];
  const std::string archived_event = workspace.ok("event_create", {{"input", event_input(archived)}})["id"];
  workspace.ok("case_archive", {{"caseId", archived}});
  // "call" is not an allowed type and the title is empty, so any case that passes the case checks
  // fails on the type first.
  const json bad_fields = with(with(event_input(case_id), "eventType", "call"), "title", "");
  struct Case {
    std::string event_id;
    json input;
    json error;
  };
  // The event must exist first. Then the case id must equal the event's own case exactly: an
  // unknown id or a trailing space gives the move error, not not_found. After that come the
  // archived conflict, type, title, time format (month 13 is refused) and the future limit.
  const Case cases[] = {
      {"nope", bad_fields, {{"code", "not_found"}, {"message", "办案事件不存在：nope"}}},
      {event_id,
       with(bad_fields, "caseId", other),
       {{"code", "validation"}, {"message", "不能把办案事件移动到其他案卷"}}},
      {event_id,
       with(bad_fields, "caseId", "nope"),
       {{"code", "validation"}, {"message", "不能把办案事件移动到其他案卷"}}},
      {event_id,
       with(bad_fields, "caseId", case_id + " "),
       {{"code", "validation"}, {"message", "不能把办案事件移动到其他案卷"}}},
      {archived_event,
       with(bad_fields, "caseId", archived),
       {{"code", "conflict"}, {"message", "案卷已归档，不能新增记录；请先恢复案卷"}}},
      {event_id, bad_fields, {{"code", "validation"}, {"message", "事项类型不在允许范围内：call"}}},
      {event_id, with(bad_fields, "eventType", "other"), {{"code", "validation"}, {"message", "一句话记录不能为空"}}},
      {event_id,
       with(event_input(case_id), "occurredAt", "2024-13-01T00:00:00Z"),
       {{"code", "validation"}, {"message", "时间格式不正确：2024-13-01T00:00:00Z"}}},
      {event_id,
       event_input(case_id, seconds_from_now(301)),
       {{"code", "validation"}, {"message", "实际发生时间不能晚于当前时间"}}},
  };
  // Counts events still holding their original title with updated_at equal to created_at. The same
  // count after the loop shows that no failing update wrote anything.
  const std::int64_t unchanged_before =
      workspace.count("SELECT COUNT(*) FROM case_events WHERE title = '与委托人电话沟通' AND updated_at = created_at");
  for (const auto& c : cases)
    EXPECT_EQ(workspace.error("event_update", {{"eventId", c.event_id}, {"input", c.input}}), c.error)
        << c.event_id << " " << c.input.dump();
  EXPECT_EQ(workspace.count(
                "SELECT COUNT(*) FROM case_events WHERE title = '与委托人电话沟通' AND updated_at = created_at"),
            unchanged_before);
  // Both created events are covered, so the unchanged check really watches the rows the cases
  // aimed at.
  EXPECT_EQ(unchanged_before, 2);
  // An update at 300 s ahead succeeds, so updates use the same inclusive limit as creation.
  workspace.ok("event_update", {{"eventId", event_id}, {"input", event_input(case_id, seconds_from_now(300))}});
}

// Five events over two cases, written directly so that times and texts are known.
class EventListTest : public ::testing::Test {
 protected:
  // a2 and a3 occur at the same instant but a3 was recorded later. a1's title holds "50%", a2's
  // summary holds "a_b", a3's participants hold 李四, b1's title holds "phone" though its type is
  // wechat, and b2 is the oldest.
  void SetUp() override {
    case_a_ = add_case(workspace_, "A");
    case_b_ = add_case(workspace_, "B");
    insert_event_row(workspace_, "a1", case_a_, "phone", "2024-03-01T02:00:00.000Z", "2024-03-01T02:05:00.000Z",
                     "电话 50%", "", "张三");
    insert_event_row(workspace_, "a2", case_a_, "meeting", "2024-03-02T02:00:00.000Z", "2024-03-02T02:05:00.000Z",
                     "会见", "讨论 a_b 方案", "");
    insert_event_row(workspace_, "a3", case_a_, "phone", "2024-03-02T02:00:00.000Z", "2024-03-02T03:00:00.000Z", "回电",
                     "", "李四");
    insert_event_row(workspace_, "b1", case_b_, "wechat", "2024-03-03T02:00:00.000Z", "2024-03-03T02:05:00.000Z",
                     "微信 phone", "", "");
    insert_event_row(workspace_, "b2", case_b_, "hearing", "2024-02-01T02:00:00.000Z", "2024-02-01T02:05:00.000Z",
                     "开庭", "", "");
  }
  // Returns the listed ids in reply order.
  std::vector<std::string> listed(const json& filter) const {
    return ids_of(workspace_.ok("event_list", {{"filter", filter}}));
  }

  TestWorkspace workspace_;
  std::string case_a_;
  std::string case_b_;
};

TEST_F(EventListTest, CaseFilterAndOrder) {
  // Events with the same occurrence, a3 and a2, are ordered by later recording first.
  const std::vector<std::string> all = {"b1", "a3", "a2", "a1", "b2"};  // latest occurrence, then latest recorded
  EXPECT_EQ(listed(json::object()), all);
  // An empty or null case id and a filter that is an array, not an object, all list every event.
  // An unknown case gives an empty list, not an error.
  EXPECT_EQ(listed({{"caseId", ""}}), all);
  EXPECT_EQ(listed({{"caseId", nullptr}}), all);
  EXPECT_EQ(listed(json::array()), all);
  EXPECT_EQ(listed({{"caseId", case_a_}}), (std::vector<std::string>{"a3", "a2", "a1"}));
  EXPECT_EQ(listed({{"caseId", "nope"}}), std::vector<std::string>{});
}

TEST_F(EventListTest, EventTypes) {
  struct Case {
    json types;
    std::vector<std::string> expected;
  };
  // Matching is exact and sensitive to case and spaces. Empty entries are dropped, so a list with
  // only "" does not filter at all. Duplicates change nothing. Unknown types add nothing beside
  // known ones but match nothing alone, and "[]" is taken as a literal type.
  const Case cases[] = {
      {json::array(), {"b1", "a3", "a2", "a1", "b2"}},
      {{""}, {"b1", "a3", "a2", "a1", "b2"}},
      {{"phone"}, {"a3", "a1"}},
      {{"phone", "", "phone"}, {"a3", "a1"}},
      {{"phone", "meeting"}, {"a3", "a2", "a1"}},
      {{"phone", "fax"}, {"a3", "a1"}},
      {{"fax"}, {}},
      {{"Phone"}, {}},
      {{" phone"}, {}},
      {{"[]"}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(listed({{"eventTypes", c.types}, {"caseId", ""}}), c.expected) << c.types.dump();
}

TEST_F(EventListTest, PeriodBoundsAreInclusive) {
  struct Case {
    json filter;
    std::vector<std::string> expected;
  };
  // Both bounds are inclusive: from equal to to gives the two events at that instant, and 1 ms
  // later drops them. An empty or null bound is ignored, and bounds combine with the case filter.
  const Case cases[] = {
      {{{"from", "2024-03-02T02:00:00.000Z"}}, {"b1", "a3", "a2"}},
      {{{"to", "2024-03-02T02:00:00.000Z"}}, {"a3", "a2", "a1", "b2"}},
      {{{"from", "2024-03-02T02:00:00.000Z"}, {"to", "2024-03-02T02:00:00.000Z"}}, {"a3", "a2"}},
      {{{"from", "2024-03-02T02:00:00.001Z"}, {"to", "2024-03-03T02:00:00.000Z"}}, {"b1"}},
      {{{"from", ""}, {"to", nullptr}}, {"b1", "a3", "a2", "a1", "b2"}},
      {{{"from", "2024-03-01T00:00:00.000Z"}, {"caseId", case_b_}}, {"b1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(listed(c.filter), c.expected) << c.filter.dump();
}

TEST_F(EventListTest, QueryIsAnUnescapedPattern) {
  struct Case {
    std::string query;
    std::vector<std::string> expected;
  };
  // The trimmed query is used as a LIKE pattern without escaping, so "%" and "_" match every
  // event. Title, summary and participants are searched, but not the type. A blank query lists
  // everything.
  const Case cases[] = {
      {"电话", {"a1"}},
      {"a_b", {"a2"}},
      {"李四", {"a3"}},   // participants are searched
      {"phone", {"b1"}},  // the type is not; the title is
      {"%", {"b1", "a3", "a2", "a1", "b2"}},
      {"50%", {"a1"}},
      {"_", {"b1", "a3", "a2", "a1", "b2"}},
      {"\u3000 会见 ", {"a2"}},
      {"  ", {"b1", "a3", "a2", "a1", "b2"}},
      {"无此内容", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(listed({{"query", c.query}}), c.expected) << c.query;
  // The query and type filters apply together: "%" matches all, and the type then leaves only the
  // hearing.
  EXPECT_EQ(listed({{"query", "%"}, {"eventTypes", {"hearing"}}}), std::vector<std::string>{"b2"});
}

TEST_F(EventListTest, MaterialsOldestArchivedFirstWithTheirStatus) {
  // m1 to m3 are linked to event a1 and archived at 05:00, 03:00 and 04:00. m4 belongs to the case
  // but to no event, so it shows under no event.
  run_sql(workspace_,
          "INSERT INTO materials (id, case_id, event_id, original_name, stored_path, size_bytes, sha256, "
          "status, archived_at) VALUES "
          "('m1', '" +
              case_a_ +
              "', 'a1', '起诉状.pdf', 'p1', 1, 'h', 'archived', '2024-03-01T05:00:00.000Z'),"
              "('m2', '" +
              case_a_ +
              "', 'a1', '证据.docx', 'p2', 1, 'h', 'missing', '2024-03-01T03:00:00.000Z'),"
              "('m3', '" +
              case_a_ +
              "', 'a1', '照片.jpg', 'p3', 1, 'h', 'archived', '2024-03-01T04:00:00.000Z'),"
              "('m4', '" +
              case_a_ + "', NULL, '其他.pdf', 'p4', 1, 'h', 'archived', '2024-03-01T04:00:00.000Z')");
  // Oldest archived first, 03:00, 04:00, 05:00, and a missing material is still listed with its
  // status.
  const json expected = json::parse(R"([{"id":"m2","originalName":"证据.docx","status":"missing"},
                                        {"id":"m3","originalName":"照片.jpg","status":"archived"},
                                        {"id":"m1","originalName":"起诉状.pdf","status":"archived"}])");
  const json list = workspace_.ok("event_list", {{"filter", {{"caseId", case_a_}}}});
  ASSERT_EQ(list.size(), 3u);
  // The case's list order is a3, a2, a1, so a1 is the last item.
  EXPECT_EQ(list[2]["materials"], expected);
  EXPECT_EQ(list[0]["materials"], json::array());
  EXPECT_EQ(list[1]["materials"], json::array());
  const auto updated = workspace_.call("event_update", {{"eventId", "a1"}, {"input", event_input(case_a_)}});
  ASSERT_TRUE(updated.ok());
  // The update reply carries the same materials as the list.
  EXPECT_EQ(updated.json()["materials"], expected);
  // Parsing into ordered_json keeps the reply's key order before dumping one material, which plain
  // json would sort.
  EXPECT_EQ(key_order(nlohmann::ordered_json::parse(updated.answer.text)["materials"][0].dump()),
            (std::vector<std::string>{"id", "originalName", "status"}));
}

}  // namespace
}  // namespace qinghe
