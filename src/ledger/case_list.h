#pragma once
// The searchable case list: every case that passes the filter, with its
// party count and the figures of a case detail, most recently changed first.

#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "ledger/case_detail.h"
#include "ledger/ledger_arguments.h"
#include "util/json_writer.h"

namespace qinghe {

// One listed case, owned (CaseSummary) or borrowed from the list's row.
template <class Text>
struct BasicCaseSummary {
  BasicCaseRecord<Text> record;
  std::int64_t party_count = 0;
  BasicCaseFigures<Text> figures;
};
using CaseSummary = BasicCaseSummary<std::string>;

// The search text as a LIKE pattern for ESCAPE '\': backslash, percent sign and
// underscore are escaped (backslash first), then the text is wrapped in '%'.
std::string case_search_pattern(std::string_view query);

// The statement the list runs for the trimmed query and stage: with neither,
// the list holds every case (or every active one), and the figures are counted
// in one pass over each table; a search or a stage usually lists a few cases,
// whose figures are counted case by case.
std::string_view list_cases_sql(std::string_view query, std::string_view stage);

// The listed cases written as one JSON array, each row as it is read. Filter
// texts are trimmed; an empty query or stage switches that filter off.
Status write_case_list(Connection& db, const CaseFilter& filter, JsonWriter& out);

}  // namespace qinghe
