#pragma once
// A case with its parties in role order and its four figures: the reply of
// every case command, and what the reports read the parties through.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "ledger/case_record.h"
#include "util/json_writer.h"

namespace qinghe {

struct Party {
  std::string id;
  std::string case_id;
  std::string name;
  std::string role;
  std::string phone;
  std::string organization;
  std::string note;
  std::string created_at;
  std::string updated_at;
};

// The select list that read_party_row reads, in the record's order.
inline constexpr std::string_view kPartySelect =
    "SELECT id, case_id, name, role, phone, organization, note, created_at, updated_at";

// Counts shown with every case: all events, archived materials, open tasks and
// the earliest due time among those open tasks (owned, or borrowed from a row).
template <class Text>
struct BasicCaseFigures {
  std::int64_t event_count = 0;
  std::int64_t material_count = 0;
  std::int64_t open_task_count = 0;
  std::optional<Text> next_due_at;
};
using CaseFigures = BasicCaseFigures<std::string>;

// Writes the four figure keys (eventCount … nextDueAt) into an open object.
template <class Text>
void write_case_figures(JsonWriter& out, const BasicCaseFigures<Text>& figures) {
  out.field("eventCount", figures.event_count)
      .field("materialCount", figures.material_count)
      .field("openTaskCount", figures.open_task_count)
      .field("nextDueAt", figures.next_due_at);
}

struct CaseDetail {
  CaseRecord record;
  // Clients, opponents, contacts, then courts and others together; each rank by creation time.
  std::vector<Party> parties;
  CaseFigures figures;
};

// Reads the nine columns of kPartySelect.
Party read_party_row(Statement& row);
// Writes one Party object.
void write_party(JsonWriter& out, const Party& party);

// Adds the parties and the figures to `record`; Db on failure.
Result<CaseDetail> load_case_detail(Connection& db, CaseRecord record);
// Writes one CaseDetail object (the case keys, parties, then the figures).
void write_case_detail(JsonWriter& out, const CaseDetail& detail);
// load_case, then load_case_detail, written as the reply text.
Result<std::string> case_detail_reply(Connection& db, std::string_view case_id);

}  // namespace qinghe
