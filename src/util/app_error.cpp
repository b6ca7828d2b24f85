#include "util/app_error.h"

#include <cstring>

#include "util/disk_full.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace qinghe {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

constexpr std::string_view kWireCodes[] = {"validation", "not_found", "conflict", "io",
                                           "db",         "json",      "export",   "internal"};

}  // namespace

AppError AppError::io_errno(int error_number) {
  if (is_disk_full_errno(error_number)) return io(IoFailure{error_number, std::string(kDiskFullText)});
  return io(IoFailure{error_number, std::strerror(error_number)});
}

AppError AppError::io(const std::error_code& code) {
  return io(IoFailure{code.category() == std::generic_category() || code.category() == std::system_category()
                          ? code.value()
                          : 0,
                      code.message()});
}

std::string AppError::display_text() const {
  return std::visit(Overloaded{
                        [](const Validation& e) { return e.message; },
                        [](const NotFound& e) {
                          return format_text("{}不存在：{}", {e.entity, e.id});
                        },
                        [](const Conflict& e) { return e.message; },
                        [](const Io& e) { return format_text("文件操作失败：{}", {e.source.text}); },
                        [](const Db& e) { return format_text("数据库操作失败：{}", {e.source.text}); },
                        [](const Json& e) { return format_text("数据格式错误：{}", {e.source.text}); },
                        [](const Export& e) { return format_text("导出失败：{}", {e.message}); },
                        [](const Internal& e) { return e.message; },
                    },
                    value_);
}

std::string_view AppError::wire_code() const { return kWireCodes[value_.index()]; }

std::optional<std::string> AppError::source_text() const {
  if (const auto* e = std::get_if<Io>(&value_)) return e->source.text;
  if (const auto* e = std::get_if<Db>(&value_)) return e->source.text;
  if (const auto* e = std::get_if<Json>(&value_)) return e->source.text;
  return std::nullopt;
}

std::string AppError::debug_text() const {
  const auto quoted = [](std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
  };
  return std::visit(
      Overloaded{
          [&](const Validation& e) { return "Validation(" + quoted(e.message) + ")"; },
          [&](const NotFound& e) { return "NotFound { entity: " + quoted(e.entity) + ", id: " + quoted(e.id) + " }"; },
          [&](const Conflict& e) { return "Conflict(" + quoted(e.message) + ")"; },
          [&](const Io& e) { return "Io(" + decimal_text(e.source.error_number) + ", " + quoted(e.source.text) + ")"; },
          [&](const Db& e) { return "Db(" + decimal_text(e.source.code) + ", " + quoted(e.source.text) + ")"; },
          [&](const Json& e) { return "Json(" + quoted(e.source.text) + ")"; },
          [&](const Export& e) { return "Export(" + quoted(e.message) + ")"; },
          [&](const Internal& e) { return "Internal(" + quoted(e.message) + ")"; },
      },
      value_);
}

bool operator==(const AppError& a, const AppError& b) {
  return a.kind() == b.kind() && a.debug_text() == b.debug_text();
}

AppError naming_path(AppError error, std::string_view path) {
  const auto prefixed = [&](const std::string& text) { return format_text("{}：{}", {path, text}); };
  if (auto* e = std::get_if<AppError::Io>(&error.value_)) e->source.text = prefixed(e->source.text);
  if (auto* e = std::get_if<AppError::Db>(&error.value_)) e->source.text = prefixed(e->source.text);
  return error;
}

std::string error_to_ipc(const AppError& error) {
  JsonWriter writer;
  writer.begin_object().field("code", error.wire_code()).field("message", error.display_text()).end_object();
  return writer.take();
}

}  // namespace qinghe
