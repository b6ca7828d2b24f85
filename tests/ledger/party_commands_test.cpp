// Parties through party_save and party_delete, and their order in a case detail.

#include <gtest/gtest.h>

#include "ledger/ledger_test_support.h"
#include "support/command_harness.h"
#include "support/fixtures.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::add_case;
using testing::ids_of;
using testing::key_order;
using testing::run_sql;
using testing::TestWorkspace;
using testing::with;

// The three fields every save needs and no id, so saving it creates a new party.
json party(const std::string& case_id, const std::string& name, const std::string& role) {
  return {{"caseId", case_id}, {"name", name}, {"role", role}};
}

TEST(PartySave, CreatesWithoutAnIdAndTrimsFreeTexts) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  // Every free text is padded with ASCII spaces, a tab, a newline or the ideographic space U+3000;
  // each comes back trimmed with inner spaces kept, as in "138 0000".
  const auto reply = workspace.call("party_save", {{"input",
                                                    {{"caseId", case_id},
                                                     {"name", "\u3000 王律师 "},
                                                     {"role", "contact"},
                                                     {"phone", " 138 0000 "},
                                                     {"organization", "\t某律所\n"},
                                                     {"note", " 周末勿扰 "}}}});
  ASSERT_TRUE(reply.ok()) << reply.answer.text;
  // The reply's keys come in this fixed order, optional texts included.
  EXPECT_EQ(key_order(reply.answer.text), (std::vector<std::string>{"id", "caseId", "name", "role", "phone",
                                                                    "organization", "note", "createdAt", "updatedAt"}));
  const json saved = reply.json();
  EXPECT_EQ(saved["caseId"], case_id);
  EXPECT_EQ(saved["name"], "王律师");
  EXPECT_EQ(saved["phone"], "138 0000");
  EXPECT_EQ(saved["organization"], "某律所");
  EXPECT_EQ(saved["note"], "周末勿扰");
  // A new party's two timestamps are the same.
  EXPECT_EQ(saved["createdAt"], saved["updatedAt"]);
  // The generated id is 36 characters long.
  EXPECT_EQ(saved["id"].get<std::string>().size(), 36u);

  // id null, absent or empty: a new party every time, names need not be unique.
  const json inputs[] = {party(case_id, "甲", "client"), with(party(case_id, "甲", "client"), "id", nullptr),
                         with(party(case_id, "甲", "client"), "id", "")};
  // Each of the three inputs, with the id missing, null or empty, makes a party with an id other
  // than the first one's.
  for (const json& input : inputs) EXPECT_NE(workspace.ok("party_save", {{"input", input}})["id"], saved["id"]);
  workspace.ok("party_save", {{"input", inputs[0]}});
  // Three saves from the loop plus this one give four rows named 甲 in one case, so names are not
  // kept unique.
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM case_parties WHERE name = '甲'"), 4);
}

TEST(PartySave, ChecksCaseRoleAndNameInThatOrder) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  struct Case {
    json input;
    json error;
  };
  // Each case is refused by the first check it fails: an unknown case wins over a bad role and an
  // empty name; the role is matched exactly, so letter case and surrounding spaces count; the name
  // is checked last and counts as empty when it is only whitespace, U+3000 included.
  const Case cases[] = {
      {party("nope", "", "Client"), {{"code", "not_found"}, {"message", "案件不存在：nope"}}},
      {party(case_id, "", "Client"), {{"code", "validation"}, {"message", "当事人角色不在允许范围内：Client"}}},
      {party(case_id, "甲", " client"), {{"code", "validation"}, {"message", "当事人角色不在允许范围内： client"}}},
      {party(case_id, "甲", "client "), {{"code", "validation"}, {"message", "当事人角色不在允许范围内：client "}}},
      {party(case_id, "甲", ""), {{"code", "validation"}, {"message", "当事人角色不在允许范围内："}}},
      {party(case_id, " \u3000", "court"), {{"code", "validation"}, {"message", "姓名或名称不能为空"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(workspace.error("party_save", {{"input", c.input}}), c.error) << c.input.dump();
  // None of the refused saves left a row behind.
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM case_parties"), 0);
  // All five roles the check allows are saved and echoed unchanged.
  for (const std::string role : {"client", "opponent", "contact", "court", "other"})
    EXPECT_EQ(workspace.ok("party_save", {{"input", party(case_id, "甲", role)}})["role"], role);
}

TEST(PartySave, UpdatesInPlaceAndNeverMovesToAnotherCase) {
  TestWorkspace workspace;
  const std::string case_a = add_case(workspace, "A");
  const std::string case_b = add_case(workspace, "B");
  const json created = workspace.ok("party_save", {{"input", party(case_a, "甲", "client")}});
  const std::string id = created["id"];
  // Backdated so the update below can show createdAt kept and updatedAt moved.
  run_sql(workspace,
          "UPDATE case_parties SET created_at = '2020-01-01T00:00:00.000Z', updated_at = "
          "'2020-01-01T00:00:00.000Z' WHERE id = '" +
              id + "'");

  // Giving an existing party's id with another case answers not_found, worded just as for an id
  // that does not exist.
  const json moved = workspace.error("party_save", {{"input", with(party(case_b, "乙", "opponent"), "id", id)}});
  EXPECT_EQ(moved, json({{"code", "not_found"}, {"message", "当事人不存在：" + id}}));
  const json unknown = workspace.error("party_save", {{"input", with(party(case_a, "乙", "opponent"), "id", "nope")}});
  EXPECT_EQ(unknown, json({{"code", "not_found"}, {"message", "当事人不存在：nope"}}));
  // Both refusals left the party as it was.
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM case_parties WHERE name = '甲' AND role = 'client'"), 1);

  // The same id under its own case updates it, with the name trimmed as on creation.
  const json updated = workspace.ok("party_save", {{"input", with(party(case_a, " 乙 ", "opponent"), "id", id)}});
  EXPECT_EQ(updated["id"], id);
  EXPECT_EQ(updated["caseId"], case_a);
  EXPECT_EQ(updated["name"], "乙");
  EXPECT_EQ(updated["role"], "opponent");
  EXPECT_EQ(updated["createdAt"], "2020-01-01T00:00:00.000Z");
  EXPECT_NE(updated["updatedAt"], "2020-01-01T00:00:00.000Z");
  // Still one row: the update did not add a party.
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM case_parties"), 1);
}

// Saving, updating and deleting parties of an archived case succeed, and none of them touches the
// case row's updated_at.
TEST(PartySave, ArchivedCasesAndTheCaseRowAreLeftAlone) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace, "A", "archived");
  run_sql(workspace, "UPDATE cases SET updated_at = '2020-01-01T00:00:00.000Z'");
  const json saved = workspace.ok("party_save", {{"input", party(case_id, "甲", "client")}});
  workspace.ok("party_save", {{"input", with(party(case_id, "乙", "client"), "id", saved["id"])}});
  workspace.ok("party_delete", {{"partyId", saved["id"]}});
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM cases WHERE updated_at = '2020-01-01T00:00:00.000Z'"), 1);
}

// Delete answers the JSON text null; a second delete, or an empty id, answers not_found with the
// id after the colon.
TEST(PartyDelete, AnswersNullThenNotFound) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string id = workspace.ok("party_save", {{"input", party(case_id, "甲", "client")}})["id"];
  const auto first = workspace.call("party_delete", {{"partyId", id}});
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.answer.text, "null");
  EXPECT_EQ(workspace.error("party_delete", {{"partyId", id}}),
            json({{"code", "not_found"}, {"message", "当事人不存在：" + id}}));
  EXPECT_EQ(workspace.error("party_delete", {{"partyId", ""}}),
            json({{"code", "not_found"}, {"message", "当事人不存在："}}));
}

// Roles rank client, opponent, contact, with court and other sharing the last rank; within a rank
// creation time decides, so court-0 at 00:00 precedes other-1 at 00:01, and contact-1 precedes
// contact-3.
TEST(PartyOrder, ClientsOpponentsContactsThenTheRestByCreationTime) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  struct Row {
    std::string name;
    std::string role;
    std::string created_at;
  };
  // Saved in this order; the creation times are then set so that they decide.
  const Row rows[] = {
      {"other-1", "other", "2024-01-01T00:00:01.000Z"},       {"court-2", "court", "2024-01-01T00:00:02.000Z"},
      {"contact-3", "contact", "2024-01-01T00:00:03.000Z"},   {"other-4", "other", "2024-01-01T00:00:04.000Z"},
      {"opponent-5", "opponent", "2024-01-01T00:00:05.000Z"}, {"client-6", "client", "2024-01-01T00:00:06.000Z"},
      {"court-0", "court", "2024-01-01T00:00:00.000Z"},       {"client-9", "client", "2024-01-01T00:00:09.000Z"},
      {"contact-1", "contact", "2024-01-01T00:00:01.000Z"},
  };
  for (const auto& row : rows) {
    const std::string id = workspace.ok("party_save", {{"input", party(case_id, row.name, row.role)}})["id"];
    // Overwritten right after each save, so the order below depends on these times and not on
    // saving order.
    run_sql(workspace, "UPDATE case_parties SET created_at = '" + row.created_at + "' WHERE id = '" + id + "'");
  }
  const json detail = workspace.ok("case_get", {{"caseId", case_id}});
  std::vector<std::string> names;
  // The case detail lists its parties in the order checked below.
  for (const json& p : detail["parties"]) names.push_back(p["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"client-6", "client-9", "opponent-5", "contact-1", "contact-3", "court-0",
                                             "other-1", "court-2", "other-4"}));
}

}  // namespace
}  // namespace qinghe
