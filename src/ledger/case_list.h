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

// The statement the list runs for `filter`: the reference statement
// (kListCasesSql) with the filters that `filter` switches on written out and
// the others left out, the same rows in the same order. With neither a search
// nor a stage the list holds every case (or every active one) and its figures
// are counted in one pass over each table; a search or a stage usually lists
// a few cases, whose figures are counted case by case.
std::string_view list_cases_sql(const CaseFilter& filter);
// Binds the parameters that list_cases_sql(filter) names.
void bind_case_list(Statement& statement, const CaseFilter& filter);

// The listed cases written as one JSON array, each row as it is read. Filter
// texts are trimmed; an empty query or stage switches that filter off.
Status write_case_list(Connection& db, const CaseFilter& filter, JsonWriter& out);

}  // namespace qinghe
