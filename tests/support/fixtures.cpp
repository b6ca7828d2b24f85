/*
 * Inserts rows straight into a test workspace's database: a case through a plain INSERT, an event
 * through the ledger's own insert_event. Each returns the new row's id so that later fixtures and
 * checks can refer to it.
 */
#include "support/fixtures.h"

#include "ledger/event_insert.h"
#include "util/ids.h"
#include "util/time.h"

namespace qinghe::testing {

std::string add_case(const TestWorkspace& workspace, std::string_view title, std::string_view status) {
  const std::string id = new_id();
  const std::string now = now_timestamp();
  Connection db = workspace.db();
  Statement insert =
      db.prepare("INSERT INTO cases (id, title, status, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)").value();
  insert.bind(1, id).bind(2, title).bind(3, status).bind(4, now);
  EXPECT_TRUE(insert.run().has_value());
  return id;
}

std::string add_event(const TestWorkspace& workspace, std::string_view case_id, std::string_view occurred_at,
                      std::string_view event_type, std::string_view title) {
  Connection db = workspace.db();
  const Result<Instant> occurred = parse_rfc3339(occurred_at);
  EXPECT_TRUE(occurred.has_value()) << occurred_at;
  // When occurred_at does not parse, the test has already failed above; the default Instant only
  // lets the call go on, so every failure is reported.
  auto id = insert_event(db, NewEvent{case_id, event_type, title, "", occurred.value_or(Instant{}), "", "manual",
                                      now_instant()});
  EXPECT_TRUE(id.has_value()) << (id ? "" : id.error().display_text());
  // Answers "" when the insert failed, after the failure has been recorded.
  return id.value_or("");
}

}  // namespace qinghe::testing
