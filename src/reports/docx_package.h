#pragma once
// The DOCX package of a deliverable body, assembled in memory.

#include <string>
#include <string_view>

#include "util/result.h"

namespace qinghe {

// A ZIP archive of four parts in this order: "[Content_Types].xml",
// "_rels/.rels", "word/document.xml" (docx_document_xml of the body) and
// "word/_rels/document.xml.rels". Every entry is DEFLATE level 6, dated
// 1980-01-01 00:00:00, mode 0644, with no extra field or comment, so the same
// body always gives the same bytes. A failure of the ZIP writer is Export
// with the writer's description.
Result<std::string> build_docx(std::string_view body);

}  // namespace qinghe
