#include "reports/docx_document.h"

#include <algorithm>
#include <optional>

#include "util/text.h"

namespace qinghe {
namespace {

constexpr std::string_view kDocumentStart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
constexpr std::string_view kDocumentEnd =
    R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
    R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr></w:body></w:document>)";

constexpr std::string_view kEmptyParagraph = "<w:p/>";
constexpr std::string_view kParagraphStart =
    R"(<w:p><w:pPr><w:spacing w:before="80" w:after="80"/></w:pPr><w:r><w:rPr>)";
constexpr std::string_view kBold = "<w:b/>";
constexpr std::string_view kSizeStart = R"(<w:sz w:val=")";
constexpr std::string_view kSizeMiddle = R"("/><w:szCs w:val=")";
constexpr std::string_view kSizeEnd =
    R"("/><w:rFonts w:ascii="Segoe UI" w:eastAsia="微软雅黑"/></w:rPr><w:t xml:space="preserve">)";
constexpr std::string_view kParagraphEnd = "</w:t></w:r></w:p>";

struct LineStyle {
  std::string_view prefix;
  std::string_view size;  // half-points
  bool bold;
};

constexpr LineStyle kHeadingStyles[] = {{"### ", "26", true}, {"## ", "30", true}, {"# ", "36", true}};
constexpr LineStyle kBodyStyle = {"", "22", false};

// XML 1.0 admits tab, LF and CR below U+0020, and neither U+FFFE nor U+FFFF.
bool is_xml_forbidden(char32_t c) {
  return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF;
}

// Whether the body holds a character XML 1.0 forbids or a byte sequence that
// is not UTF-8; one pass, fast over plain ASCII.
bool needs_cleaning(std::string_view text) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      if (is_xml_forbidden(lead)) return true;
      ++i;
      continue;
    }
    const Utf8Unit unit = decode_utf8(text, i);
    if (!unit.valid || is_xml_forbidden(unit.code_point)) return true;
    i += unit.length;
  }
  return false;
}

// The body without XML-forbidden characters and with invalid bytes replaced,
// or none when it is already clean (the common case, copied never).
std::optional<std::string> cleaned_for_xml(std::string_view body) {
  if (!needs_cleaning(body)) return std::nullopt;
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size();) {
    const char32_t c = next_code_point(body, i);
    if (!is_xml_forbidden(c)) append_utf8(out, c);
  }
  return out;
}

const LineStyle& style_of(std::string_view line) {
  for (const LineStyle& style : kHeadingStyles)
    if (line.starts_with(style.prefix)) return style;
  return kBodyStyle;
}

// Appends `text` without backticks, with the five XML escapes, copying the
// runs between special characters whole.
void append_escaped(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view replacement;
    switch (text[i]) {
      case '&': replacement = "&amp;"; break;
      case '<': replacement = "&lt;"; break;
      case '>': replacement = "&gt;"; break;
      case '"': replacement = "&quot;"; break;
      case '\'': replacement = "&apos;"; break;
      case '`': break;  // backticks never reach the document
      default: continue;
    }
    out.append(text.substr(run, i - run)).append(replacement);
    run = i + 1;
  }
  out.append(text.substr(run));
}

void append_paragraph(std::string& out, std::string_view raw_line) {
  std::string_view line = trim_end_view(raw_line);
  if (line.empty()) {
    out.append(kEmptyParagraph);
    return;
  }
  const LineStyle& style = style_of(line);
  line.remove_prefix(style.prefix.size());
  while (line.starts_with("- ")) line.remove_prefix(2);

  out.append(kParagraphStart);
  if (style.bold) out.append(kBold);
  out.append(kSizeStart).append(style.size).append(kSizeMiddle).append(style.size).append(kSizeEnd);
  // Every "**" goes first, then every backtick: escaping the pieces between
  // the "**" marks one by one (backticks skipped) gives the same text.
  for (std::size_t i = 0; i <= line.size();) {
    const std::size_t marks = line.find("**", i);
    const std::size_t end = marks == std::string_view::npos ? line.size() : marks;
    append_escaped(out, line.substr(i, end - i));
    i = end + 2;
  }
  out.append(kParagraphEnd);
}

}  // namespace

std::string docx_document_xml(std::string_view body) {
  const std::optional<std::string> cleaned = cleaned_for_xml(body);
  const std::string_view text = cleaned ? std::string_view(*cleaned) : body;

  // Room for every paragraph's markup plus some escapes, so the text grows once.
  constexpr std::size_t kMarkupPerLine = 240;
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  std::string out;
  out.reserve(kDocumentStart.size() + kDocumentEnd.size() + text.size() + text.size() / 8 + lines * kMarkupPerLine);
  out.append(kDocumentStart);
  for (std::size_t position = 0; position < text.size();) {
    const std::size_t feed = text.find('\n', position);
    std::string_view line;
    if (feed == std::string_view::npos) {
      line = text.substr(position);
      position = text.size();
    } else {
      line = text.substr(position, feed - position);
      position = feed + 1;
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    append_paragraph(out, line);
  }
  out.append(kDocumentEnd);
  return out;
}

}  // namespace qinghe
