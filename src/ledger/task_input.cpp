// Normalisation of a task's input: coded values checked byte for byte, free
// texts trimmed, times rewritten as UTC timestamps.

#include "ledger/task_input.h"

#include "ledger/event_insert.h"
#include "util/checks.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe {
namespace {

constexpr std::string_view kTaskKinds[] = {"todo", "deadline", "hearing", "appointment"};
constexpr std::string_view kTaskSources[] = {"manual", "ai_candidate"};
constexpr std::string_view kDefaultTaskSource = "manual";

constexpr std::string_view kEventOfAnotherCaseMessage = "来源事件不属于当前案卷";

// Present and not empty; whatever else the text holds is the caller's to check.
bool is_given(const std::optional<std::string>& text) { return text && !text->empty(); }

Result<std::string> timestamp_of(std::string_view text) { return format_timestamp(TRY(parse_rfc3339(text))); }

}  // namespace

Result<NormalizedTask> normalize_task_input(Connection& db, const TaskInput& input) {
  NormalizedTask task;
  TRY(check_allowed("待办类型", input.kind, kTaskKinds));
  task.kind = input.kind;
  task.title = TRY(required_text("待办标题", input.title));
  task.due_at = TRY(timestamp_of(input.due_at));
  if (is_given(input.reminder_at)) task.reminder_at = TRY(timestamp_of(*input.reminder_at));
  task.source = is_given(input.source) ? *input.source : std::string(kDefaultTaskSource);
  TRY(check_allowed("待办来源", task.source, kTaskSources));
  if (is_given(input.source_event_id)) {
    TRY(ensure_event_in_case(db, *input.source_event_id, input.case_id, kEventOfAnotherCaseMessage));
    task.source_event_id = input.source_event_id;
  }
  task.assignee = trim(input.assignee);
  task.note = trim(input.note);
  task.basis = trim(input.basis);
  return task;
}

}  // namespace qinghe
