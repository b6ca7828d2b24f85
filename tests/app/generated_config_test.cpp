#include "app/generated_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"

namespace qinghe {
namespace {

// One wrapper of the page's gateway (ui/js/api.js): its parameters, in order,
// and the keys of the argument object it sends.
struct Wrapper {
  std::vector<std::string> parameters;
  std::set<std::string> keys;
};

std::vector<std::string> listed_names(const std::string& list) {
  std::vector<std::string> names;
  std::istringstream in(list);
  for (std::string name; std::getline(in >> std::ws, name, ',');) names.push_back(name);
  return names;
}

// The gateway's `api` table by command: each wrapper is one line
// `name: (parameters) => call('command', { keys })`. A line of the table in
// another form fails the test rather than go unread.
std::map<std::string, Wrapper> commands_the_page_sends() {
  std::ifstream in(std::string(QINGHE_SOURCE_DIR) + "/ui/js/api.js");
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  const std::size_t begin = source.find("export const api = Object.freeze({\n");
  const std::size_t end = source.find("\n});", begin);
  EXPECT_NE(begin, std::string::npos) << "no api table in ui/js/api.js";
  EXPECT_NE(end, std::string::npos) << "the api table does not end";
  std::map<std::string, Wrapper> sent;
  if (begin == std::string::npos || end == std::string::npos) return sent;
  const std::regex wrapper(R"(\s*\w+: \(([\w, ]*)\) => call\('(\w+)'(?:, \{ ([\w, ]+) \})?\),)");
  std::istringstream lines(source.substr(begin, end - begin));
  std::string line;
  std::getline(lines, line);  // the table's first line
  while (std::getline(lines, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, wrapper)) {
      ADD_FAILURE() << "a line of the api table that this test cannot read: " << line;
      continue;
    }
    const std::vector<std::string> keys = listed_names(match[3].str());
    const Wrapper read{listed_names(match[1].str()), std::set<std::string>(keys.begin(), keys.end())};
    EXPECT_TRUE(sent.emplace(match[2].str(), read).second) << "sent by two wrappers: " << match[2];
  }
  return sent;
}

// The page's gateway and the backend's table name the same commands with the
// same argument keys: a command or key renamed on one side only would break
// the window. Each wrapper takes the command's arguments in the table's order
// and sends each under its own name. The one grant is the table's, for the
// window "main" only.
TEST(GeneratedConfig, TheOneGrantCoversExactlyTheCommandsThePageSendsAndTheOpenDialogForMainOnly) {
  const AppConfig& config = generated_app_config();
  EXPECT_EQ(config.version, std::string_view(QINGHE_VERSION));
  EXPECT_EQ(config.identifier, "cn.qinghe.casebook");
  const auto sent = commands_the_page_sends();
  EXPECT_EQ(sent.size(), 32u);
  std::set<std::string_view> page;
  for (const auto& [name, wrapper] : sent) page.insert(name);
  const std::set<std::string_view> granted(config.grant.commands.begin(), config.grant.commands.end());
  EXPECT_EQ(config.grant.commands.size(), 32u);
  EXPECT_EQ(granted, page);
  for (const auto& [name, wrapper] : sent) {
    const CommandSpec* command = find_command(name);
    if (command == nullptr) continue;  // reported above
    const auto taken = command->argument_keys();
    EXPECT_EQ(wrapper.parameters, std::vector<std::string>(taken.begin(), taken.end())) << name;
    EXPECT_EQ(wrapper.keys, std::set<std::string>(taken.begin(), taken.end())) << name;
  }

  const AccessGrant& grant = config.grant;
  EXPECT_TRUE(grant.allows_command("main", "case_get"));
  EXPECT_TRUE(grant.allows_command("main", "material_preview"));
  EXPECT_FALSE(grant.allows_command("main", "Case_get"));
  EXPECT_FALSE(grant.allows_command("main", "case_get "));
  EXPECT_FALSE(grant.allows_command("other", "case_get"));
  EXPECT_FALSE(grant.allows_command("main", "dialog:open"));
  EXPECT_TRUE(grant.allows_facility("main", "dialog:open"));
  EXPECT_FALSE(grant.allows_facility("main", "dialog:save"));
  EXPECT_FALSE(grant.allows_facility("other", "dialog:open"));
}

}  // namespace
}  // namespace qinghe
