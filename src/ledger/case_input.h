#pragma once
// The one normalisation of a case's master data before create and update.

#include "ledger/ledger_arguments.h"
#include "util/result.h"

namespace qinghe {

inline constexpr std::string_view kDefaultCaseStage = "咨询";

// Every text trimmed; the title required ("案件名称不能为空"); an empty stage
// becomes "咨询"; a negative amount is refused ("标的额不能为负数"); a commission
// date other than empty or a "%Y-%m-%d" date is refused ("委托日期格式应为
// YYYY-MM-DD") and otherwise kept as typed. The first failure is returned.
Result<CaseInput> normalize_case_input(const CaseInput& input);

}  // namespace qinghe
