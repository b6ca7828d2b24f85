#pragma once
// The bodies of the five report commands (report_commands.cpp), called by the
// command table. A body runs inside the frame and returns its reply as JSON
// text, or the AppError the frame turns into the error reply.

#include <string>

#include "command_body/context.h"
#include "ledger/ledger_arguments.h"
#include "reports/report_arguments.h"
#include "util/result.h"

namespace qinghe::bodies {

// Generates a preview and writes nothing.
Result<std::string> report_preview(const DatabaseContext&, const InputArguments<ReportPreviewInput>&);
Result<std::string> report_save(const DatabaseContext&, const InputArguments<ReportSaveInput>&);
// An empty case id lists the deliverables of every case.
Result<std::string> report_list(const DatabaseContext&, const CaseIdArguments&);
Result<std::string> report_get(const DatabaseContext&, const DeliverableIdArguments&);
Result<std::string> report_export(const DatabaseContext&, const ReportExportArguments&);

}  // namespace qinghe::bodies
