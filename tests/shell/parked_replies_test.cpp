#include "shell/parked_replies.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qinghe::shell {
namespace {

TEST(ParkedReplies, AnEnvelopeIsHandedOutOnceUnderItsOwnId) {
  const std::string first = park_reply("{\"ok\":true,\"value\":\"一\"}");
  const std::string second = park_reply("{\"ok\":true,\"value\":\"二\"}");
  EXPECT_NE(first, second);

  EXPECT_EQ(take_parked_reply(second), "{\"ok\":true,\"value\":\"二\"}");
  EXPECT_EQ(take_parked_reply(second), std::nullopt) << "a second fetch finds nothing";
  EXPECT_EQ(take_parked_reply(first), "{\"ok\":true,\"value\":\"一\"}");
  for (const char* id : {"", "../reply", "not-an-id"}) EXPECT_EQ(take_parked_reply(id), std::nullopt) << id;
}

TEST(ParkedReplies, TheNoteNamesTheIdAsJson) {
  const std::string id = park_reply("{}");
  EXPECT_EQ(nlohmann::json::parse(parked_note(id)), nlohmann::json({{"parked", id}}));
  EXPECT_EQ(take_parked_reply(id), "{}");
}

}  // namespace
}  // namespace qinghe::shell
