/*
 * Turns the page's open-dialog JSON into DialogOptions and turns the chosen paths back into answer
 * JSON. parse_dialog_options parses the text and hands the value to read_options, which checks
 * each optional key and reads each filter through read_filter. Both a parse exception and a
 * wrong-typed key end in one error text under a shared prefix. extension_pattern builds each
 * filter's globs; parse_prepared_dialog_answers checks test answers with is_path_answer.
 */
#include "shell/dialog_options.h"

#include <nlohmann/json.hpp>

#include "util/json_writer.h"
#include "util/text.h"

namespace qinghe::shell {
namespace {

using nlohmann::json;

// A filter with neither key is accepted, with an empty name and no patterns; the first extension
// that is not a string rejects the whole filter.
Result<FileFilter, std::string> read_filter(const json& value) {
  if (!value.is_object()) return std::unexpected("filters 的每一项必须是对象");
  FileFilter filter;
  if (auto name = value.find("name"); name != value.end()) {
    if (!name->is_string()) return std::unexpected("filters.name 必须是文本");
    filter.name = name->get<std::string>();
  }
  if (auto extensions = value.find("extensions"); extensions != value.end()) {
    if (!extensions->is_array()) return std::unexpected("filters.extensions 必须是文本列表");
    for (const auto& extension : *extensions) {
      if (!extension.is_string()) return std::unexpected("filters.extensions 必须是文本列表");
      filter.patterns.push_back(extension_pattern(extension.get<std::string>()));
    }
  }
  return filter;
}

Result<DialogOptions, std::string> read_options(const json& value) {
  if (!value.is_object()) return std::unexpected("参数必须是对象");
  DialogOptions options;
  // A null title counts as absent, so the default title stays.
  if (auto title = value.find("title"); title != value.end() && !title->is_null()) {
    if (!title->is_string()) return std::unexpected("title 必须是文本");
    options.title = title->get<std::string>();
  }
  // Each pair links a key to the field it sets, so both flags share one check, and the error text
  // names the key that was wrong.
  for (auto [key, target] : {std::pair{"multiple", &options.multiple}, std::pair{"directory", &options.directory}}) {
    if (auto flag = value.find(key); flag != value.end()) {
      if (!flag->is_boolean()) return std::unexpected(format_text("{} 必须是布尔值", {key}));
      *target = flag->get<bool>();
    }
  }
  if (auto filters = value.find("filters"); filters != value.end()) {
    if (!filters->is_array()) return std::unexpected("filters 必须是列表");
    for (const auto& item : *filters) {
      auto filter = read_filter(item);
      // One bad filter fails the whole options object with that filter's error text.
      if (!filter) return std::unexpected(filter.error());
      options.filters.push_back(std::move(*filter));
    }
  }
  return options;
}

bool is_path_answer(const json& value) {
  if (value.is_null() || value.is_string()) return true;
  if (!value.is_array()) return false;
  for (const auto& item : value)
    if (!item.is_string()) return false;
  return true;
}

}  // namespace

Result<DialogOptions, std::string> parse_dialog_options(std::string_view text) {
  try {
    auto options = read_options(json::parse(text));
    if (!options) return std::unexpected(format_text("文件对话框的参数不正确：{}", {options.error()}));
    return options;
  } catch (const json::exception& error) {
    return std::unexpected(format_text("文件对话框的参数不正确：{}", {error.what()}));
  }
}

std::string extension_pattern(std::string_view extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  // A letter becomes a two-case bracket and a glob metacharacter a one-character bracket, so
  // "Tar?" gives "*.[tT][aA][rR][?]". Other bytes, a dot or non-ASCII ones included, pass through
  // unchanged; an empty extension gives "*.".
  for (char c : extension) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (lower || upper) {
      const char other = lower ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c - 'A' + 'a');
      pattern += '[';
      pattern += lower ? c : other;
      pattern += lower ? other : c;
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::string dialog_answer_json(const std::vector<std::string>& paths, bool multiple) {
  JsonWriter writer;
  // Nothing chosen gives null even when multiple is set; with multiple unset, only the first path
  // is written.
  if (paths.empty()) return writer.null().take();
  if (!multiple) return writer.string(paths.front()).take();
  writer.begin_array();
  for (const auto& path : paths) writer.string(path);
  return writer.end_array().take();
}

Result<std::vector<std::string>, std::string> parse_prepared_dialog_answers(std::string_view text) {
  try {
    const json answers = json::parse(text);
    if (!answers.is_array()) return std::unexpected("prepared dialog answers must be a JSON array");
    std::vector<std::string> out;
    for (const auto& answer : answers) {
      if (!is_path_answer(answer))
        return std::unexpected("each prepared answer must be null, a path or a list of paths");
      // Each answer is kept as its JSON text, so [null, "/a"] yields "null" and "\"/a\"", ready to
      // be handed to the page as it stands.
      out.push_back(answer.dump());
    }
    return out;
  } catch (const json::exception& error) {
    return std::unexpected(std::string("prepared dialog answers: ") + error.what());
  }
}

}  // namespace qinghe::shell
