/*
 * Pins down how each AppError kind is shown to the user and sent over the wire. It checks the wire
 * code, the display text and the JSON reply error_to_ipc builds from them, and which kinds carry
 * an inner source text.
 */
#include "util/app_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace qinghe {
namespace {

TEST(AppError, DisplayTextsAndWireCodes) {
  struct Case {
    AppError error;
    std::string_view code;
    std::string message;
  };
  const Case cases[] = {
      {AppError::validation("案件名称不能为空"), "validation", "案件名称不能为空"},
      {AppError::not_found("案件", "abc"), "not_found", "案件不存在：abc"},
      {AppError::conflict("案卷已归档"), "conflict", "案卷已归档"},
      {AppError::io(IoFailure{ENOENT, "No such file or directory"}), "io", "文件操作失败：No such file or directory"},
      // Only the workspace is ever written: a read-only file system is one it is on.
      {AppError::io_errno(EROFS), "io",
       "文件操作失败：工作区无法写入（只读，或没有写入权限），请检查该位置的权限，或换用可写入的位置"},
      // Refused permission may be a file the user picked to read: the system's words.
      {AppError::io_errno(EACCES), "io", "文件操作失败：Permission denied"},
      {AppError::db(1, "no such table: x"), "db", "数据库操作失败：no such table: x"},
      {AppError::json("unexpected end"), "json", "数据格式错误：unexpected end"},
      {AppError::export_failure("X"), "export", "导出失败：X"},
      {AppError::internal("打开目录失败：boom"), "internal", "打开目录失败：boom"},
  };
  // Each case checks all three views together, so the reply must be exactly a compact object with
  // the code first and the display text as the message.
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.wire_code(), c.code);
    EXPECT_EQ(c.error.display_text(), c.message);
    EXPECT_EQ(error_to_ipc(c.error), R"({"code":")" + std::string(c.code) + R"(","message":")" + c.message + "\"}");
  }
}

// source_text carries the underlying system, database or parser message; errors the program raises
// itself have none, and not_found shows its fields only in debug_text.
TEST(AppError, SourceOnlyForInnerErrors) {
  EXPECT_EQ(AppError::io_errno(ENOENT).source_text(), "No such file or directory");
  EXPECT_EQ(AppError::db(5, "database is locked").source_text(), "database is locked");
  EXPECT_EQ(AppError::json("bad").source_text(), "bad");
  EXPECT_FALSE(AppError::validation("x").source_text().has_value());
  EXPECT_FALSE(AppError::not_found("案件", "x").source_text().has_value());
  EXPECT_EQ(AppError::not_found("案件", "x").debug_text(), R"(NotFound { entity: "案件", id: "x" })");
}

// The quote and the newline in the id come back as \" and \n inside the JSON string, so the reply
// stays one valid line.
TEST(AppError, ReplyEscapesTheMessage) {
  EXPECT_EQ(error_to_ipc(AppError::not_found("案件", "a\"b\n")),
            R"({"code":"not_found","message":"案件不存在：a\"b\n"})");
}

}  // namespace
}  // namespace qinghe
