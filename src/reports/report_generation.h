#pragma once
// generate_report: one case's records of one period turned into a preview of
// a work log, a client report or a review summary. Reads only; writes nothing.

#include "db/connection.h"
#include "reports/report_arguments.h"
#include "reports/report_preview.h"
#include "util/result.h"

namespace qinghe {

// Checks the kind ("输出物类型"), then parses from and to (from first) and
// refuses a from after to ("开始时间不能晚于结束时间"); loads the case
// (NotFound 案件) and gathers its parties, the confirmed events that occurred
// in the period, the confirmed work records created in it, and its tasks
// (candidates never). Both bounds are inclusive. periodStart and periodEnd
// answer the bounds exactly as sent; the events are chosen by the instants
// the bounds denote, whatever offset or precision the texts were written with.
Result<ReportPreview> generate_report(Connection& db, const ReportPreviewInput& input);

}  // namespace qinghe
