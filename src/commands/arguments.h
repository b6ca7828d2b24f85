#pragma once
// The arguments of the 32 commands as their bodies receive them: the records
// the page sends (inputs and filters; member initialisers are the defaults an
// absent key takes), and one argument struct a command holding its arguments
// under their keys, in the order the frame takes them. argument_decoding.cpp
// describes each of them once as a table of fields.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qinghe {

// An argument value kept as opaque JSON: its type and its compact text with
// object keys in ascending byte order at every depth.
struct JsonText {
  enum class Type { Null, Object, Array, Other };
  Type type = Type::Null;
  std::string compact = "null";
};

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
  std::string occurred_at;
  std::string participants;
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
  std::optional<std::string> reminder_at;
  std::string assignee;
  std::string note;
  std::string basis;
  std::optional<std::string> source_event_id;
  std::optional<std::string> source;
};

struct NewMaterialEvent {
  std::string title;
  std::string summary;
  std::string occurred_at;
  std::string participants;
};

struct MaterialArchiveInput {
  std::string case_id;
  std::optional<std::string> event_id;
  std::optional<NewMaterialEvent> new_event;
  std::string category;
  std::string source;
  std::string note;
  std::vector<std::string> paths;
};

struct MaterialFilter {
  std::optional<std::string> case_id;
  std::string query;
  std::string category;
  std::optional<std::string> from;
  std::optional<std::string> to;
};

struct ReportOptions {
  bool include_internal = false;
  bool include_contacts = false;
  bool include_attachments = false;
  std::string stage;
  std::vector<std::string> event_types;
};

struct ReportPreviewInput {
  std::string case_id;
  std::string kind;
  std::string from;
  std::string to;
  ReportOptions options;
};

struct ReportSaveInput {
  std::string case_id;
  std::string kind;
  std::string title;
  std::string period_start;
  std::string period_end;
  std::string body;
  std::string format;
  JsonText options;
  JsonText source_refs;
};

// ---------------------------------------------------------------- argument structs
// Every argument is required: an absent key refuses the call.

struct NoArguments {};

// {"input": Record}: case_create, party_save, event_create, work_record_save,
// task_create, material_archive, report_preview, report_save.
template <class Record>
struct InputArguments {
  Record input;
};

// {"filter": Record}: case_list, event_list, task_list, material_list.
template <class Record>
struct FilterArguments {
  Record filter;
};

// workspace_open
struct FolderKindArguments {
  std::string kind;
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

// material_preview
struct PathsArguments {
  std::vector<std::string> paths;
};

// material_open, material_reveal
struct MaterialIdArguments {
  std::string material_id;
};

struct MaterialRelocateArguments {
  std::string material_id;
  std::string new_path;
};

// report_get
struct DeliverableIdArguments {
  std::string deliverable_id;
};

struct ReportExportArguments {
  std::string deliverable_id;
  std::string format;
};

}  // namespace qinghe
