#pragma once
// The arguments of the report commands: the records the page sends and the
// argument structs (command_body/arguments.h says how both are read).
// report_list takes the ledger's CaseIdArguments.

#include <string>
#include <vector>

#include "command_body/arguments.h"

namespace qinghe {

struct ReportOptions {
  bool include_internal = false;
  bool include_contacts = false;
  bool include_attachments = false;
  std::string stage;
  std::vector<std::string> event_types;
};

struct ReportPreviewInput {
  std::string case_id;
  std::string kind;
  std::string from;
  std::string to;
  ReportOptions options;
};

struct ReportSaveInput {
  std::string case_id;
  std::string kind;
  std::string title;
  std::string period_start;
  std::string period_end;
  std::string body;
  std::string format;
  JsonText options;
  JsonText source_refs;
};

// report_get
struct DeliverableIdArguments {
  std::string deliverable_id;
};

struct ReportExportArguments {
  std::string deliverable_id;
  std::string format;
};

}  // namespace qinghe
