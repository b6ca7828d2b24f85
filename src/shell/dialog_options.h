#pragma once
// The open-file dialog's request and answer, as the page's `open(options)`
// sends and receives them:
//   options {title, multiple, directory, filters: [{name, extensions: ["pdf", …]}]}
//   answer  a path (single choice), a list of paths (multiple), or null (cancelled)
// Pure functions: any thread.

#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace qinghe::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;  // glob patterns for the file chooser
};

struct DialogOptions {
  std::string title = "打开";
  bool multiple = false;
  bool directory = false;
  std::vector<FileFilter> filters;
};

// Reads the options JSON text; every key is optional, a key of the wrong type
// is an error text naming it.
Result<DialogOptions, std::string> parse_dialog_options(std::string_view json);

// "pdf" → "*.[pP][dD][fF]" (matches any letter case); "*" → "*" (all files).
// Glob metacharacters inside an extension match only themselves.
std::string extension_pattern(std::string_view extension);

// The answer JSON: null when nothing was chosen, else a string or a list.
std::string dialog_answer_json(const std::vector<std::string>& paths, bool multiple);

// Test builds: a JSON array of prepared answers, each null, a path or a list
// of paths, returned as their JSON texts in order; an error text otherwise.
Result<std::vector<std::string>, std::string> parse_prepared_dialog_answers(std::string_view json);

}  // namespace qinghe::shell
