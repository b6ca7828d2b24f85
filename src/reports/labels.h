#pragma once
// Chinese display labels of the coded vocabularies, as the report texts, the
// report titles and the export file names show them, and the two renderings
// of instants that report texts use. A code outside a table takes the table's
// fallback label; codes compare byte for byte.

#include <string>
#include <string_view>

namespace qinghe {

std::string_view event_type_label(std::string_view code);        // fallback 其他
std::string_view task_kind_label(std::string_view code);         // fallback 事项
std::string_view party_role_label(std::string_view code);        // fallback 其他
std::string_view deliverable_kind_label(std::string_view code);  // fallback 输出物

// The +08:00 date ("%Y-%m-%d") of an RFC 3339 text, or the text unchanged
// when it does not parse.
std::string date_text_or_raw(std::string_view text);
// The same with "%Y-%m-%d %H:%M".
std::string datetime_text_or_raw(std::string_view text);
// Both appended to `out`, for the report bodies' thousands of lines.
void append_date_or_raw(std::string& out, std::string_view text);
void append_datetime_or_raw(std::string& out, std::string_view text);

}  // namespace qinghe
