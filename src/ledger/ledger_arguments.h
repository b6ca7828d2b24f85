/*
 * Plain structs with no behaviour. The input records carry one record's fields as the page sends
 * them, the filter records narrow the lists, and the argument structs pair an id with an input or
 * a status for commands that act on one stored record. Optional fields tell "not sent" apart from
 * a value, yet the shown writers treat an empty text the same as an absent one.
 */
#pragma once
// The arguments of the ledger's commands (cases, parties, events, work
// records, tasks): the records the page sends and the argument structs
// (command_body/arguments.h says how both are read).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_body/arguments.h"

namespace qinghe {

struct CaseFilter {
  std::string query;
  std::string stage;
  bool include_archived = false;
};

struct CaseInput {
  std::string title;
  std::string case_number;
  std::string cause;
  std::string stage;
  std::string representation;
  std::string client_name;
  std::string opponent_name;
  std::string court;
  std::string lawyer;
  std::optional<std::int64_t> amount_cents;
  std::string commissioned_on;
  std::string summary;
};

struct PartyInput {
  // Absent or empty makes save_party insert under a fresh id; otherwise it updates the row with
  // this id and case_id, and reports NotFound when none matches.
  std::optional<std::string> id;
  std::string case_id;
  std::string name;
  std::string role;
  std::string phone;
  std::string organization;
  std::string note;
};

struct EventFilter {
  std::optional<std::string> case_id;
  std::vector<std::string> event_types;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::string query;
};

struct EventInput {
  std::string case_id;
  std::string event_type;
  std::string title;
  std::string summary;
  // Must parse as RFC 3339 and must not lie in the future, as ensure_not_future judges it.
  std::string occurred_at;
  std::string participants;
  // Read only by create_event, where absent or empty becomes "manual" and any other value must be
  // in kEventSources; update_event ignores it.
  std::optional<std::string> source;
};

struct WorkRecordInput {
  std::optional<std::string> id;
  std::string case_id;
  std::optional<std::string> event_id;
  std::string title;
  std::string body;
  std::string visibility = "internal";
  std::string status = "confirmed";
};

struct TaskFilter {
  std::optional<std::string> case_id;
  std::vector<std::string> statuses;
  std::vector<std::string> kinds;
  std::optional<std::string> from;
  std::optional<std::string> to;
  bool include_candidates = false;
};

struct TaskInput {
  std::string case_id;
  std::string kind;
  std::string title;
  std::string due_at;
  // Absent or empty stores no reminder; a given one must parse as RFC 3339 and is rewritten by
  // format_timestamp, like due_at.
  std::optional<std::string> reminder_at;
  std::string assignee;
  std::string note;
  std::string basis;
  std::optional<std::string> source_event_id;
  // Absent or empty means "manual"; "ai_candidate" makes create_task store the task with status
  // "candidate".
  std::optional<std::string> source;
};

// case_get, case_archive, case_restore, work_record_list, report_list
struct CaseIdArguments {
  std::string case_id;
};

struct CaseUpdateArguments {
  std::string case_id;
  CaseInput input;
};

struct PartyIdArguments {
  std::string party_id;
};

struct EventUpdateArguments {
  std::string event_id;
  EventInput input;
};

// task_confirm
struct TaskIdArguments {
  std::string task_id;
};

struct TaskUpdateArguments {
  std::string task_id;
  TaskInput input;
};

struct TaskStatusArguments {
  std::string task_id;
  std::string status;
};

}  // namespace qinghe
