// Exported DOCX packages opened by real consumers: LibreOffice converts one to
// PDF and python-docx reads its paragraphs back. Both come with the test
// packages of scripts/setup.sh.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "reports/deliverable_helpers.h"
#include "support/fixtures.h"

namespace qinghe {
namespace {

using nlohmann::json;

// A body with every line rule, escapes, and characters XML forbids.
constexpr std::string_view kBody =
    "# 办案日志 · 某某借款纠纷\r\n"
    "\r\n"
    "## 办案流水\n"
    "### 2024-03-05\n"
    "- **10:30 电话** 与委托人沟通 `代码`\n"
    "  细节 & <x> \"q\" 'a' \x01响铃\x0b竖表\xef\xbf\xbf\n"
    "\u3000\n"
    "---";

const std::vector<std::string> kParagraphs = {
    "办案日志 · 某某借款纠纷",         "", "办案流水", "2024-03-05", "10:30 电话 与委托人沟通 代码",
    "  细节 & <x> \"q\" 'a' 响铃竖表", "", "---"};

// Single quotes for the shell; the paths of these tests never hold one.
std::string shell_quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Runs a shell command line; answers its exit status and standard output.
std::pair<int, std::string> run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, output};
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  return {pclose(pipe), output};
}

bool on_path(std::string_view program) {
  return run("command -v " + std::string(program) + " >/dev/null 2>&1").first == 0;
}

class DocxConsumers : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string case_id = testing::add_case(workspace, "某某借款纠纷");
    const json saved = testing::save_deliverable(workspace, case_id, {{"body", kBody}, {"format", "docx"}});
    package = workspace.ok("report_export", {{"deliverableId", saved["id"]}, {"format", "docx"}})["path"];
    ASSERT_TRUE(testing::path_exists(package));
  }

  testing::TestWorkspace workspace;
  testing::TempDir scratch;
  std::string package;
};

TEST_F(DocxConsumers, LibreOfficeConvertsThePackageToPdf) {
  ASSERT_TRUE(on_path("soffice")) << "LibreOffice is missing: run scripts/setup.sh test";
  // A private profile, so a running or broken user profile cannot interfere.
  const std::string command = "timeout 300 soffice -env:UserInstallation=file://" + scratch.join("profile") +
                              " --headless --convert-to pdf --outdir " + shell_quoted(scratch.path()) + " " +
                              shell_quoted(package) + " >/dev/null 2>&1";
  run(command);  // exits 0 even when it could not convert: the PDF is the proof
  const std::string pdf = scratch.join(std::filesystem::path(package).stem().string() + ".pdf");
  ASSERT_TRUE(testing::path_exists(pdf)) << command;
  EXPECT_TRUE(testing::read_file(pdf).starts_with("%PDF-"));
}

TEST_F(DocxConsumers, PythonDocxReadsTheParagraphsBack) {
  const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  const std::string script =
      "import sys, json, docx\n"
      "document = docx.Document(sys.argv[1])\n"
      "print(json.dumps([p.text for p in document.paragraphs]))\n";
  testing::write_file(scratch.join("read_paragraphs.py"), script);
  const auto [status, output] =
      run(python + " " + shell_quoted(scratch.join("read_paragraphs.py")) + " " + shell_quoted(package));
  ASSERT_EQ(status, 0) << "python3-docx could not read the package (run scripts/setup.sh test): " << output;
  const auto read_back = json::parse(output).get<std::vector<std::string>>();
  EXPECT_EQ(read_back, kParagraphs);
}

}  // namespace
}  // namespace qinghe
