#pragma once
// The coded lists of the deliverables, in their checking order.

#include <string_view>

namespace qinghe {

inline constexpr std::string_view kDeliverableKinds[] = {"work_log", "client_report", "review_summary"};
inline constexpr std::string_view kExportFormats[] = {"markdown", "docx"};
inline constexpr std::string_view kSourceRefKinds[] = {"event", "work_record", "material"};

inline constexpr std::string_view kDeliverableKindLabel = "输出物类型";
inline constexpr std::string_view kExportFormatLabel = "导出格式";

}  // namespace qinghe
