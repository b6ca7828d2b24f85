// The display labels that report texts, titles and export names share, and
// the two renderings of instants at +08:00.

#include <gtest/gtest.h>

#include "reports/labels.h"

namespace qinghe {
namespace {

TEST(Labels, EveryCodeAndTheFallbacks) {
  struct Case {
    // A plain function pointer lets one table cover all four label functions, since they share
    // this signature.
    std::string_view (*label)(std::string_view);
    std::string_view code;
    std::string_view expected;
  };
  const Case cases[] = {
      {event_type_label, "phone", "电话"},
      {event_type_label, "meeting", "会谈"},
      {event_type_label, "wechat", "微信沟通"},
      {event_type_label, "material", "材料收发"},
      {event_type_label, "document", "文书"},
      {event_type_label, "hearing", "开庭"},
      {event_type_label, "other", "其他"},
      {event_type_label, "Phone", "其他"},
      {task_kind_label, "todo", "待办"},
      {task_kind_label, "deadline", "期限"},
      {task_kind_label, "hearing", "开庭"},
      {task_kind_label, "appointment", "日程"},
      {task_kind_label, "todo ", "事项"},
      {party_role_label, "client", "委托人"},
      {party_role_label, "opponent", "对方当事人"},
      {party_role_label, "contact", "联系人"},
      {party_role_label, "court", "法院/机构"},
      {party_role_label, "other", "其他"},
      {party_role_label, "", "其他"},
      {deliverable_kind_label, "work_log", "办案日志"},
      {deliverable_kind_label, "client_report", "客户汇报"},
      {deliverable_kind_label, "review_summary", "复盘总结"},
      {deliverable_kind_label, "memo", "输出物"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.label(c.code), c.expected) << c.code;
}

// 16:00Z on March 31 is April 1 00:00 at +08:00, hence the dates below; an instant already at
// +08:00 keeps its clock time, and text that does not parse, including month 13 or padding spaces,
// comes back unchanged.
TEST(Labels, InstantTextsAtShanghaiTimeOrRaw) {
  EXPECT_EQ(date_text_or_raw("2024-03-31T16:00:00.000Z"), "2024-04-01");
  EXPECT_EQ(datetime_text_or_raw("2024-03-31T16:05:00Z"), "2024-04-01 00:05");
  EXPECT_EQ(datetime_text_or_raw("2024-04-01T00:05:00+08:00"), "2024-04-01 00:05");
  EXPECT_EQ(date_text_or_raw("上月"), "上月");
  EXPECT_EQ(datetime_text_or_raw(" 2024-13-01 "), " 2024-13-01 ");
}

}  // namespace
}  // namespace qinghe
