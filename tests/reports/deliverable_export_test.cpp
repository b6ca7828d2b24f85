// report_export: the file name and its counter, never replacing an entry,
// the Markdown and DOCX contents, and the export recorded on the row.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "reports/deliverable_export.h"
#include "reports/deliverable_helpers.h"
#include "reports/docx_package.h"
#include "reports/export_file.h"
#include "support/fixtures.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::TestWorkspace;

std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string file_name(const json& export_result) {
  return std::filesystem::path(export_result["path"].get<std::string>()).filename().string();
}

class ReportExport : public ::testing::Test {
 protected:
  json export_as(const std::string& deliverable_id, std::string_view format) const {
    return workspace.ok("report_export", {{"deliverableId", deliverable_id}, {"format", format}});
  }
  std::string exports() const { return workspace.root() + "/exports"; }

  TestWorkspace workspace;
  std::string case_id = testing::add_case(workspace, "某某借款纠纷");
};

TEST_F(ReportExport, WritesTheStoredBodyAndRecordsTheExport) {
  const json saved = testing::save_deliverable(workspace, case_id, {{"body", "# 办案日志\r\n\n- 电话沟通\n---\n\n"}});
  const json first = export_as(saved["id"], "markdown");
  EXPECT_EQ(first, (json{{"path", exports() + "/某某借款纠纷-办案日志-v1.md"},
                         {"format", "markdown"},
                         {"directory", exports()}}));
  EXPECT_TRUE(workspace.call("report_export", {{"deliverableId", saved["id"]}, {"format", "markdown"}})
                  .answer.text.starts_with(R"({"path":)"));
  // The body as stored (trimmed at save), byte for byte: no BOM, no added line feed.
  EXPECT_EQ(testing::read_file(first["path"]), "# 办案日志\r\n\n- 电话沟通\n---");

  // The second export of the same version moves on to -2 and is the one recorded.
  const json loaded = workspace.ok("report_get", {{"deliverableId", saved["id"]}});
  EXPECT_EQ(loaded["exportPath"], exports() + "/某某借款纠纷-办案日志-v1-2.md");
  const std::string exported_at = loaded["exportedAt"];
  EXPECT_EQ(format_timestamp(parse_rfc3339(exported_at).value()), exported_at);
  EXPECT_EQ(folder_names(exports()),
            (std::vector<std::string>{"某某借款纠纷-办案日志-v1-2.md", "某某借款纠纷-办案日志-v1.md"}));
}

TEST_F(ReportExport, ChoosesTheFormatFromTheArgumentOrTheStoredOne) {
  const std::string markdown_id = testing::save_deliverable(workspace, case_id)["id"];
  const std::string docx_id =
      testing::save_deliverable(workspace, case_id, {{"kind", "client_report"}, {"format", "docx"}})["id"];
  struct Case {
    std::string id;
    std::string format;
    std::string used;
    std::string extension;
  };
  const Case cases[] = {{markdown_id, "", "markdown", ".md"},
                        {markdown_id, " docx\t", "docx", ".docx"},
                        {docx_id, " \u3000", "docx", ".docx"},
                        {docx_id, "markdown", "markdown", ".md"}};
  for (const Case& c : cases) {
    const json result = export_as(c.id, c.format);
    EXPECT_EQ(result["format"], c.used) << c.format;
    EXPECT_TRUE(result["path"].get<std::string>().ends_with(c.extension)) << result;
  }

  const std::vector<std::string> before = folder_names(exports());
  for (const std::string format : {"DOCX", "md", "pdf"}) {
    const json error = workspace.error("report_export", {{"deliverableId", markdown_id}, {"format", format}});
    EXPECT_EQ(error["message"], "导出格式不在允许范围内：" + format);
  }
  EXPECT_EQ(folder_names(exports()), before);
}

TEST_F(ReportExport, DocxExportsOfOneBodyAreByteIdentical) {
  const json saved = testing::save_deliverable(workspace, case_id, {{"format", "docx"}});
  const std::string first = testing::read_file(export_as(saved["id"], "")["path"]);
  const std::string second = testing::read_file(export_as(saved["id"], "")["path"]);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, build_docx(saved["body"].get<std::string>()).value());
}

TEST_F(ReportExport, NeverReplacesAnythingAtATakenName) {
  const std::string id = testing::save_deliverable(workspace, case_id)["id"];
  const std::string base = exports() + "/某某借款纠纷-办案日志-v1";
  std::filesystem::create_directories(base + ".md");                       // a folder
  ASSERT_EQ(symlink("/nonexistent/target", (base + "-2.md").c_str()), 0);  // a dangling link
  testing::write_file(base + "-3.md", "已有的文件");                       // a file
  EXPECT_EQ(file_name(export_as(id, "markdown")), "某某借款纠纷-办案日志-v1-4.md");
  EXPECT_EQ(testing::read_file(base + "-3.md"), "已有的文件");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/nonexistent/target")));
}

TEST_F(ReportExport, GivesUpAfterTheHundredthName) {
  const std::string id = testing::save_deliverable(workspace, case_id)["id"];
  std::filesystem::create_directories(exports());
  const std::string base = exports() + "/某某借款纠纷-办案日志-v1";
  testing::write_file(base + ".md", "");
  for (int counter = 2; counter <= 100; ++counter)
    testing::write_file(base + "-" + std::to_string(counter) + ".md", "");

  const json error = workspace.error("report_export", {{"deliverableId", id}, {"format", "markdown"}});
  EXPECT_EQ(error["code"], "export");
  EXPECT_EQ(error["message"], "导出失败：同名导出文件过多，请先整理导出目录");
  EXPECT_EQ(folder_names(exports()).size(), 100u);  // nothing added, no temporary left
  EXPECT_TRUE(workspace.ok("report_get", {{"deliverableId", id}})["exportPath"].is_null());
  // Another format has names of its own.
  EXPECT_EQ(file_name(export_as(id, "docx")), "某某借款纠纷-办案日志-v1.docx");
}

TEST_F(ReportExport, NamesComeFromTheCurrentCaseTitleKindAndVersion) {
  struct Case {
    std::string title;
    std::string kind;
    std::string expected;
  };
  const Case cases[] = {
      {"某某借款纠纷", "review_summary", "某某借款纠纷-复盘总结-v1.md"},
      // A slash is a forbidden character like the others: the name keeps both parties.
      {"上诉/二审:甲诉乙?", "client_report", "上诉_二审_甲诉乙_-客户汇报-v1.md"},
      {"北京甲科技有限公司/北京乙贸易有限公司买卖合同纠纷", "work_log",
       "北京甲科技有限公司_北京乙贸易有限公司买卖合同纠纷-办案日志-v1.md"},
      {"/", "work_log", "_-办案日志-v1.md"},
      {"...点开头的案件", "work_log", "点开头的案件-办案日志-v1.md"},
      // Longer than 80 characters: the title keeps 60, the kind and the version stay.
      {std::string(90, 'a'), "work_log", std::string(60, 'a') + "-办案日志-v1.md"},
  };
  for (const Case& c : cases) {
    const std::string title_case = testing::add_case(workspace, c.title);
    const std::string id = testing::save_deliverable(workspace, title_case, {{"kind", c.kind}})["id"];
    EXPECT_EQ(file_name(export_as(id, "markdown")), c.expected) << c.title;
  }

  // A title changed after the save names later exports.
  const std::string id = testing::save_deliverable(workspace, case_id)["id"];
  ASSERT_TRUE(workspace.db().execute("UPDATE cases SET title = '改名后的案件' WHERE id = '" + case_id + "'"));
  EXPECT_EQ(file_name(export_as(id, "docx")), "改名后的案件-办案日志-v1.docx");
}

TEST_F(ReportExport, FailuresAnswerErrors) {
  // The version is loaded before the format is looked at.
  const json missing = workspace.error("report_export", {{"deliverableId", "d-404"}, {"format", "PDF"}});
  EXPECT_EQ(missing["message"], "输出物不存在：d-404");

  // A file where the exports folder belongs cannot become a folder.
  const std::string id = testing::save_deliverable(workspace, case_id)["id"];
  std::filesystem::remove_all(exports());
  testing::write_file(exports(), "不是目录");
  const json blocked = workspace.error("report_export", {{"deliverableId", id}, {"format", "markdown"}});
  EXPECT_EQ(blocked["code"], "io");
  EXPECT_TRUE(blocked["message"].get<std::string>().starts_with("文件操作失败：")) << blocked;
  EXPECT_TRUE(workspace.ok("report_get", {{"deliverableId", id}})["exportPath"].is_null());
}

// Recording the export fails after the file was written (a trigger stands in
// for a full disk): the file is taken back, so nothing new is left in the
// folder, and the next export takes the first name, not a "-2" beside a
// leftover.
TEST_F(ReportExport, AnExportWhoseRecordFailsLeavesNothingBehind) {
  const std::string id = testing::save_deliverable(workspace, case_id)["id"];
  std::filesystem::create_directories(exports());
  testing::write_file(exports() + "/律师自己放的.md", "已有的文件");
  const std::vector<std::string> before = folder_names(exports());
  testing::run_sql(workspace,
                   "CREATE TRIGGER disk_full BEFORE UPDATE OF export_path ON deliverables "
                   "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  for (const std::string format : {"markdown", "docx"}) {
    const json error = workspace.error("report_export", {{"deliverableId", id}, {"format", format}});
    EXPECT_EQ(error, (json{{"code", "db"}, {"message", "数据库操作失败：database or disk is full"}})) << format;
    EXPECT_EQ(folder_names(exports()), before) << format;
  }
  EXPECT_TRUE(workspace.ok("report_get", {{"deliverableId", id}})["exportPath"].is_null());

  testing::run_sql(workspace, "DROP TRIGGER disk_full");
  const json exported = export_as(id, "markdown");
  EXPECT_EQ(file_name(exported), "某某借款纠纷-办案日志-v1.md");
  EXPECT_EQ(workspace.ok("report_get", {{"deliverableId", id}})["exportPath"], exported["path"]);
}

TEST_F(ReportExport, RecreatesAMissingExportsFolder) {
  const std::string id = testing::save_deliverable(workspace, case_id)["id"];
  std::filesystem::remove_all(workspace.root() + "/exports");
  EXPECT_EQ(file_name(export_as(id, "markdown")), "某某借款纠纷-办案日志-v1.md");
}

std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out.append(text);
  return out;
}

// Only the title is shortened: past 80 characters of title and tail it keeps
// 60, and past 200 bytes it loses whole characters, so every name says the
// kind and the version, and the counter is never cut. A name within both
// limits is as it always was.
TEST(ExportNames, OnlyTheTitleIsShortenedSoEveryNameKeepsKindVersionAndCounter) {
  const std::string long_cjk = repeated("某某公司诉某某公司侵权损害赔偿责任案", 5);  // 90 characters
  auto first_characters = [](std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t n = 0; n < count; ++n) next_code_point(text, end);
    return std::string(text.substr(0, end));
  };
  struct Case {
    const char* label;
    std::string title;
    std::string kind;
    std::int64_t version;
    std::string extension;
    std::string tail;
    std::string first;   // the first candidate
    std::string second;  // the one with counter 2
  };
  const Case cases[] = {
      {"short", "某某借款纠纷", "work_log", 1, "md", "-办案日志-v1", "某某借款纠纷-办案日志-v1.md",
       "某某借款纠纷-办案日志-v1-2.md"},
      {"78 characters, 91 bytes: as it was", std::string(70, 'a'), "client_report", 2, "docx", "-客户汇报-v2",
       std::string(70, 'a') + "-客户汇报-v2.docx", std::string(70, 'a') + "-客户汇报-v2-2.docx"},
      // 76 characters, but 225 bytes: 59 characters of the title fit.
      {"68 Chinese characters", first_characters(long_cjk, 68), "client_report", 2, "docx", "-客户汇报-v2",
       first_characters(long_cjk, 59) + "-客户汇报-v2.docx", first_characters(long_cjk, 59) + "-客户汇报-v2-2.docx"},
      // 83 characters: 60 of the title, then 59 to fit 200 bytes.
      {"75 Chinese characters", first_characters(long_cjk, 75), "client_report", 1, "docx", "-客户汇报-v1",
       first_characters(long_cjk, 59) + "-客户汇报-v1.docx", first_characters(long_cjk, 59) + "-客户汇报-v1-2.docx"},
      {"very long", std::string(1000, 'a'), "work_log", 12, "md", "-办案日志-v12",
       std::string(60, 'a') + "-办案日志-v12.md", std::string(60, 'a') + "-办案日志-v12-2.md"},
      // Four-byte characters at the byte cut: 181 bytes of title, then 177.
      {"four-byte characters at the cut", "a" + repeated("𠀀", 70), "work_log", 3, "md", "-办案日志-v3",
       "a" + repeated("𠀀", 45) + "-办案日志-v3.md", "a" + repeated("𠀀", 44) + "-办案日志-v3-2.md"},
      // A dot in the title is no extension: the title is cut like any other.
      {"an early dot", "甲." + repeated("借款纠纷", 100), "work_log", 1, "docx", "-办案日志-v1",
       "甲." + repeated("借款纠纷", 14) + "借款-办案日志-v1.docx",
       "甲." + repeated("借款纠纷", 14) + "借-办案日志-v1-2.docx"},
      {"white space at the cut", std::string(59, 'a') + " " + std::string(30, 'b'), "review_summary", 1, "md",
       "-复盘总结-v1", std::string(59, 'a') + "-复盘总结-v1.md", std::string(59, 'a') + "-复盘总结-v1-2.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::string> names = export_file_names(c.title, c.kind, c.version, c.extension);
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names[0], c.first);
    EXPECT_EQ(names[1], c.second);
    for (std::size_t index = 0; index < names.size(); ++index) {
      const std::string& name = names[index];
      const std::string counter = index == 0 ? "" : "-" + std::to_string(index + 1);
      EXPECT_TRUE(name.ends_with(c.tail + counter + "." + c.extension)) << name;
      EXPECT_LE(name.size(), 200u) << name;
      EXPECT_EQ(to_valid_utf8(name), name);
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    }
  }
}

TEST(ExportFile, MovesOnPastTakenNamesAndTakesTheFileBackUnlessKept) {
  testing::TempDir folder;
  const std::vector<std::string> names = export_file_candidates("案件", "-办案日志-v1", "md");
  ASSERT_EQ(names.size(), 100u);
  EXPECT_EQ(names[99], "案件-办案日志-v1-100.md");
  testing::write_file(folder.join(names[0]), "另一个进程写的");
  {
    PendingExport file = PendingExport::write(folder.path(), "未记录的").value();
    EXPECT_EQ(file.publish(names).value(), names[1]);
    EXPECT_EQ(testing::read_file(folder.join(names[1])), "未记录的");
  }
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{names[0]});
  {
    PendingExport file = PendingExport::write(folder.path(), "新内容").value();
    EXPECT_EQ(file.publish(names).value(), names[1]);
    file.keep();
  }
  EXPECT_EQ(testing::read_file(folder.join(names[0])), "另一个进程写的");
  EXPECT_EQ(testing::read_file(folder.join(names[1])), "新内容");

  // With every name taken the temporary file is removed again.
  {
    PendingExport file = PendingExport::write(folder.path(), "第三份").value();
    const auto refused = file.publish({names[0], names[1]});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().display_text(), "导出失败：同名导出文件过多，请先整理导出目录");
  }
  EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{names[1], names[0]}));
}

}  // namespace
}  // namespace qinghe
