#pragma once
// Decoding of argument values. Every record and every command's argument
// struct (declared beside its domain: ledger/ledger_arguments.h,
// materials/material_arguments.h, reports/report_arguments.h,
// commands/workspace_commands.h) is described once, as a table of fields
// (key, kind, member), and decoded by generic routines:
// - a record from either of its two forms: an object (keys visited in
//   ascending byte order, unknown keys ignored) or an array of its fields in
//   declaration order. Failures are the JSON reader's description, e.g.
//   "invalid type: null, expected struct CaseInput" or "missing field `title`";
// - a command's arguments from the argument object, taken one by one in
//   declaration order: the first that is absent or does not decode refuses
//   the call, and later ones are not looked at.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "util/result.h"

namespace qinghe {

template <class Record>
Result<Record, std::string> decode_record(const nlohmann::json& value);

// Why a command's arguments were refused.
struct ArgumentRefusal {
  enum class Reason {
    NotAnObject,  // the payload is not a JSON object (only for a command that takes arguments)
    Missing,      // no value under `key`
    Invalid,      // the value under `key` does not decode; `description` says why
  };
  Reason reason;
  std::string_view key;
  std::string description;
};

template <class Arguments>
Result<Arguments, ArgumentRefusal> decode_arguments(const nlohmann::json& payload);

// The keys of a command's arguments, in the order the frame takes them.
template <class Arguments>
std::vector<std::string_view> argument_keys();

// How a JSON value is named in decoding messages: null, boolean `true`,
// integer `5`, floating point `1.5`, string "abc", sequence, map.
std::string describe_json_value(const nlohmann::json& value);

}  // namespace qinghe
