#pragma once
// The writes of a case's own row: create (with its client and opponent
// parties), update, archive and restore. Each answers the case detail read
// back after the write.

#include <string_view>

#include "db/connection.h"
#include "ledger/case_detail.h"
#include "ledger/ledger_arguments.h"

namespace qinghe {

// Normalises the input, then writes the case and up to two parties in one
// transaction; on failure nothing remains.
Result<CaseDetail> create_case(Connection& db, const CaseInput& input);
// NotFound 案件 for a missing case comes before any check of the input. The
// status and the parties are left as they are.
Result<CaseDetail> update_case(Connection& db, std::string_view case_id, const CaseInput& input);
// Set the status whatever it was before; NotFound 案件 when no row changed.
Result<CaseDetail> archive_case(Connection& db, std::string_view case_id);
Result<CaseDetail> restore_case(Connection& db, std::string_view case_id);

}  // namespace qinghe
