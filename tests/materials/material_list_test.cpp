// material_list filters and material_check's marking of missing copies.

#include "material_fixtures.h"

namespace qinghe {
namespace {

using testing::add_case;
using testing::add_event;
using testing::TestWorkspace;

// Rows written directly, with chosen archive times.
class ListedMaterials : public ::testing::Test {
 protected:
  // Archive times step one day from 2024-03-01 to 2024-03-04, so newest first is m4, m3, m2, m1.
  // Only m1 is tied to the event. The lease case's title is what lets a search for its word reach
  // m4, whose own name and note lack it.
  void SetUp() override {
    loan_ = add_case(workspace_, "王五诉赵六借款纠纷");
    lease_ = add_case(workspace_, "房屋租赁合同纠纷");
    event_ = add_event(workspace_, loan_, "2024-03-05T01:30:00.000Z", "meeting", "当面交接");
    add("m1", loan_, event_, "借条.jpg", "证据", "", "2024-03-01T00:00:00.000Z");
    add("m2", loan_, "", "转账记录_100%.pdf", "证据", "银行盖章", "2024-03-02T00:00:00.000Z");
    add("m3", lease_, "", "租赁合同.docx", "合同", "", "2024-03-03T00:00:00.000Z");
    add("m4", lease_, "", "收据.png", "其他", "押金收据", "2024-03-04T00:00:00.000Z");
  }

  // Writes the row directly, so the archive and check times both take the chosen value and no file
  // stands behind the stored path. An empty event id becomes NULL through NULLIF.
  void add(const std::string& id, const std::string& case_id, const std::string& event_id, const std::string& name,
           const std::string& category, const std::string& note, const std::string& archived_at) {
    Connection db = workspace_.db();
    Statement insert =
        db.prepare(
              "INSERT INTO materials (id, case_id, event_id, original_name, stored_path, media_type, media_kind, "
              "category, source, size_bytes, sha256, note, status, archived_at, last_checked_at) VALUES "
              "(?1, ?2, NULLIF(?3, ''), ?4, 'attachments/' || ?2 || '/' || ?1 || '-' || ?4, 'x', 'other', ?5, "
              "'file', 1, 'h', ?6, 'archived', ?7, ?7)")
            .value();
    // Parameters are numbered, so ?1, ?2 and ?4, each used twice in the statement, are bound once.
    insert.bind(1, id)
        .bind(2, case_id)
        .bind(3, event_id)
        .bind(4, name)
        .bind(5, category)
        .bind(6, note)
        .bind(7, archived_at);
    ASSERT_TRUE(insert.run().has_value());
  }

  // Keeps the ids in reply order, so each comparison checks the newest-first order as well as
  // which rows are listed.
  std::vector<std::string> listed(const nlohmann::json& filter) {
    std::vector<std::string> ids;
    for (const auto& material : workspace_.ok("material_list", {{"filter", filter}})) ids.push_back(material["id"]);
    return ids;
  }

  TestWorkspace workspace_;
  std::string loan_, lease_, event_;
};

// An array or nulls count as no filter. Category is trimmed and matched whole, so " 证据 " hits and
// "证" does not. From and to are inclusive: 03-02 to 03-03 gives m3, m2. A query of ASCII and
// full-width spaces is blank. The query searches name, note and case title. "_" and "%" act as
// LIKE wildcards, so "收_" finds 收据 and "%" lists all four.
TEST_F(ListedMaterials, FiltersCombineAndListNewestFirst) {
  using Ids = std::vector<std::string>;
  struct Case {
    nlohmann::json filter;
    Ids expected;
  };
  const Case cases[] = {
      {nlohmann::json::object(), {"m4", "m3", "m2", "m1"}},
      {nlohmann::json::array(), {"m4", "m3", "m2", "m1"}},
      {{{"caseId", nullptr}, {"from", nullptr}, {"to", nullptr}}, {"m4", "m3", "m2", "m1"}},
      {{{"caseId", loan_}}, {"m2", "m1"}},
      {{{"caseId", ""}}, {"m4", "m3", "m2", "m1"}},
      {{{"category", " 证据 "}}, {"m2", "m1"}},
      {{{"category", "证"}}, {}},
      {{{"from", "2024-03-02T00:00:00.000Z"}, {"to", "2024-03-03T00:00:00.000Z"}}, {"m3", "m2"}},
      {{{"from", ""}, {"to", ""}}, {"m4", "m3", "m2", "m1"}},
      {{{"query", " 　"}}, {"m4", "m3", "m2", "m1"}},
      {{{"query", " 借条 "}}, {"m1"}},
      {{{"query", "押金"}}, {"m4"}},
      {{{"query", "租赁"}}, {"m4", "m3"}},
      {{{"query", "借款"}, {"category", "证据"}}, {"m2", "m1"}},
      {{{"query", "_100%"}}, {"m2"}},
      {{{"query", "收_"}}, {"m4"}},
      {{{"query", "%"}}, {"m4", "m3", "m2", "m1"}},
      {{{"caseId", lease_}, {"query", "借"}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(listed(c.filter), c.expected) << c.filter.dump();
}

// m2 (03-02) comes before m1, so index 1 is m1, the one tied to the event. A material with no
// event carries a null id and title rather than omitting them.
TEST_F(ListedMaterials, CarriesTheEventAndCaseTitles) {
  const auto materials = workspace_.ok("material_list", {{"filter", {{"caseId", loan_}}}});
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(materials[1]["eventId"], event_);
  EXPECT_EQ(materials[1]["eventTitle"], "当面交接");
  EXPECT_EQ(materials[0]["eventId"], nullptr);
  EXPECT_EQ(materials[0]["eventTitle"], nullptr);
  EXPECT_EQ(materials[0]["caseTitle"], "王五诉赵六借款纠纷");
  EXPECT_EQ(materials[0]["absolutePath"], workspace_.root() + "/" + materials[0]["storedPath"].get<std::string>());
}

TEST(MaterialCheck, MarksMissingCopiesAndBringsReturnedOnesBack) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string a = testing::picked_file(workspace, "a.pdf", "a");
  const std::string b = testing::picked_file(workspace, "b.pdf", "b");
  const auto archived = testing::archive_ok(workspace, case_id, {a, b});
  const std::string first = archived[0]["absolutePath"];

  // All present: nothing answered, but every row carries the check time.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The 2 ms pause puts the check on a later millisecond than the archive, which the strict
  // greater-than below needs. An all-present check answers an empty array, yet stamps every row
  // with one shared time.
  EXPECT_EQ(workspace.ok("material_check"), nlohmann::json::array());
  EXPECT_EQ(workspace.count("SELECT COUNT(DISTINCT last_checked_at) FROM materials"), 1);
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM materials WHERE last_checked_at > archived_at"), 2);

  const std::string moved_away = workspace.path("moved-away.pdf");
  std::filesystem::rename(first, moved_away);
  const auto missing = workspace.ok("material_check");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0]["id"], archived[0]["id"]);
  EXPECT_EQ(missing[0]["status"], "missing");
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM materials WHERE status = 'archived'"), 1);

  // A folder in the copy's place is not the copy.
  std::filesystem::create_directory(first);
  // The row that is still missing is answered again, so the reply holds every row missing now, not
  // only newly missing ones.
  EXPECT_EQ(workspace.ok("material_check").size(), 1u);
  // The folder must go before the rename back, which cannot put a file over a directory.
  std::filesystem::remove(first);

  std::filesystem::rename(moved_away, first);
  // With the file back, the check answers nothing and returns the row to archived.
  EXPECT_EQ(workspace.ok("material_check"), nlohmann::json::array());
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM materials WHERE status = 'archived'"), 2);
}

TEST(MaterialCheck, ATransactionThatFailsChangesNoRow) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const auto archived = testing::archive_ok(workspace, case_id,
                                            {testing::picked_file(workspace, "a.pdf", "a"),
                                             testing::picked_file(workspace, "b.pdf", "b")});
  std::filesystem::remove(archived[0]["absolutePath"].get<std::string>());
  // The trigger aborts any update of the second row while the first row's copy is gone, so one
  // check run touches both rows.
  ASSERT_TRUE(workspace.db()
                  .execute("CREATE TRIGGER refuse_second BEFORE UPDATE ON materials WHEN NEW.id = '" +
                           archived[1]["id"].get<std::string>() + "' BEGIN SELECT RAISE(ABORT, 'locked'); END")
                  .has_value());
  EXPECT_EQ(workspace.error("material_check", nlohmann::json::object())["code"], "db");
  // Neither row changed: both stay archived with the check time equal to the archive time, so the
  // first row's missing mark was rolled back with the rest.
  EXPECT_EQ(workspace.count(
                "SELECT COUNT(*) FROM materials WHERE status = 'archived' AND last_checked_at = archived_at"),
            2);
}

}  // namespace
}  // namespace qinghe
