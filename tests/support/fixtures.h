#pragma once
// Small fixtures written straight into a test workspace's database, for tests
// of one area that need rows another area owns.

#include <string>
#include <string_view>

#include "support/command_harness.h"

namespace qinghe::testing {

// A case row with the given title and status ("active" or "archived").
std::string add_case(const TestWorkspace& workspace, std::string_view title = "张三诉李四买卖合同纠纷",
                     std::string_view status = "active");

// A confirmed event of the case, through the ledger's own insert.
std::string add_event(const TestWorkspace& workspace, std::string_view case_id,
                      std::string_view occurred_at = "2024-03-05T01:30:00.000Z", std::string_view event_type = "phone",
                      std::string_view title = "与委托人电话沟通");

}  // namespace qinghe::testing
