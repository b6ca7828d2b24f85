#include "app/generated_config.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qinghe {
namespace {

TEST(GeneratedConfig, TheOneGrantCoversThe32CommandsAndTheOpenDialogForMainOnly) {
  const AppConfig& config = generated_app_config();
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "cn.qinghe.casebook");
  const std::set<std::string_view> unique(config.grant.commands.begin(), config.grant.commands.end());
  EXPECT_EQ(unique.size(), 32u);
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
