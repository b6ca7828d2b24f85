#pragma once
// Decoding of argument values into records. Every record is described once,
// as a table of fields (key, kind, member), and decoded by one generic
// routine from either of its two forms: an object (keys visited in ascending
// byte order, unknown keys ignored) or an array of its fields in declaration
// order. Failures are the JSON reader's description, e.g.
// "invalid type: null, expected struct CaseInput" or "missing field `title`".

#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "commands/records.h"

namespace qinghe {

template <class Record>
std::expected<Record, std::string> decode_record(const nlohmann::json& value);

std::expected<std::string, std::string> decode_text(const nlohmann::json& value);
std::expected<std::vector<std::string>, std::string> decode_text_list(const nlohmann::json& value);

// How a JSON value is named in decoding messages: null, boolean `true`,
// integer `5`, floating point `1.5`, string "abc", sequence, map.
std::string describe_json_value(const nlohmann::json& value);

}  // namespace qinghe
