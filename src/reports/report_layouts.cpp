#include "reports/report_layouts.h"

#include "reports/labels.h"
#include "util/text.h"

namespace qinghe {
namespace {

constexpr std::string_view kNotFilled = "未填写";

constexpr std::string_view kWorkLogFooter = "---\n本日志由青禾案簿本地工作区生成，所有条目可回到已确认办案事件。\n";
constexpr std::string_view kClientReportFooter = "---\n本汇报由青禾案簿本地工作区生成，仅包含律师已确认的办案记录。\n";
// The sections the lawyer completes by hand, and the footer of the review summary.
constexpr std::string_view kReviewSummaryTail =
    "\n## 二、争议处理\n\n（请律师结合办案过程补充：争议焦点、证据取舍、庭审应对。）\n\n"
    "## 三、材料与证据经验\n\n（请律师补充：材料组织、原件核验、对方证据质证经验。）\n\n"
    "## 四、遗漏与改进\n\n（请律师补充：本期遗漏事项、时间节点与流程改进。）\n\n"
    "## 五、可复用方法\n\n（请律师补充：可沉淀为团队方法的做法。）\n\n"
    "---\n本复盘为草稿，结论需律师确认。\n";
static_assert(kReviewSummaryTail.size() == 469);

std::string_view or_text(std::string_view value, std::string_view fallback) { return value.empty() ? fallback : value; }

// The bodies are written piece by piece straight into one text: a long period
// has thousands of lines, and a text made for each line only to be copied
// into the body would cost more than the line itself.
void append(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out.append(piece);
}

// The +08:00 day and "%H:%M" time of a stored occurrence, written into
// `day` and `time`; a text that does not parse is its own day and has the
// time "--:--".
void event_moment(std::string_view occurred_at, std::string& day, std::string& time) {
  day.clear();
  time.clear();
  const auto instant = parse_rfc3339(occurred_at);
  if (!instant) {
    day = occurred_at;
    time = "--:--";
    return;
  }
  const LocalDateTime local = shift_to_cn_offset(*instant);
  append_date_text(day, local.date);
  append_time_text(time, local);
}

// The summary with every line feed replaced by "；", so that it fits on one line.
void append_joined_summary(std::string& out, std::string_view summary) {
  for (std::size_t end; (end = summary.find('\n')) != std::string_view::npos; summary.remove_prefix(end + 1)) {
    out.append(summary.substr(0, end));
    out += "；";
  }
  out.append(summary);
}

// Appends "  {line}\n" for each line of the summary: lines end at a line feed
// (a carriage return just before it goes with it), and a final line feed
// starts no further line.
void append_indented_lines(std::string& out, std::string_view summary) {
  while (!summary.empty()) {
    const std::size_t end = summary.find('\n');
    std::string_view line = summary.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    append(out, {"  ", line, "\n"});
    if (end == std::string_view::npos) break;
    summary.remove_prefix(end + 1);
  }
}

void append_joined_names(std::string& out, const std::vector<BasicEventMaterialRef<std::string_view>>& materials) {
  for (std::size_t i = 0; i < materials.size(); ++i) {
    if (i != 0) out += "、";
    out += materials[i].original_name;
  }
}

// Room for what the body copies from the events, so that a long period's
// body is not copied into larger buffers again and again as it grows.
std::size_t event_text_size(const std::vector<ReportEvent>& events) {
  std::size_t size = 0;
  for (const ReportEvent& event : events) {
    size += 96 + event.title.size() + 2 * event.summary.size() + event.participants.size();
    for (const auto& material : event.materials) size += 3 + material.original_name.size();
  }
  return size;
}

void append_work_log_event(std::string& out, const ReportEvent& event, std::string_view time,
                           const ReportOptions& options) {
  append(out, {"- **", time, " ", event_type_label(event.event_type), "｜", event.title, "**\n"});
  if (!event.summary.empty()) append_indented_lines(out, event.summary);
  if (!event.participants.empty()) append(out, {"  参与人：", event.participants, "\n"});
  // The event's own source is not shown: every confirmed event reads as a manual record.
  out += event.backfilled ? "  来源：手工记录（补记）\n" : "  来源：手工记录\n";
  if (options.include_attachments && !event.materials.empty()) {
    out += "  附件：";
    append_joined_names(out, event.materials);
    out += '\n';
  }
}

void append_work_log_events(std::string& out, const std::vector<ReportEvent>& events, const ReportOptions& options) {
  if (events.empty()) {
    out += "本期没有已确认的办案事件。\n\n";
    return;
  }
  // Consecutive events of one +08:00 day share one heading.
  std::string current_day;
  std::string day;
  std::string time;
  for (std::size_t i = 0; i < events.size(); ++i) {
    event_moment(events[i].occurred_at, day, time);
    if (i == 0 || day != current_day) {
      if (i != 0) out += '\n';
      current_day.swap(day);
      append(out, {"### ", current_day, "\n\n"});
    }
    append_work_log_event(out, events[i], time, options);
  }
  out += '\n';
}

void append_work_log_records(std::string& out, const std::vector<WorkRecord>& records, const ReportOptions& options) {
  if (records.empty()) return;
  // The heading stands whenever a record was included, even if every one of
  // them is internal and left out below.
  out += "## 律师工作记录\n\n";
  for (const WorkRecord& record : records) {
    const bool internal = record.visibility == "internal";
    if (internal && !options.include_internal) continue;
    append(out, {"### ", internal ? "[内部] " : "", record.title, "（v", decimal_text(record.version), "）\n\n",
                 record.body, "\n\n"});
  }
}

void append_work_log_tasks(std::string& out, const std::vector<Task>& tasks) {
  if (tasks.empty()) return;
  out += "## 期间待办与期限\n\n";
  for (const Task& task : tasks) {
    append(out, {"- [", task.status == "done" ? "已完成" : "未完成", "] "});
    append_datetime_or_raw(out, task.due_at);
    append(out, {" ", task.title, "（", task_kind_label(task.kind), "）"});
    if (!task.assignee.empty()) append(out, {"；负责人：", task.assignee});
    if (!task.basis.empty()) append(out, {"；依据：", task.basis});
    out += '\n';
  }
  out += '\n';
}

void append_progress_sentence(std::string& out, const CaseRecord& case_record) {
  const std::string_view stage = or_text(case_record.stage, "办理中");
  const std::string_view summary = trim_view(case_record.summary);
  if (summary.empty())
    append(out, {"本案目前处于「", stage, "」阶段，具体进展见本期工作记录。"});
  else
    append(out, {"本案目前处于「", stage, "」阶段。", summary});
}

void append_client_report_events(std::string& out, const std::vector<ReportEvent>& events) {
  if (events.empty()) {
    out += "本期暂无需要向您说明的进展。\n\n";
    return;
  }
  for (const ReportEvent& event : events) {
    out += "- ";
    append_date_or_raw(out, event.occurred_at);
    append(out, {"\u3000", event_type_label(event.event_type), "：", event.title});
    if (!event.summary.empty()) {
      out += "（";
      append_joined_summary(out, event.summary);
      out += "）";
    }
    out += '\n';
  }
  out += '\n';
}

// The open to-dos are what the client is asked to help with; every other open
// task is a coming step.
void append_client_report_tasks(std::string& out, const std::vector<Task>& open_tasks) {
  out += "## 三、待您配合\n\n";
  bool any = false;
  for (const Task& task : open_tasks) {
    if (task.kind != "todo") continue;
    append(out, {"- ", task.title});
    if (!task.due_at.empty()) {
      out += "（";
      append_datetime_or_raw(out, task.due_at);
      out += "前）";
    }
    out += '\n';
    any = true;
  }
  out += any ? "\n" : "暂无需要您配合的事项。\n\n";

  out += "## 四、下一节点\n\n";
  any = false;
  for (const Task& task : open_tasks) {
    if (task.kind == "todo") continue;
    out += "- ";
    append_datetime_or_raw(out, task.due_at);
    append(out, {"\u3000", task.title, "（", task_kind_label(task.kind), "）\n"});
    any = true;
  }
  out += any ? "\n" : "暂无已安排的下一节点。\n\n";
}

void append_client_report_appendices(std::string& out, const ReportData& data, const ReportOptions& options) {
  if (options.include_attachments && !data.material_names.empty()) {
    out += "## 附：本期材料\n\n（以下为归档材料名称，原件保留在律师本地案卷中。）\n\n";
    for (const std::string_view name : data.material_names) append(out, {"- ", name, "\n"});
    out += '\n';
  }
  if (options.include_contacts && !data.parties.empty()) {
    out += "## 附：联系方式\n\n（本节由律师在导出前选择包含，请确认收件范围。）\n\n";
    for (const Party& party : data.parties)
      append(out,
             {"- ", party.name, "（", party_role_label(party.role), "）", or_text(party.phone, "未登记电话"), "\n"});
    out += '\n';
  }
  if (options.include_internal && data.internal_count >= 1) {
    out += "## 内部备注（请勿直接外发）\n\n";
    for (const WorkRecord& record : data.records)
      if (record.visibility == "internal") append(out, {"### ", record.title, "\n\n", record.body, "\n\n"});
  }
}

}  // namespace

ReportKind report_kind_of(std::string_view checked_code) {
  if (checked_code == "client_report") return ReportKind::ClientReport;
  if (checked_code == "review_summary") return ReportKind::ReviewSummary;
  return ReportKind::WorkLog;
}

std::string report_header(const CaseRecord& case_record, std::string_view from_text, std::string_view to_text,
                          std::string_view stage_option, Instant generated) {
  const std::string_view stage_override = trim_view(stage_option);
  const std::string_view stage = stage_override.empty() ? std::string_view(case_record.stage) : stage_override;
  return format_text("- 案件：{}\n- 案号：{}\n- 委托人：{}\n- 当前阶段：{}\n- 统计期间：{} 至 {}\n- 生成时间：{}\n",
                     {case_record.title, or_text(case_record.case_number, kNotFilled),
                      or_text(case_record.client_name, kNotFilled), or_text(stage, kNotFilled), from_text, to_text,
                      datetime_text_cn(generated)});
}

std::string work_log_body(const ReportData& data, const ReportOptions& options, std::string_view header) {
  std::string out;
  out.reserve(header.size() + data.case_record.title.size() + event_text_size(data.events) + 1024);
  append(out, {"# 办案日志 · ", data.case_record.title, "\n\n", header, "\n## 办案流水\n\n"});
  append_work_log_events(out, data.events, options);
  append_work_log_records(out, data.records, options);
  append_work_log_tasks(out, data.period_tasks);
  out += kWorkLogFooter;
  return out;
}

std::string client_report_body(const ReportData& data, const ReportOptions& options, std::string_view header) {
  std::string out;
  out.reserve(header.size() + event_text_size(data.events) + 1024);
  append(out, {"# 案件进展汇报\n\n**致：** ", or_text(data.case_record.client_name, "委托人"), "\n\n", header,
               "\n## 一、当前进展\n\n"});
  append_progress_sentence(out, data.case_record);
  out += "\n\n## 二、已做工作\n\n";
  append_client_report_events(out, data.events);
  append_client_report_tasks(out, data.open_tasks);
  append_client_report_appendices(out, data, options);
  out += kClientReportFooter;
  return out;
}

std::string review_summary_body(const ReportData& data, std::string_view header) {
  std::string out;
  out.reserve(header.size() + data.case_record.title.size() + event_text_size(data.events) + kReviewSummaryTail.size() +
              256);
  append(out, {"# 办案复盘（草稿） · ", data.case_record.title, "\n\n", header, "\n## 一、案件过程\n\n"});
  if (data.events.empty()) out += "本期没有已确认的办案事件。\n";
  for (const ReportEvent& event : data.events) {
    out += "- ";
    append_date_or_raw(out, event.occurred_at);
    append(out, {"\u3000", event_type_label(event.event_type), "：", event.title, "\n"});
    if (!event.summary.empty()) {
      out += "  ";
      append_joined_summary(out, event.summary);
      out += '\n';
    }
  }
  out += kReviewSummaryTail;
  return out;
}

std::string report_body(ReportKind kind, const ReportData& data, const ReportOptions& options,
                        std::string_view header) {
  switch (kind) {
    case ReportKind::WorkLog: return work_log_body(data, options, header);
    case ReportKind::ClientReport: return client_report_body(data, options, header);
    case ReportKind::ReviewSummary: return review_summary_body(data, header);
  }
  return review_summary_body(data, header);
}

}  // namespace qinghe
