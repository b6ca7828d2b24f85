/*
 * Derives a display name, a lower-cased extension, a media kind and a media type from a path's
 * last component alone, without touching the file. The kind and the type come from two fixed
 * extension tables searched in order. An extension missing from a table gives "other" or
 * application/octet-stream. Both lookups go through file_extension, so "Scan.PDF" gets kind "pdf"
 * and type application/pdf.
 */
#include "materials/media_types.h"

#include <utility>

#include "util/file_names.h"
#include "util/text.h"

namespace qinghe {
namespace {

constexpr std::string_view kFallbackName = "附件";
constexpr std::string_view kOctetStream = "application/octet-stream";

struct KindRule {
  std::string_view extension;
  std::string_view kind;
};

// Some extensions have a kind but no entry in kTypeRules, such as heic, bmp, wps, ppt, htm, eml or
// msg; their media type falls back to application/octet-stream.
constexpr KindRule kKindRules[] = {
    {"png", "image"},    {"jpg", "image"},     {"jpeg", "image"},   {"gif", "image"},     {"bmp", "image"},
    {"webp", "image"},   {"heic", "image"},    {"pdf", "pdf"},      {"doc", "document"},  {"docx", "document"},
    {"xls", "document"}, {"xlsx", "document"}, {"ppt", "document"}, {"pptx", "document"}, {"wps", "document"},
    {"txt", "text"},     {"md", "text"},       {"csv", "text"},     {"json", "text"},     {"htm", "text"},
    {"html", "text"},    {"eml", "mail"},      {"msg", "mail"},
};

struct TypeRule {
  std::string_view extension;
  std::string_view type;
};

constexpr TypeRule kTypeRules[] = {
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"pdf", "application/pdf"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"txt", "text/plain"},
    {"md", "text/markdown"},
    {"csv", "text/csv"},
    {"json", "application/json"},
};

// Lower-cases only A to Z, so the bytes of a multi-byte UTF-8 extension are left unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string picked_file_name(std::string_view path) {
  const std::string_view component = final_path_component(path);
  if (component.empty() || !is_valid_utf8(component)) return std::string(kFallbackName);
  return std::string(component);
}

std::optional<std::string> file_extension(std::string_view path) {
  const std::string_view component = final_path_component(path);
  const std::size_t dot = component.rfind('.');
  // A dot at position 0 marks a name such as ".env", which gets no extension; "x.tar.gz" gives
  // "gz" because rfind takes the last dot.
  if (component.empty() || dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = component.substr(dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  return ascii_lower(extension);
}

std::string_view media_kind_of(std::string_view path) {
  const std::optional<std::string> extension = file_extension(path);
  if (extension)
    for (const KindRule& rule : kKindRules)
      if (rule.extension == *extension) return rule.kind;
  return "other";
}

std::string_view media_type_of(std::string_view path) {
  const std::optional<std::string> extension = file_extension(path);
  if (extension)
    for (const TypeRule& rule : kTypeRules)
      if (rule.extension == *extension) return rule.type;
  return kOctetStream;
}

}  // namespace qinghe
