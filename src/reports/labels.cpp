/*
 * Maps coded vocabularies to Chinese display labels by scanning small constant tables, and renders
 * RFC 3339 texts as +08:00 dates or date-times. Each label is a view of a string literal, so it
 * stays valid for the whole program and can be kept without copying. The appending date helpers
 * write into a caller's text; the returning forms wrap them in a fresh string. A text that does
 * not parse is copied through unchanged rather than reported as an error.
 */
#include "reports/labels.h"

#include "util/time.h"

namespace qinghe {
namespace {

struct Label {
  std::string_view code;
  std::string_view label;
};

constexpr Label kEventTypeLabels[] = {{"phone", "电话"},        {"meeting", "会谈"},  {"wechat", "微信沟通"},
                                      {"material", "材料收发"}, {"document", "文书"}, {"hearing", "开庭"},
                                      {"other", "其他"}};
constexpr Label kTaskKindLabels[] = {{"todo", "待办"},
                                     {"deadline", "期限"},
                                     {"hearing", "开庭"},
                                     {"appointment", "日程"}};
constexpr Label kPartyRoleLabels[] = {
    {"client", "委托人"}, {"opponent", "对方当事人"}, {"contact", "联系人"}, {"court", "法院/机构"}, {"other", "其他"}};
constexpr Label kDeliverableKindLabels[] = {{"work_log", "办案日志"},
                                            {"client_report", "客户汇报"},
                                            {"review_summary", "复盘总结"}};

// A linear scan where the first matching code wins; the tables hold at most seven entries, so no
// index is built.
template <std::size_t N>
std::string_view look_up(const Label (&table)[N], std::string_view code, std::string_view fallback) {
  for (const Label& entry : table)
    if (entry.code == code) return entry.label;
  return fallback;
}

}  // namespace

// An unknown event type and the code "other" both give 其他, so the two cannot be told apart
// afterwards.
std::string_view event_type_label(std::string_view code) { return look_up(kEventTypeLabels, code, "其他"); }
std::string_view task_kind_label(std::string_view code) { return look_up(kTaskKindLabels, code, "事项"); }
std::string_view party_role_label(std::string_view code) { return look_up(kPartyRoleLabels, code, "其他"); }
std::string_view deliverable_kind_label(std::string_view code) {
  return look_up(kDeliverableKindLabels, code, "输出物");
}

// Only the shifted date is written; an instant at 17:00Z falls on the following +08:00 day, since
// 17 + 8 = 25.
void append_date_or_raw(std::string& out, std::string_view text) {
  const auto instant = parse_rfc3339(text);
  if (!instant) {
    out += text;
    return;
  }
  append_date_text(out, shift_to_cn_offset(*instant).date);
}

// The date and the time are joined by a single space; output is empty only when the input text is.
void append_datetime_or_raw(std::string& out, std::string_view text) {
  const auto instant = parse_rfc3339(text);
  if (!instant) {
    out += text;
    return;
  }
  const LocalDateTime local = shift_to_cn_offset(*instant);
  append_date_text(out, local.date);
  out.push_back(' ');
  append_time_text(out, local);
}

// Wrappers for one-off uses such as titles, where a fresh string is simpler than appending.
std::string date_text_or_raw(std::string_view text) {
  std::string out;
  append_date_or_raw(out, text);
  return out;
}

std::string datetime_text_or_raw(std::string_view text) {
  std::string out;
  append_datetime_or_raw(out, text);
  return out;
}

}  // namespace qinghe
