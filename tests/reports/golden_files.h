#pragma once
// The expected outputs kept byte for byte under tests/reports/golden/
// (trailing spaces included: the empty summary line of the work log is two
// spaces).

#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace qinghe::testing {

inline std::string golden(std::string_view name) {
  return read_file(std::string(QINGHE_SOURCE_DIR) + "/tests/reports/golden/" + std::string(name));
}

}  // namespace qinghe::testing
