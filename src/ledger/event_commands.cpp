// The bodies of the event commands: list, record and correct case events.

#include "ledger/event_reads.h"
#include "ledger/event_writes.h"
#include "ledger/ledger_commands.h"

namespace qinghe::bodies {
namespace {

// Serialises one event, with its materials, into a standalone JSON text.
std::string event_text(const CaseEvent& event) {
  JsonWriter out;
  write_case_event(out, event);
  return out.take();
}

}  // namespace

// Streams the filtered list straight into the writer instead of building every event in memory
// first.
Result<std::string> event_list(const DatabaseContext& context, const FilterArguments<EventFilter>& arguments) {
  JsonWriter out;
  TRY(write_event_list(context.db(), arguments.filter, out));
  return out.take();
}

// Create and update both answer the event their write function returns, written in the same form.
Result<std::string> event_create(const DatabaseContext& context, const InputArguments<EventInput>& arguments) {
  return event_text(TRY(create_event(context.db(), arguments.input)));
}

Result<std::string> event_update(const DatabaseContext& context, const EventUpdateArguments& arguments) {
  return event_text(TRY(update_event(context.db(), arguments.event_id, arguments.input)));
}

}  // namespace qinghe::bodies
