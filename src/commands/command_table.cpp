#include "commands/command_table.h"

#include "commands/command_bodies.h"

namespace qinghe {
namespace {

template <class Arguments>
using Body = Result<std::string> (*)(const CommandContext&, const Arguments&);

template <class Arguments>
std::expected<std::any, ArgumentRefusal> decode(const nlohmann::json& payload) {
  auto arguments = decode_arguments<Arguments>(payload);
  if (!arguments) return std::unexpected(std::move(arguments).error());
  return std::any(std::move(*arguments));
}

template <class Arguments, Body<Arguments> body>
Result<std::string> run(const CommandContext& context, const std::any& arguments) {
  return body(context, std::any_cast<const Arguments&>(arguments));
}

template <class BodyPointer>
struct ArgumentsOf;
template <class Arguments>
struct ArgumentsOf<Body<Arguments>> {
  using Type = Arguments;
};

// A row of the table. The argument struct is the body's own parameter type,
// so the arguments decoded are always those the body reads.
template <auto body>
constexpr CommandSpec command(std::string_view name, Needs needs) {
  using Arguments = typename ArgumentsOf<decltype(body)>::Type;
  return {name, needs, &decode<Arguments>, &run<Arguments, body>};
}

const CommandSpec kCommands[] = {
    command<&bodies::workspace_info>("workspace_info", Needs::Database),
    command<&bodies::workspace_open>("workspace_open", Needs::WorkspaceState),
    command<&bodies::case_list>("case_list", Needs::Database),
    command<&bodies::case_get>("case_get", Needs::Database),
    command<&bodies::case_create>("case_create", Needs::Database),
    command<&bodies::case_update>("case_update", Needs::Database),
    command<&bodies::case_archive>("case_archive", Needs::Database),
    command<&bodies::case_restore>("case_restore", Needs::Database),
    command<&bodies::party_save>("party_save", Needs::Database),
    command<&bodies::party_delete>("party_delete", Needs::Database),
    command<&bodies::event_list>("event_list", Needs::Database),
    command<&bodies::event_create>("event_create", Needs::Database),
    command<&bodies::event_update>("event_update", Needs::Database),
    command<&bodies::work_record_list>("work_record_list", Needs::Database),
    command<&bodies::work_record_save>("work_record_save", Needs::Database),
    command<&bodies::task_list>("task_list", Needs::Database),
    command<&bodies::task_create>("task_create", Needs::Database),
    command<&bodies::task_update>("task_update", Needs::Database),
    command<&bodies::task_set_status>("task_set_status", Needs::Database),
    command<&bodies::task_confirm>("task_confirm", Needs::Database),
    command<&bodies::material_preview>("material_preview", Needs::Nothing),
    command<&bodies::material_archive>("material_archive", Needs::Database),
    command<&bodies::material_list>("material_list", Needs::Database),
    command<&bodies::material_check>("material_check", Needs::Database),
    command<&bodies::material_relocate>("material_relocate", Needs::Database),
    command<&bodies::material_open>("material_open", Needs::Database),
    command<&bodies::material_reveal>("material_reveal", Needs::Database),
    command<&bodies::report_preview>("report_preview", Needs::Database),
    command<&bodies::report_save>("report_save", Needs::Database),
    command<&bodies::report_list>("report_list", Needs::Database),
    command<&bodies::report_get>("report_get", Needs::Database),
    command<&bodies::report_export>("report_export", Needs::Database),
};

}  // namespace

const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

std::span<const CommandSpec> all_commands() { return kCommands; }

}  // namespace qinghe
