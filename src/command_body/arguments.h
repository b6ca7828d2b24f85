#pragma once
// The shapes every domain's command arguments share. A command's argument
// struct holds its arguments under their keys, in the order the frame takes
// them; every argument is required (an absent key refuses the call). A record
// the page sends (an input or a filter) gives each member the default an
// absent key takes by its initialiser. The frame's argument decoding
// (commands/argument_decoding.cpp) describes every struct and record once, as
// a table of the keys on the wire.

#include <string>

namespace qinghe {

// An argument value kept as opaque JSON: its type and its compact text with
// object keys in ascending byte order at every depth.
struct JsonText {
  enum class Type { Null, Object, Array, Other };
  Type type = Type::Null;
  std::string compact = "null";
};

// workspace_info, material_check
struct NoArguments {};

// {"input": Record}: case_create, party_save, event_create, work_record_save,
// task_create, material_archive, report_preview, report_save.
template <class Record>
struct InputArguments {
  Record input;
};

// {"filter": Record}: case_list, event_list, task_list, material_list.
template <class Record>
struct FilterArguments {
  Record filter;
};

}  // namespace qinghe
