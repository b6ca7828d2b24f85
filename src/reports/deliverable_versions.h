#pragma once
// Saving a deliverable as a new numbered version. Versions count per case and
// kind from 1 and are never overwritten; only an export later records itself
// on the row.

#include <cstdint>
#include <string_view>

#include "db/connection.h"
#include "reports/deliverable_record.h"
#include "reports/report_arguments.h"
#include "util/result.h"

namespace qinghe {

// The next version number of (case, kind): one above the highest saved, 1 for the first.
Result<std::int64_t> next_deliverable_version(Connection& db, std::string_view case_id, std::string_view kind);

// Checks the input (case, kind, format, title, body, period, options,
// sourceRefs, in that order; the first failure answers and nothing is
// written), inserts the next version and answers it as read back. The
// number is read and inserted in one transaction under the write lock, so
// saves of several processes at once each take the next number.
Result<Deliverable> save_deliverable(Connection& db, const ReportSaveInput& input);

}  // namespace qinghe
