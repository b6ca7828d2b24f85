/*
 * Implements the error type's text forms and checks its layout at compile time. The two
 * static_asserts make each Variant alternative sit at the index of its Kind and carry its own wire
 * code, which kind() and wire_code() depend on. display_text and debug_text dispatch on the held
 * alternative through std::visit with one lambda per alternative, so an alternative left without a
 * lambda fails to compile. Equality, naming_path and error_to_ipc are built on these text forms.
 */
#include "util/app_error.h"

#include <cstring>
#include <iterator>
#include <utility>

#include "util/disk_full.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace qinghe {
namespace {

// A visitor made of several lambdas whose call operators overload one another; it is built with
// braces, so its template arguments are deduced from the lambdas.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

// Every alternative sits at the position of its kind, so kind() reads the
// index; and no two alternatives share a wire code.
template <std::size_t... I>
consteval bool alternatives_in_kind_order(std::index_sequence<I...>) {
  // Folds && over every index, e.g. Io at index 3 must declare Kind::Io, whose value is 3.
  return ((std::variant_alternative_t<I, AppError::Variant>::kind == static_cast<AppError::Kind>(I)) && ...);
}
template <std::size_t... I>
consteval bool wire_codes_distinct(std::index_sequence<I...>) {
  // A pairwise comparison, evaluated only while compiling, over the eight alternatives.
  constexpr std::string_view codes[] = {std::variant_alternative_t<I, AppError::Variant>::code...};
  for (std::size_t i = 0; i < std::size(codes); ++i)
    for (std::size_t j = i + 1; j < std::size(codes); ++j)
      if (codes[i] == codes[j]) return false;
  return true;
}
constexpr auto kAlternatives = std::make_index_sequence<std::variant_size_v<AppError::Variant>>();
// A failing check stops the build with its message, so no run-time test of the layout is needed.
static_assert(alternatives_in_kind_order(kAlternatives), "an AppError alternative is out of its kind's place");
static_assert(wire_codes_distinct(kAlternatives), "two AppError alternatives share a wire code");

}  // namespace

// The errno is kept in every case; only the text changes for full-disk errnos and EROFS.
AppError AppError::io_errno(int error_number) {
  if (is_disk_full_errno(error_number)) return io(IoFailure{error_number, std::string(kDiskFullText)});
  if (error_number == EROFS) return io(IoFailure{error_number, std::string(kNotWritableText)});
  return io(IoFailure{error_number, std::strerror(error_number)});
}

AppError AppError::io(const std::error_code& code) {
  // Only the generic and system categories hold errno-like values; any other category's value
  // would mean something else, so it becomes 0 and only the message is kept.
  return io(IoFailure{code.category() == std::generic_category() || code.category() == std::system_category()
                          ? code.value()
                          : 0,
                      code.message()});
}

// Validation, Conflict and Internal show their message unchanged; the others wrap their payload in
// a fixed prefix, e.g. NotFound{"案件","7"} reads "案件不存在：7".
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

std::string_view AppError::wire_code() const {
  return std::visit([](const auto& alternative) { return alternative.code; }, value_);
}

// The other variants give nullopt rather than an empty string, so an empty inner message can still
// be told apart from no source at all.
std::optional<std::string> AppError::source_text() const {
  if (const auto* e = std::get_if<Io>(&value_)) return e->source.text;
  if (const auto* e = std::get_if<Db>(&value_)) return e->source.text;
  if (const auto* e = std::get_if<Json>(&value_)) return e->source.text;
  return std::nullopt;
}

// Each payload text is escaped as a JSON string, so quotes inside it cannot run two fields
// together; Io and Db also print their numeric codes.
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
  // Comparing the debug texts covers every field, errno and SQLite code included, without writing
  // a comparison for each alternative.
  return a.kind() == b.kind() && a.debug_text() == b.debug_text();
}

// Edits the error it receives by value; afterwards display_text reads as prefix, path, separator,
// then the system text.
AppError naming_path(AppError error, std::string_view path) {
  const auto prefixed = [&](const std::string& text) { return format_text("{}：{}", {path, text}); };
  if (auto* e = std::get_if<AppError::Io>(&error.value_)) e->source.text = prefixed(e->source.text);
  if (auto* e = std::get_if<AppError::Db>(&error.value_)) e->source.text = prefixed(e->source.text);
  return error;
}

std::string error_to_ipc(const AppError& error) {
  JsonWriter writer;
  // The message is the user-facing display text, never the debug text.
  writer.begin_object().field("code", error.wire_code()).field("message", error.display_text()).end_object();
  return writer.take();
}

}  // namespace qinghe
