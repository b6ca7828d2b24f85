#pragma once
// The Markdown bodies of the three report kinds and the header block they
// share. The texts are the exact text of a fresh preview: the builders only
// arrange what the generator gathered, insert values as stored (no escaping,
// no trimming unless stated) and cannot fail.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/case_detail.h"
#include "ledger/case_record.h"
#include "ledger/event_reads.h"
#include "ledger/task_record.h"
#include "ledger/work_records.h"
#include "reports/report_arguments.h"
#include "util/time.h"

namespace qinghe {

enum class ReportKind { WorkLog, ClientReport, ReviewSummary };

// The kind of a code already checked against kDeliverableKinds.
ReportKind report_kind_of(std::string_view checked_code);

// An included event with its materials, its texts borrowed from where the
// generation keeps them (KeptTexts).
struct ReportEvent : BasicEventFields<std::string_view> {
  std::vector<BasicEventMaterialRef<std::string_view>> materials;  // oldest archived first
};

// What one generation gathered, each list in the order the texts show it.
struct ReportData {
  CaseRecord case_record;
  std::vector<Party> parties;                    // role order; also the contacts
  std::vector<ReportEvent> events;               // included events, newest first, with materials
  std::vector<WorkRecord> records;               // included records, latest saved first
  std::vector<Task> period_tasks;                // not cancelled, due in the period; earliest due first
  std::vector<Task> open_tasks;                  // open whatever their due time; earliest due first
  std::vector<std::string_view> material_names;  // of every included event, event by event
  std::int64_t internal_count = 0;               // included records that are internal
};

// The six-line header block. `from_text` and `to_text` are the period bounds
// as rendered for display; a stage option that is not empty after trimming
// replaces the case's stage; `generated` is the instant shown as 生成时间.
std::string report_header(const CaseRecord& case_record, std::string_view from_text, std::string_view to_text,
                          std::string_view stage_option, Instant generated);

std::string work_log_body(const ReportData& data, const ReportOptions& options, std::string_view header);
std::string client_report_body(const ReportData& data, const ReportOptions& options, std::string_view header);
// The switches do not change the review summary; only the header may differ.
std::string review_summary_body(const ReportData& data, std::string_view header);

std::string report_body(ReportKind kind, const ReportData& data, const ReportOptions& options, std::string_view header);

}  // namespace qinghe
