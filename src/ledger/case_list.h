#pragma once
// The searchable case list: every case that passes the filter, with its
// party count and the figures of a case detail, most recently changed first.

#include <string>
#include <string_view>
#include <vector>

#include "commands/records.h"
#include "db/connection.h"
#include "ledger/case_detail.h"
#include "util/json_writer.h"

namespace qinghe {

struct CaseSummary {
  CaseRecord record;
  std::int64_t party_count = 0;
  CaseFigures figures;
};

// The search text as a LIKE pattern for ESCAPE '\': backslash, percent sign and
// underscore are escaped (backslash first), then the text is wrapped in '%'.
std::string case_search_pattern(std::string_view query);

// Filter texts are trimmed; an empty query or stage switches that filter off.
Result<std::vector<CaseSummary>> list_cases(Connection& db, const CaseFilter& filter);
void write_case_summary(JsonWriter& out, const CaseSummary& summary);

}  // namespace qinghe
