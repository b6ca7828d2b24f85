#include "commands/command_table.h"

#include <nlohmann/json.hpp>

#include "commands/record_decoding.h"

namespace qinghe {
namespace {

using Decoded = std::expected<ArgumentValue, std::string>;

Decoded text_argument(const nlohmann::json& value) {
  auto text = decode_text(value);
  if (!text) return std::unexpected(std::move(text).error());
  return ArgumentValue(std::move(*text));
}

Decoded text_list_argument(const nlohmann::json& value) {
  auto list = decode_text_list(value);
  if (!list) return std::unexpected(std::move(list).error());
  return ArgumentValue(std::move(*list));
}

template <class Record>
Decoded record_argument(const nlohmann::json& value) {
  auto record = decode_record<Record>(value);
  if (!record) return std::unexpected(std::move(record).error());
  return ArgumentValue(std::move(*record));
}

constexpr ArgumentSpec text(std::string_view key) { return {key, &text_argument}; }
constexpr ArgumentSpec text_list(std::string_view key) { return {key, &text_list_argument}; }
template <class Record>
constexpr ArgumentSpec record(std::string_view key) {
  return {key, &record_argument<Record>};
}

constexpr ArgumentSpec kNone[] = {{"", nullptr}};
constexpr ArgumentSpec kKind[] = {text("kind")};
constexpr ArgumentSpec kCaseFilter[] = {record<CaseFilter>("filter")};
constexpr ArgumentSpec kCaseId[] = {text("caseId")};
constexpr ArgumentSpec kCaseInput[] = {record<CaseInput>("input")};
constexpr ArgumentSpec kCaseIdInput[] = {text("caseId"), record<CaseInput>("input")};
constexpr ArgumentSpec kPartyInput[] = {record<PartyInput>("input")};
constexpr ArgumentSpec kPartyId[] = {text("partyId")};
constexpr ArgumentSpec kEventFilter[] = {record<EventFilter>("filter")};
constexpr ArgumentSpec kEventInput[] = {record<EventInput>("input")};
constexpr ArgumentSpec kEventIdInput[] = {text("eventId"), record<EventInput>("input")};
constexpr ArgumentSpec kWorkRecordInput[] = {record<WorkRecordInput>("input")};
constexpr ArgumentSpec kTaskFilter[] = {record<TaskFilter>("filter")};
constexpr ArgumentSpec kTaskInput[] = {record<TaskInput>("input")};
constexpr ArgumentSpec kTaskIdInput[] = {text("taskId"), record<TaskInput>("input")};
constexpr ArgumentSpec kTaskIdStatus[] = {text("taskId"), text("status")};
constexpr ArgumentSpec kTaskId[] = {text("taskId")};
constexpr ArgumentSpec kPaths[] = {text_list("paths")};
constexpr ArgumentSpec kMaterialArchiveInput[] = {record<MaterialArchiveInput>("input")};
constexpr ArgumentSpec kMaterialFilter[] = {record<MaterialFilter>("filter")};
constexpr ArgumentSpec kMaterialIdNewPath[] = {text("materialId"), text("newPath")};
constexpr ArgumentSpec kMaterialId[] = {text("materialId")};
constexpr ArgumentSpec kReportPreviewInput[] = {record<ReportPreviewInput>("input")};
constexpr ArgumentSpec kReportSaveInput[] = {record<ReportSaveInput>("input")};
constexpr ArgumentSpec kDeliverableId[] = {text("deliverableId")};
constexpr ArgumentSpec kDeliverableIdFormat[] = {text("deliverableId"), text("format")};

constexpr std::span<const ArgumentSpec> none{kNone, 0};

// Columns: name, state, arguments, database, body.
const CommandSpec kCommands[] = {
    {"workspace_info", true, none, true, &bodies::workspace_info},
    {"workspace_open", true, kKind, false, &bodies::workspace_open},
    {"case_list", true, kCaseFilter, true, &bodies::case_list},
    {"case_get", true, kCaseId, true, &bodies::case_get},
    {"case_create", true, kCaseInput, true, &bodies::case_create},
    {"case_update", true, kCaseIdInput, true, &bodies::case_update},
    {"case_archive", true, kCaseId, true, &bodies::case_archive},
    {"case_restore", true, kCaseId, true, &bodies::case_restore},
    {"party_save", true, kPartyInput, true, &bodies::party_save},
    {"party_delete", true, kPartyId, true, &bodies::party_delete},
    {"event_list", true, kEventFilter, true, &bodies::event_list},
    {"event_create", true, kEventInput, true, &bodies::event_create},
    {"event_update", true, kEventIdInput, true, &bodies::event_update},
    {"work_record_list", true, kCaseId, true, &bodies::work_record_list},
    {"work_record_save", true, kWorkRecordInput, true, &bodies::work_record_save},
    {"task_list", true, kTaskFilter, true, &bodies::task_list},
    {"task_create", true, kTaskInput, true, &bodies::task_create},
    {"task_update", true, kTaskIdInput, true, &bodies::task_update},
    {"task_set_status", true, kTaskIdStatus, true, &bodies::task_set_status},
    {"task_confirm", true, kTaskId, true, &bodies::task_confirm},
    {"material_preview", false, kPaths, false, &bodies::material_preview},
    {"material_archive", true, kMaterialArchiveInput, true, &bodies::material_archive},
    {"material_list", true, kMaterialFilter, true, &bodies::material_list},
    {"material_check", true, none, true, &bodies::material_check},
    {"material_relocate", true, kMaterialIdNewPath, true, &bodies::material_relocate},
    {"material_open", true, kMaterialId, true, &bodies::material_open},
    {"material_reveal", true, kMaterialId, true, &bodies::material_reveal},
    {"report_preview", true, kReportPreviewInput, true, &bodies::report_preview},
    {"report_save", true, kReportSaveInput, true, &bodies::report_save},
    {"report_list", true, kCaseId, true, &bodies::report_list},
    {"report_get", true, kDeliverableId, true, &bodies::report_get},
    {"report_export", true, kDeliverableIdFormat, true, &bodies::report_export},
};

}  // namespace

const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

std::span<const CommandSpec> all_commands() { return kCommands; }

}  // namespace qinghe
