#pragma once
// The main part of an exported DOCX package ("word/document.xml"): one
// WordprocessingML paragraph per line of a Markdown body, on an A4 page.

#include <string>
#include <string_view>

namespace qinghe {

// Line rules, per line (split at LF; a CR before the LF goes with it; a final
// LF starts no line): trailing White_Space removed, and an empty line is an
// empty paragraph; "### ", "## ", "# " make bold headings of 13, 15 and 18
// points (prefix removed), anything else 11-point body text; leading "- "
// pairs are removed, then every "**", then every backtick; the rest is
// escaped for XML. Characters XML 1.0 forbids are dropped from the body
// first, and bytes that are not UTF-8 become U+FFFD, so the part always
// parses.
std::string docx_document_xml(std::string_view body);

}  // namespace qinghe
