#include "reports/stored_json.h"

#include <nlohmann/json.hpp>

namespace qinghe {

std::string read_stored_json(std::string_view stored, std::string_view unreadable) {
  try {
    // Re-dumping gives the canonical form even for a text another program
    // wrote with spaces or unsorted keys.
    return nlohmann::json::parse(stored).dump();
  } catch (const nlohmann::json::exception&) {
    return std::string(unreadable);
  }
}

}  // namespace qinghe
