/*
 * Builds the command table at compile time from the bodies' function pointers. For each row,
 * BodyTraits reads the context and argument types from the body's signature. ContextTraits turns
 * the context type into a Needs value and builds the context. decode wraps decode_arguments so its
 * result fits a std::any, and run unwraps that any and calls the body. A row's run expects the
 * value that the same row's decode produced.
 */
#include "commands/command_table.h"

#include "command_body/context.h"
#include "commands/workspace_commands.h"
#include "ledger/ledger_commands.h"
#include "materials/material_commands.h"
#include "reports/report_commands.h"

namespace qinghe {
namespace {

// What each context type asks of the frame, and how the context is made from
// what the frame prepared. Any other first parameter of a body does not compile.
template <class Context>
struct ContextTraits;

template <>
struct ContextTraits<NoContext> {
  // Both pointers are ignored, so material_preview may run with state and connection both null.
  static constexpr Needs needs = Needs::Nothing;
  static NoContext make(const WorkspaceState*, Connection*) { return {}; }
};

template <>
struct ContextTraits<WorkspaceContext> {
  static constexpr Needs needs = Needs::WorkspaceState;
  // Dereferences state but not connection, which may be null here.
  static WorkspaceContext make(const WorkspaceState* state, Connection*) { return WorkspaceContext(state->root); }
};

template <>
struct ContextTraits<DatabaseContext> {
  static constexpr Needs needs = Needs::Database;
  static DatabaseContext make(const WorkspaceState* state, Connection* connection) {
    // Dereferences both pointers; the Database need is what requires the frame to supply them.
    return DatabaseContext(state->root, *connection);
  }
};

// A body's context and argument struct, read from its own parameter types.
template <class BodyPointer>
struct BodyTraits;
// Matches only a plain function pointer returning Result<std::string> with two const-reference
// parameters; any other body signature leaves BodyTraits incomplete, and its row fails to compile.
template <class ContextType, class ArgumentsType>
struct BodyTraits<Result<std::string> (*)(const ContextType&, const ArgumentsType&)> {
  using Context = ContextType;
  using Arguments = ArgumentsType;
};

template <class Arguments>
Result<std::any, ArgumentRefusal> decode(const nlohmann::json& payload) {
  auto arguments = decode_arguments<Arguments>(payload);
  // A refusal passes through unchanged; success is erased to std::any so every row's decode has
  // the same pointer type.
  if (!arguments) return std::unexpected(std::move(arguments).error());
  return std::any(std::move(*arguments));
}

template <auto body>
Result<std::string> run(const WorkspaceState* state, Connection* connection, const std::any& arguments) {
  using Traits = BodyTraits<decltype(body)>;
  // any_cast to a const reference throws std::bad_any_cast on a type mismatch; it matches whenever
  // arguments came from this row's decode, since both are instantiated from the same body's
  // Arguments.
  return body(ContextTraits<typename Traits::Context>::make(state, connection),
              std::any_cast<const typename Traits::Arguments&>(arguments));
}

// A row of the table. What the frame prepares and the argument struct it
// decodes are the body's own parameter types, so the body is always given
// what it reads.
template <auto body>
constexpr CommandSpec command(std::string_view name) {
  using Traits = BodyTraits<decltype(body)>;
  // For example, command<&bodies::workspace_open> yields Needs::WorkspaceState,
  // decode<FolderKindArguments> and argument_keys<FolderKindArguments>.
  return {name, ContextTraits<typename Traits::Context>::needs, &decode<typename Traits::Arguments>,
          &argument_keys<typename Traits::Arguments>, &run<body>};
}

const CommandSpec kCommands[] = {
    command<&bodies::workspace_info>("workspace_info"),
    command<&bodies::workspace_open>("workspace_open"),
    command<&bodies::case_list>("case_list"),
    command<&bodies::case_get>("case_get"),
    command<&bodies::case_create>("case_create"),
    command<&bodies::case_update>("case_update"),
    command<&bodies::case_archive>("case_archive"),
    command<&bodies::case_restore>("case_restore"),
    command<&bodies::party_save>("party_save"),
    command<&bodies::party_delete>("party_delete"),
    command<&bodies::event_list>("event_list"),
    command<&bodies::event_create>("event_create"),
    command<&bodies::event_update>("event_update"),
    command<&bodies::work_record_list>("work_record_list"),
    command<&bodies::work_record_save>("work_record_save"),
    command<&bodies::task_list>("task_list"),
    command<&bodies::task_create>("task_create"),
    command<&bodies::task_update>("task_update"),
    command<&bodies::task_set_status>("task_set_status"),
    command<&bodies::task_confirm>("task_confirm"),
    command<&bodies::material_preview>("material_preview"),
    command<&bodies::material_archive>("material_archive"),
    command<&bodies::material_list>("material_list"),
    command<&bodies::material_check>("material_check"),
    command<&bodies::material_relocate>("material_relocate"),
    command<&bodies::material_open>("material_open"),
    command<&bodies::material_reveal>("material_reveal"),
    command<&bodies::report_preview>("report_preview"),
    command<&bodies::report_save>("report_save"),
    command<&bodies::report_list>("report_list"),
    command<&bodies::report_get>("report_get"),
    command<&bodies::report_export>("report_export"),
};

}  // namespace

// Linear scan in row order with exact comparison; if two rows shared a name the earlier would win,
// and an unknown or empty name gives null.
const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

// The span views a static array and stays valid for the whole program.
std::span<const CommandSpec> all_commands() { return kCommands; }

}  // namespace qinghe
