/*
 * Builds a normalised copy of a case's master data. It trims every text field and checks the
 * title, the amount and the commission date, returning the first validation error it meets.
 */
#include "ledger/case_input.h"

#include "util/checks.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe {

Result<CaseInput> normalize_case_input(const CaseInput& input) {
  CaseInput normal;
  normal.title = TRY(required_text("案件名称", input.title));
  normal.case_number = trim(input.case_number);
  normal.cause = trim(input.cause);
  normal.stage = trim(input.stage);
  normal.representation = trim(input.representation);
  normal.client_name = trim(input.client_name);
  normal.opponent_name = trim(input.opponent_name);
  normal.court = trim(input.court);
  normal.lawyer = trim(input.lawyer);
  normal.commissioned_on = trim(input.commissioned_on);
  normal.summary = trim(input.summary);
  // Checked after trimming, so a stage of only spaces also becomes the default.
  if (normal.stage.empty()) normal.stage = kDefaultCaseStage;

  if (input.amount_cents && *input.amount_cents < 0) return AppError::validation("标的额不能为负数");
  normal.amount_cents = input.amount_cents;

  // An empty date passes. Otherwise the parsed value is discarded, and only the trimmed text is
  // stored.
  if (!normal.commissioned_on.empty() && !parse_date_ymd(normal.commissioned_on))
    return AppError::validation("委托日期格式应为 YYYY-MM-DD");
  return normal;
}

}  // namespace qinghe
