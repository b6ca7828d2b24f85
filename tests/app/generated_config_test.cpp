#include "app/generated_config.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/command_table.h"

namespace qinghe {
namespace {

TEST(GeneratedConfig, TheOneGrantCoversThe32CommandsAndTheOpenDialogForMainOnly) {
  const AppConfig& config = generated_app_config();
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "cn.qinghe.casebook");
  // Exactly the 32 distinct commands of the command table.
  const std::set<std::string_view> granted(config.grant.commands.begin(), config.grant.commands.end());
  std::set<std::string_view> table;
  for (const CommandSpec& command : all_commands()) table.insert(command.name);
  EXPECT_EQ(config.grant.commands.size(), 32u);
  EXPECT_EQ(granted, table);
  for (auto name : config.grant.commands) {
    EXPECT_GE(name.size(), 8u) << name;
    EXPECT_LE(name.size(), 17u) << name;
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
