// Cases through their commands: the searchable list with its figures, the
// normalised master data, create in one transaction, update, archive, restore.

#include <gtest/gtest.h>

#include "ledger/case_list.h"
#include "ledger/ledger_test_support.h"
#include "support/command_harness.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::ids_of;
using testing::key_order;
using testing::run_sql;
using testing::TestWorkspace;

// Returns the new case's id, or an empty string when the reply has no id.
std::string create(const TestWorkspace& workspace, const json& input) {
  return workspace.ok("case_create", {{"input", input}}).value("id", "");
}

// The ids keep the order of the list reply, so callers can check ordering.
std::vector<std::string> listed(const TestWorkspace& workspace, const json& filter) {
  return ids_of(workspace.ok("case_list", {{"filter", filter}}));
}

// Pastes the values straight into the SQL text; the callers pass only fixed timestamps and ids
// returned by case_create. It gives cases distinct times for ordering, and a stale time that
// commands must then replace.
void set_updated_at(const TestWorkspace& workspace, const std::string& case_id, std::string_view at) {
  run_sql(workspace, "UPDATE cases SET updated_at = '" + std::string(at) + "' WHERE id = '" + case_id + "'");
}

// The case record's keys in reply order. The detail and list replies add their own keys after
// these, through with().
const std::vector<std::string> kCaseKeys = {"id",      "title",          "caseNumber",  "cause",
                                            "stage",   "representation", "clientName",  "opponentName",
                                            "court",   "lawyer",         "amountCents", "commissionedOn",
                                            "summary", "status",         "createdAt",   "updatedAt"};

std::vector<std::string> with(std::vector<std::string> keys, std::initializer_list<std::string> more) {
  keys.insert(keys.end(), more);
  return keys;
}

TEST(CaseSearch, EscapesLikeWildcardsInTheQuery) {
  EXPECT_EQ(case_search_pattern("50%"), "%50\\%%");
  EXPECT_EQ(case_search_pattern("a_b"), "%a\\_b%");
  EXPECT_EQ(case_search_pattern("a\\%b"), "%a\\\\\\%b%");  // the backslash is doubled first, not the added escapes
  EXPECT_EQ(case_search_pattern(""), "%%");
}

// Each near miss (500 beside 50%, axb beside a_b) would also match if % or _ worked as a wildcard.
TEST(CaseSearch, MatchesLiterallyInFiveColumns) {
  TestWorkspace workspace;
  const std::string percent = create(workspace, {{"title", "赔偿 50% 违约金"}});
  create(workspace, {{"title", "赔偿 500 元"}});
  const std::string underscore = create(workspace, {{"title", "A"}, {"caseNumber", "a_b"}});
  create(workspace, {{"title", "B"}, {"caseNumber", "axb"}});
  const std::string backslash = create(workspace, {{"title", "C"}, {"clientName", "甲\\乙"}});
  const std::string opponent = create(workspace, {{"title", "D"}, {"opponentName", "远航贸易公司"}});
  const std::string cause = create(workspace, {{"title", "E"}, {"cause", "民间借贷纠纷"}});
  create(workspace, {{"title", "F"},
                     {"stage", "借贷"},
                     {"court", "借贷"},
                     {"lawyer", "借贷"},
                     {"representation", "借贷"},
                     {"summary", "借贷"}});
  const std::string latin = create(workspace, {{"title", "Hello World"}});
  const std::vector<std::string> all = listed(workspace, json::object());
  ASSERT_EQ(all.size(), 9u);

  struct Case {
    std::string query;
    std::vector<std::string> expected;
  };
  // These cases show which columns are searched: title, caseNumber, clientName, opponentName and
  // cause. The query is trimmed of ASCII and ideographic (U+3000) space before matching, and a
  // query that is blank after trimming lists every case.
  const Case cases[] = {
      {"50%", {percent}},           {"a_b", {underscore}}, {"甲\\乙", {backslash}},
      {"\\", {backslash}},          {"%", {percent}},      {"_", {underscore}},
      {"贸易", {opponent}},         {"借贷", {cause}},  // stage, court, lawyer, representation and summary are not searched
      {"hello", {latin}},                               // ASCII letters match without regard to case
      {"\u3000 50% \t", {percent}}, {" \u3000\t", all},  // white space only switches the search off
  };
  // Both sides are sorted because this test checks membership only. The list order is checked in
  // ArchivedCasesOnlyOnRequestNewestChangeFirst.
  for (const auto& c : cases) {
    std::vector<std::string> got = listed(workspace, {{"query", c.query}});
    std::vector<std::string> want = c.expected;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.query;
  }
}

// The stage is trimmed and then matched whole, so a prefix shared by two stages matches neither. A
// case created without a stage is found under the default stage text seen in NormalisesTheInput. A
// blank stage turns the filter off, so all four cases are listed.
TEST(CaseList, StageFilterIsAnExactMatchOfTheTrimmedText) {
  TestWorkspace workspace;
  const std::string first = create(workspace, {{"title", "A"}, {"stage", "一审"}});
  create(workspace, {{"title", "B"}, {"stage", "一审上诉"}});
  create(workspace, {{"title", "C"}, {"stage", "二审"}});
  const std::string consult = create(workspace, {{"title", "D"}});
  struct Case {
    std::string stage;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"一审", {first}},
      {"  一审\u3000", {first}},
      {"一", {}},
      {"咨询", {consult}},
  };
  for (const auto& c : cases) EXPECT_EQ(listed(workspace, {{"stage", c.stage}}), c.expected) << c.stage;
  EXPECT_EQ(listed(workspace, {{"stage", "  "}}).size(), 4u);
}

// The archived case b is hidden by default and with false, and appears only with true. The order
// is newest updatedAt first: b (March), c (February), a (January). A filter that is an array is
// treated like an empty one.
TEST(CaseList, ArchivedCasesOnlyOnRequestNewestChangeFirst) {
  TestWorkspace workspace;
  const std::string a = create(workspace, {{"title", "A"}});
  const std::string b = create(workspace, {{"title", "B"}});
  const std::string c = create(workspace, {{"title", "C"}});
  workspace.ok("case_archive", {{"caseId", b}});
  set_updated_at(workspace, a, "2024-01-01T00:00:00.000Z");
  set_updated_at(workspace, b, "2024-03-01T00:00:00.000Z");
  set_updated_at(workspace, c, "2024-02-01T00:00:00.000Z");
  EXPECT_EQ(listed(workspace, json::object()), (std::vector<std::string>{c, a}));
  EXPECT_EQ(listed(workspace, {{"includeArchived", false}}), (std::vector<std::string>{c, a}));
  EXPECT_EQ(listed(workspace, {{"includeArchived", true}}), (std::vector<std::string>{b, c, a}));
  EXPECT_EQ(listed(workspace, json::array()), (std::vector<std::string>{c, a}));
}

// For the full case: partyCount 2 is the client party made at create plus the court party.
// eventCount 2 includes the draft and the backfilled event. materialCount counts only 'archived',
// unlike workspace_info, which also counts 'missing'. Only 'open' tasks are counted. nextDueAt is
// the earliest open task: t2 (May 1) before t1 (May 2), because the earlier t3 to t5 are not open.
// The other case has only a candidate task, so it shows 0 and null.
TEST(CaseFigures, CountOnlyWhatEachFigureMeans) {
  TestWorkspace workspace;
  const std::string case_id = create(workspace, {{"title", "A"}, {"clientName", "甲"}});
  const std::string empty_id = create(workspace, {{"title", "B"}});
  run_sql(workspace, R"SQL(
    INSERT INTO case_parties (id, case_id, name, role, created_at, updated_at)
      VALUES ('p2', ')SQL" +
                         case_id + R"SQL(', '法院', 'court', 't', 't');
    INSERT INTO case_events (id, case_id, event_type, title, occurred_at, created_at, updated_at, status, source, backfilled)
      VALUES ('e1', ')SQL" +
                         case_id + R"SQL(', 'phone', 'x', 't', 't', 't', 'confirmed', 'manual', 0),
             ('e2', ')SQL" +
                         case_id + R"SQL(', 'material', 'y', 't', 't', 't', 'draft', 'material_archive', 1);
    INSERT INTO materials (id, case_id, original_name, stored_path, size_bytes, sha256, status, archived_at)
      VALUES ('m1', ')SQL" +
                         case_id + R"SQL(', 'a', 'p1', 1, 'h', 'archived', 't'),
             ('m2', ')SQL" +
                         case_id + R"SQL(', 'b', 'p2', 1, 'h', 'missing', 't');
    INSERT INTO task_deadlines (id, case_id, kind, title, due_at, status, created_at, updated_at)
      VALUES ('t1', ')SQL" +
                         case_id + R"SQL(', 'todo', 'x', '2025-05-02T00:00:00.000Z', 'open', 't', 't'),
             ('t2', ')SQL" +
                         case_id + R"SQL(', 'deadline', 'x', '2025-05-01T00:00:00.000Z', 'open', 't', 't'),
             ('t3', ')SQL" +
                         case_id + R"SQL(', 'todo', 'x', '2025-01-01T00:00:00.000Z', 'candidate', 't', 't'),
             ('t4', ')SQL" +
                         case_id + R"SQL(', 'todo', 'x', '2025-01-02T00:00:00.000Z', 'done', 't', 't'),
             ('t5', ')SQL" +
                         case_id + R"SQL(', 'todo', 'x', '2025-01-03T00:00:00.000Z', 'cancelled', 't', 't'),
             ('t6', ')SQL" +
                         empty_id + R"SQL(', 'todo', 'x', '2025-01-04T00:00:00.000Z', 'candidate', 't', 't');
  )SQL");
  const json list = workspace.ok("case_list", {{"filter", json::object()}});
  ASSERT_EQ(list.size(), 2u);
  for (const json& summary : list) {
    const bool full = summary["id"] == case_id;
    EXPECT_EQ(summary["partyCount"], full ? 2 : 0);
    EXPECT_EQ(summary["eventCount"], full ? 2 : 0);
    EXPECT_EQ(summary["materialCount"], full ? 1 : 0);
    EXPECT_EQ(summary["openTaskCount"], full ? 2 : 0);
    EXPECT_EQ(summary["nextDueAt"], full ? json("2025-05-01T00:00:00.000Z") : json(nullptr));
  }
  // case_get gives the same figures as the list, with the parties listed in full instead of
  // counted.
  const json detail = workspace.ok("case_get", {{"caseId", case_id}});
  EXPECT_EQ(detail["parties"].size(), 2u);
  EXPECT_EQ(detail["eventCount"], 2);
  EXPECT_EQ(detail["materialCount"], 1);
  EXPECT_EQ(detail["openTaskCount"], 2);
  EXPECT_EQ(detail["nextDueAt"], "2025-05-01T00:00:00.000Z");
  EXPECT_EQ(workspace.ok("case_get", {{"caseId", empty_id}})["nextDueAt"], nullptr);
}

// key_order reads the raw text, because a parsed json would sort its keys. The detail reply ends
// with a parties array, while a list summary has partyCount in its place.
TEST(CaseRecords, RepliesCarryEveryKeyInOrder) {
  TestWorkspace workspace;
  const auto created = workspace.call("case_create", {{"input", {{"title", "A"}}}});
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(key_order(created.answer.text),
            with(kCaseKeys, {"parties", "eventCount", "materialCount", "openTaskCount", "nextDueAt"}));
  const auto list = workspace.call("case_list", {{"filter", json::object()}});
  // ordered_json keeps the reply's key order when the first element is dumped again.
  EXPECT_EQ(key_order(nlohmann::ordered_json::parse(list.answer.text)[0].dump()),
            with(kCaseKeys, {"partyCount", "eventCount", "materialCount", "openTaskCount", "nextDueAt"}));
  EXPECT_EQ(workspace.ok("case_list", {{"filter", {{"query", "nothing"}}}}), json::array());
}

// ASCII space, full-width space and newlines are trimmed from the ends, while inner spaces are
// kept. A blank stage becomes the default stage, and an amount of 0 is accepted. Both timestamps
// are equal at create, and with no names given there are no parties.
TEST(CaseCreate, NormalisesTheInput) {
  TestWorkspace workspace;
  const json detail = workspace.ok("case_create", {{"input",
                                                    {{"title", "\u3000 张三诉李四 \n"},
                                                     {"caseNumber", " （2024）京0105民初1号 "},
                                                     {"stage", " \t"},
                                                     {"summary", " 摘要  内容 "},
                                                     {"amountCents", 0},
                                                     {"commissionedOn", " 2024-3-5 "}}}});
  EXPECT_EQ(detail["title"], "张三诉李四");
  EXPECT_EQ(detail["caseNumber"], "（2024）京0105民初1号");
  EXPECT_EQ(detail["stage"], "咨询");
  EXPECT_EQ(detail["summary"], "摘要  内容");
  EXPECT_EQ(detail["amountCents"], 0);
  EXPECT_EQ(detail["commissionedOn"], "2024-3-5");  // stored as typed, trimmed
  EXPECT_EQ(detail["status"], "active");
  EXPECT_EQ(detail["createdAt"], detail["updatedAt"]);
  EXPECT_EQ(detail["parties"], json::array());
  // A null amount stays null, and a commissionedOn that was not given becomes an empty string.
  const json plain = workspace.ok("case_create", {{"input", {{"title", "B"}, {"amountCents", nullptr}}}});
  EXPECT_EQ(plain["amountCents"], nullptr);
  EXPECT_EQ(plain["commissionedOn"], "");
}

// The date must be exactly YYYY-MM-DD, a real calendar date, with no time part. Checks run in the
// order title, amount, date, and the first failure is the one reported. The count at the end shows
// that no refused input wrote a row.
TEST(CaseCreate, RefusesBadInputAndWritesNothing) {
  TestWorkspace workspace;
  struct Case {
    json input;
    std::string message;
  };
  const Case cases[] = {
      {{{"title", " \u3000 "}}, "案件名称不能为空"},
      {{{"title", "A"}, {"amountCents", -1}}, "标的额不能为负数"},
      {{{"title", "A"}, {"commissionedOn", "2024/03/05"}}, "委托日期格式应为 YYYY-MM-DD"},
      {{{"title", "A"}, {"commissionedOn", "2024-02-30"}}, "委托日期格式应为 YYYY-MM-DD"},
      {{{"title", "A"}, {"commissionedOn", "2024-03-05T00:00"}}, "委托日期格式应为 YYYY-MM-DD"},
      // The first failure in the order title, amount, date.
      {{{"title", ""}, {"amountCents", -5}, {"commissionedOn", "x"}}, "案件名称不能为空"},
      {{{"title", "A"}, {"amountCents", -5}, {"commissionedOn", "x"}}, "标的额不能为负数"},
  };
  for (const auto& c : cases) {
    const json error = workspace.error("case_create", {{"input", c.input}});
    EXPECT_EQ(error, json({{"code", "validation"}, {"message", c.message}})) << c.input.dump();
  }
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM cases"), 0);
}

// Each non-blank name makes one party, trimmed, with the client before the opponent. Each party
// shares the case's timestamp and has empty phone, organization and note. A blank client name
// makes no client party.
TEST(CaseCreate, MakesClientAndOpponentPartiesWithTheCase) {
  TestWorkspace workspace;
  const json both =
      workspace.ok("case_create", {{"input", {{"title", "A"}, {"clientName", " 张三 "}, {"opponentName", "李四"}}}});
  ASSERT_EQ(both["parties"].size(), 2u);
  const json& client = both["parties"][0];
  const json& opponent = both["parties"][1];
  EXPECT_EQ(client["name"], "张三");
  EXPECT_EQ(client["role"], "client");
  EXPECT_EQ(opponent["name"], "李四");
  EXPECT_EQ(opponent["role"], "opponent");
  for (const json& party : both["parties"]) {
    EXPECT_EQ(party["caseId"], both["id"]);
    EXPECT_EQ(party["createdAt"], both["createdAt"]);
    EXPECT_EQ(party["updatedAt"], both["createdAt"]);
    EXPECT_EQ(party["phone"], "");
    EXPECT_EQ(party["organization"], "");
    EXPECT_EQ(party["note"], "");
  }
  const json opponent_only =
      workspace.ok("case_create", {{"input", {{"title", "B"}, {"clientName", " \u3000"}, {"opponentName", "王五"}}}});
  ASSERT_EQ(opponent_only["parties"].size(), 1u);
  EXPECT_EQ(opponent_only["parties"][0]["role"], "opponent");
}

// The trigger aborts only the opponent insert, which comes after the case and the client party
// have been inserted. Neither table keeps a row afterwards, so all three inserts were rolled back
// together. SQLite's message is passed on after the db prefix.
TEST(CaseCreate, AFailedPartyInsertLeavesNoCaseBehind) {
  TestWorkspace workspace;
  run_sql(workspace,
          "CREATE TRIGGER refuse_opponents BEFORE INSERT ON case_parties WHEN NEW.role = 'opponent' "
          "BEGIN SELECT RAISE(ABORT, 'opponent refused'); END");
  const json error =
      workspace.error("case_create", {{"input", {{"title", "A"}, {"clientName", "甲"}, {"opponentName", "乙"}}}});
  EXPECT_EQ(error["code"], "db");
  EXPECT_EQ(error["message"], "数据库操作失败：opponent refused");
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM cases"), 0);
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM case_parties"), 0);
  // The connection is left usable: the next create goes through.
  workspace.ok("case_create", {{"input", {{"title", "B"}, {"clientName", "甲"}}}});
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM cases"), 1);
}

// The case is archived and its updatedAt set to an old time first. Update replaces every field, so
// a missing stage goes back to the default and a missing amount to null. It keeps status and
// createdAt, refreshes updatedAt, and leaves the parties as they were.
TEST(CaseUpdate, ReplacesMasterDataOnly) {
  TestWorkspace workspace;
  const json created =
      workspace.ok("case_create", {{"input", {{"title", "A"}, {"clientName", "张三"}, {"amountCents", 100}}}});
  const std::string id = created["id"];
  workspace.ok("case_archive", {{"caseId", id}});
  set_updated_at(workspace, id, "2020-01-01T00:00:00.000Z");
  const json updated =
      workspace.ok("case_update",
                   {{"caseId", id},
                    {"input", {{"title", " 新名称 "}, {"clientName", "张三丰"}, {"court", "朝阳法院"}}}});
  EXPECT_EQ(updated["title"], "新名称");
  EXPECT_EQ(updated["clientName"], "张三丰");
  EXPECT_EQ(updated["court"], "朝阳法院");
  EXPECT_EQ(updated["stage"], "咨询");
  EXPECT_EQ(updated["amountCents"], nullptr);  // every field is replaced
  EXPECT_EQ(updated["status"], "archived");
  EXPECT_EQ(updated["createdAt"], created["createdAt"]);
  EXPECT_NE(updated["updatedAt"], "2020-01-01T00:00:00.000Z");
  ASSERT_EQ(updated["parties"].size(), 1u);
  EXPECT_EQ(updated["parties"][0]["name"], "张三");  // parties are independent of clientName
}

// The case is looked up before the input is checked. So an unknown id gives not_found even when
// the title is blank or the amount negative, and an empty id appears empty in the message. Only an
// existing case gets validation errors, and the final case_get shows that no failed update changed
// it.
TEST(CaseUpdate, MissingCaseIsReportedBeforeTheInput) {
  TestWorkspace workspace;
  const std::string id = create(workspace, {{"title", "A"}});
  struct Case {
    std::string case_id;
    json input;
    json error;
  };
  const Case cases[] = {
      {"nope", {{"title", ""}}, {{"code", "not_found"}, {"message", "案件不存在：nope"}}},
      {"", {{"title", "A"}, {"amountCents", -1}}, {{"code", "not_found"}, {"message", "案件不存在："}}},
      {id, {{"title", " "}}, {{"code", "validation"}, {"message", "案件名称不能为空"}}},
      {id,
       {{"title", "B"}, {"commissionedOn", "05-03-2024"}},
       {{"code", "validation"}, {"message", "委托日期格式应为 YYYY-MM-DD"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(workspace.error("case_update", {{"caseId", c.case_id}, {"input", c.input}}), c.error) << c.case_id;
  EXPECT_EQ(workspace.ok("case_get", {{"caseId", id}})["title"], "A");
}

// Archiving an archived case and restoring an active one both succeed, and each call refreshes
// updatedAt. Ids are not trimmed: an id with a trailing space is not found by any of the three
// commands, and the message quotes it as given.
TEST(CaseStatus, ArchiveAndRestoreFromEitherState) {
  TestWorkspace workspace;
  const std::string id = create(workspace, {{"title", "A"}});
  struct Step {
    std::string command;
    std::string status;
  };
  const Step steps[] = {{"case_archive", "archived"},
                        {"case_archive", "archived"},
                        {"case_restore", "active"},
                        {"case_restore", "active"}};
  for (const auto& step : steps) {
    set_updated_at(workspace, id, "2020-01-01T00:00:00.000Z");
    const json detail = workspace.ok(step.command, {{"caseId", id}});
    EXPECT_EQ(detail["status"], step.status) << step.command;
    EXPECT_NE(detail["updatedAt"], "2020-01-01T00:00:00.000Z") << step.command;
    EXPECT_EQ(workspace.ok("case_get", {{"caseId", id}})["status"], step.status);
  }
  for (const std::string command : {"case_archive", "case_restore", "case_get"}) {
    EXPECT_EQ(workspace.error(command, {{"caseId", id + " "}}),
              json({{"code", "not_found"}, {"message", "案件不存在：" + id + " "}}))
        << command;
  }
}

}  // namespace
}  // namespace qinghe
