// material_preview and the name rules: extension, media kind, media type.

#include <sys/stat.h>
#include <unistd.h>

#include "material_fixtures.h"
#include "materials/media_types.h"

namespace qinghe {
namespace {

using testing::picked_file;
using testing::TestWorkspace;

// Extensions come from the last path component after its last dot, with a trailing slash ignored.
// They are lower-cased only in ASCII: "ÄPDF" gives "Äpdf" and the other kind. A leading-dot name
// or ".." has none, while a trailing dot gives an empty extension, unlike no dot at all. Some
// extensions have a kind but only the generic media type.
TEST(MediaTypes, FollowTheExtensionTables) {
  struct Case {
    const char* path;
    std::optional<std::string> extension;
    const char* kind;
    const char* type;
  };
  const Case cases[] = {
      {"/a/照片.JPEG", "jpeg", "image", "image/jpeg"},
      {"/a/汇报.pptx", "pptx", "document", "application/octet-stream"},
      {"笔记.md", "md", "text", "text/markdown"},
      {"/a/.bashrc", std::nullopt, "other", "application/octet-stream"},
      {"/a/证据.tar.gz", "gz", "other", "application/octet-stream"},
      {"/a/扫描件.PdF", "pdf", "pdf", "application/pdf"},
      {"/a/截图.heic", "heic", "image", "application/octet-stream"},
      {"/a/邮件.eml", "eml", "mail", "application/octet-stream"},
      {"/a/表格.xlsx", "xlsx", "document", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"/a/数据.json", "json", "text", "application/json"},
      {"/a/结尾点.", "", "other", "application/octet-stream"},
      {"/a/无扩展名", std::nullopt, "other", "application/octet-stream"},
      {"/a/dir.pdf/", "pdf", "pdf", "application/pdf"},
      {"/a/x.pdf/..", std::nullopt, "other", "application/octet-stream"},
      {"/", std::nullopt, "other", "application/octet-stream"},
      {"..a", "a", "other", "application/octet-stream"},
      {"/a/文件.ÄPDF", "Äpdf", "other", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_extension(c.path), c.extension) << c.path;
    EXPECT_EQ(media_kind_of(c.path), c.kind) << c.path;
    EXPECT_EQ(media_type_of(c.path), c.type) << c.path;
  }
  // A trailing slash is dropped from the name. ".." or an empty path yields the fallback name
  // instead.
  EXPECT_EQ(picked_file_name("/a/b/"), "b");
  EXPECT_EQ(picked_file_name("/a/.."), "附件");
  EXPECT_EQ(picked_file_name(""), "附件");
}

TEST(MaterialPreview, OneItemPerFileInTheOrderOfFirstAppearance) {
  TestWorkspace workspace;
  const std::string contract = picked_file(workspace, "合同.PDF", "12345");
  const std::string photo = picked_file(workspace, "照片.jpeg", "ab");
  const std::string link = workspace.path("picked/指向合同");
  ASSERT_EQ(symlink(contract.c_str(), link.c_str()), 0);
  const std::string dotted = workspace.path("picked/./照片.jpeg");

  // Five paths lead to two files: the link to the contract and the dotted path to the photo. Items
  // follow first appearance, photo then contract, each under the path first given. The contract's
  // name comes from its own path, not the link's, and sizes are the byte counts 2 and 5.
  const auto items = workspace.ok("material_preview", {{"paths", {photo, contract, link, dotted, photo}}});
  EXPECT_EQ(items, nlohmann::json::parse(R"([{"path":")" + photo +
                                         R"(","name":"照片.jpeg","sizeBytes":2,"extension":"jpeg","kind":"image"},)"
                                         R"({"path":")" + contract +
                                         R"(","name":"合同.PDF","sizeBytes":5,"extension":"pdf","kind":"pdf"}])"));
  // Keys in the record's order.
  EXPECT_TRUE(workspace.call("material_preview", {{"paths", {photo}}})
                  .answer.text.starts_with(R"([{"path":")" + photo + R"(","name":"照片.jpeg","sizeBytes":2,)"));
  // The preview never touches the workspace.
  EXPECT_EQ(testing::staging_files(workspace), std::vector<std::string>{});
}

TEST(MaterialPreview, RefusesWhatCannotBeArchived) {
  TestWorkspace workspace;
  const std::string file = picked_file(workspace, "a.txt", "x");
  const std::string fifo = workspace.path("picked/管道");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = workspace.path("picked/没有这个文件.pdf");
  const std::string folder = workspace.path("picked");
  // A path with a NUL inside is refused as not existing, and the message carries the whole path,
  // NUL included.
  const std::string nul_path = file + std::string(1, '\0') + ".pdf";

  struct Case {
    std::vector<std::string> paths;
    std::string message;
  };
  // None or 101 paths are refused. A leading space is kept, not trimmed. A FIFO and /dev/null get
  // the folder message, like anything but a regular file. A ".." after a file name is not resolved
  // to the folder.
  const Case cases[] = {
      {{}, "请选择至少一个文件"},
      {std::vector<std::string>(101, file), "一次最多归档 100 个文件"},
      {{file, missing}, "文件不存在：" + missing},
      {{" " + file}, "文件不存在： " + file},
      {{nul_path}, "文件不存在：" + nul_path},
      {{file, folder}, "暂只支持归档单个文件，请勿选择目录：" + folder},
      {{folder + "/a.txt/.."}, "文件不存在：" + folder + "/a.txt/.."},
      {{fifo}, "暂只支持归档单个文件，请勿选择目录：" + fifo},
      {{"/dev/null"}, "暂只支持归档单个文件，请勿选择目录：/dev/null"},
      {{file, "/proc/kmsg"}, "不支持系统虚拟文件（/proc、/sys 等）：/proc/kmsg"},
      {{"/proc/self/pagemap"}, "不支持系统虚拟文件（/proc、/sys 等）：/proc/self/pagemap"},
  };
  for (const Case& c : cases) {
    const auto error = workspace.error("material_preview", {{"paths", c.paths}});
    EXPECT_EQ(error["code"], "validation");
    EXPECT_EQ(error["message"], c.message);
  }
  // The limit counts paths as given: 100 copies of one path pass and fold into one item.
  EXPECT_EQ(workspace.ok("material_preview", {{"paths", std::vector<std::string>(100, file)}}).size(), 1u);
}

}  // namespace
}  // namespace qinghe
