#pragma once
// A start-up that fails before the page shows (no writable workspace, a file
// in the way, a damaged database): the message goes to standard error and,
// because a start from the desktop's launcher has no terminal to read it in,
// into a modal error dialog with the same text. Returns once the user has
// closed the dialog; the caller then ends the program with a failure status.
// Main thread.

#include <string_view>

namespace qinghe::shell {

void report_startup_failure(std::string_view text);

}  // namespace qinghe::shell
