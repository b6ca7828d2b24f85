#pragma once
// The arguments of the material commands: the records the page sends and the
// argument structs (command_body/arguments.h says how both are read).

#include <optional>
#include <string>
#include <vector>

#include "command_body/arguments.h"

namespace qinghe {

struct NewMaterialEvent {
  std::string title;
  std::string summary;
  std::string occurred_at;
  std::string participants;
};

struct MaterialArchiveInput {
  std::string case_id;
  std::optional<std::string> event_id;
  std::optional<NewMaterialEvent> new_event;
  std::string category;
  std::string source;
  std::string note;
  std::vector<std::string> paths;
};

struct MaterialFilter {
  std::optional<std::string> case_id;
  std::string query;
  std::string category;
  std::optional<std::string> from;
  std::optional<std::string> to;
};

// material_preview
struct PathsArguments {
  std::vector<std::string> paths;
};

// material_open, material_reveal
struct MaterialIdArguments {
  std::string material_id;
};

struct MaterialRelocateArguments {
  std::string material_id;
  std::string new_path;
};

}  // namespace qinghe
