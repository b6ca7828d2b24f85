// material_open and material_reveal: the copy goes to the system opener; a
// vanished copy marks its row missing and is refused.

#include "material_fixtures.h"

namespace qinghe {
namespace {

using testing::add_case;
using testing::StubOpener;
using testing::TestWorkspace;

// Archives one picked file whose name holds a space and non-ASCII characters, keeping the reply's
// id and the copy's absolute path.
class OpenMaterial : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string case_id = add_case(workspace_);
    material_ = testing::archive_ok(workspace_, case_id, {testing::picked_file(workspace_, "委托 合同.pdf", "x")})[0];
    id_ = material_["id"];
    copy_ = material_["absolutePath"];
  }

  TestWorkspace workspace_;
  nlohmann::json material_;
  std::string id_;
  std::string copy_;
};

TEST_F(OpenMaterial, OpensTheCopyWithTheSystemOpener) {
  StubOpener opener;
  EXPECT_EQ(workspace_.ok("material_open", {{"materialId", id_}}), copy_);
  // The stub writes the program's name, then one line per argument, so xdg-open got exactly one
  // argument, the copy's path, which is also the reply.
  EXPECT_EQ(opener.calls(), "xdg-open\n" + copy_ + "\n");
}

TEST_F(OpenMaterial, RevealsTheCopyInTheFileManager) {
  StubOpener opener;
  EXPECT_EQ(workspace_.ok("material_reveal", {{"materialId", id_}}), copy_);
  const std::string calls = opener.calls();
  EXPECT_TRUE(calls.starts_with("gdbus\n")) << calls;
  // Revealing goes through gdbus, calling the file manager's ShowItems D-Bus method.
  EXPECT_NE(calls.find("org.freedesktop.FileManager1.ShowItems"), std::string::npos) << calls;
  // Only an encoded form of the copy's name is looked for, not the raw path.
  EXPECT_NE(calls.find("%E5%A7%94%E6%89%98%20%E5%90%88%E5%90%8C.pdf"), std::string::npos) << calls;
}

TEST_F(OpenMaterial, AVanishedCopyIsMarkedMissingAndRefused) {
  StubOpener opener;
  // The copy is removed while its row still says archived.
  std::filesystem::remove(copy_);
  for (const char* command : {"material_open", "material_reveal"}) {
    EXPECT_EQ(workspace_.error(command, {{"materialId", id_}}),
              nlohmann::json::parse(
                  R"({"code":"conflict","message":"原件已不在受控目录中，请使用「重新定位」指回原文件"})"));
    // Each refusal also writes missing to the row, seen here through the list.
    const auto listed = workspace_.ok("material_list", {{"filter", nlohmann::json::object()}});
    EXPECT_EQ(listed[0]["status"], "missing");
  }
  // The opener never ran, so the copy is checked before any program is started.
  EXPECT_FALSE(opener.called());
}

TEST_F(OpenMaterial, UnknownIdsAndOpenersThatCannotStart) {
  for (const char* command : {"material_open", "material_reveal"})
    EXPECT_EQ(workspace_.error(command, {{"materialId", "nope"}}),
              nlohmann::json::parse(R"({"code":"not_found","message":"材料不存在：nope"})"));

  testing::TempDir empty;
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  // An empty folder on PATH leaves neither xdg-open nor gdbus to be found. The errors carry the
  // system's text for a missing program, and PATH is put back before any check.
  setenv("PATH", empty.path().c_str(), 1);
  const auto open_error = workspace_.error("material_open", {{"materialId", id_}});
  const auto reveal_error = workspace_.error("material_reveal", {{"materialId", id_}});
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(open_error["code"], "internal");
  EXPECT_EQ(open_error["message"], "打开文件失败：No such file or directory");
  EXPECT_EQ(reveal_error["code"], "internal");
  EXPECT_EQ(reveal_error["message"], "定位文件失败：No such file or directory");
}

}  // namespace
}  // namespace qinghe
