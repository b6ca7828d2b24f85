// The bodies of the event commands: list, record and correct case events.

#include "commands/command_bodies.h"
#include "ledger/case_events.h"
#include "ledger/event_writes.h"

namespace qinghe::bodies {
namespace {

std::string event_text(const CaseEvent& event) {
  JsonWriter out;
  write_case_event(out, event);
  return out.take();
}

}  // namespace

Result<std::string> event_list(const CommandContext& context) {
  JsonWriter out;
  TRY(write_event_list(context.db(), context.record<EventFilter>(0), out));
  return out.take();
}

Result<std::string> event_create(const CommandContext& context) {
  return event_text(TRY(create_event(context.db(), context.record<EventInput>(0))));
}

Result<std::string> event_update(const CommandContext& context) {
  return event_text(TRY(update_event(context.db(), context.text(0), context.record<EventInput>(1))));
}

}  // namespace qinghe::bodies
