/*
 * Checks the store that holds reply envelopes until the page fetches them. Each envelope gets its
 * own id and can be taken once. A byte limit drops the oldest first, and a lifetime drops what is
 * never fetched. The free functions share one store; the class tests pass an explicit clock.
 */
#include "shell/parked_replies.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qinghe::shell {
namespace {

using std::chrono::seconds;
using Clock = ParkedReplies::Clock;

TEST(ParkedReplies, AnEnvelopeIsHandedOutOnceUnderItsOwnId) {
  const std::string first = park_reply("{\"ok\":true,\"value\":\"一\"}");
  const std::string second = park_reply("{\"ok\":true,\"value\":\"二\"}");
  EXPECT_NE(first, second);

  EXPECT_EQ(take_parked_reply(second), "{\"ok\":true,\"value\":\"二\"}");
  // A take removes the entry, so a second fetch of the same id finds nothing.
  EXPECT_EQ(take_parked_reply(second), std::nullopt) << "a second fetch finds nothing";
  EXPECT_EQ(take_parked_reply(first), "{\"ok\":true,\"value\":\"一\"}");
  // Unknown ids, whether empty or shaped like a path, find nothing.
  for (const char* id : {"", "../reply", "not-an-id"}) EXPECT_EQ(take_parked_reply(id), std::nullopt) << id;
}

TEST(ParkedReplies, TheNoteNamesTheIdAsJson) {
  const std::string id = park_reply("{}");
  EXPECT_EQ(nlohmann::json::parse(parked_note(id)), nlohmann::json({{"parked", id}}));
  EXPECT_EQ(take_parked_reply(id), "{}");
}

TEST(ParkedReplies, OverTheByteLimitTheOldestAreDroppedFirstButTheNewestIsKept) {
  // The store has a limit of 100 bytes and a lifetime of 60 seconds.
  ParkedReplies parked(100, seconds(60));
  const Clock::time_point now{};
  const std::string a = parked.park(std::string(40, 'a'), now);
  const std::string b = parked.park(std::string(40, 'b'), now);
  EXPECT_EQ(parked.parked_bytes(), 80u);
  // Adding c would make 120 bytes, which is over 100, so a (40 bytes) is dropped and 80 bytes
  // remain.
  const std::string c = parked.park(std::string(40, 'c'), now);
  EXPECT_EQ(parked.parked_bytes(), 80u);
  EXPECT_EQ(parked.take(a, now), std::nullopt) << "the oldest went first";

  // At 150 bytes, this entry alone is over the limit. b and c are dropped, but the newest entry is
  // kept.
  const std::string huge = parked.park(std::string(150, 'h'), now);
  EXPECT_EQ(parked.parked_bytes(), 150u);
  EXPECT_EQ(parked.take(b, now), std::nullopt);
  EXPECT_EQ(parked.take(c, now), std::nullopt);
  EXPECT_EQ(parked.take(huge, now), std::string(150, 'h')) << "the newest stays whatever its size";
  EXPECT_EQ(parked.parked_bytes(), 0u);
}

TEST(ParkedReplies, WhatWasNeverFetchedIsDroppedAfterItsLifetimeOnATakeAsOnAPark) {
  ParkedReplies parked(1 << 20, seconds(60));
  const Clock::time_point start{};
  const std::string early = parked.park(std::string(10, 'e'), start);
  const std::string later = parked.park(std::string(20, 'l'), start + seconds(30));

  // early was parked at 0 and is taken at 60, exactly its lifetime, which still counts as in time.
  EXPECT_EQ(parked.take(early, start + seconds(60)), std::string(10, 'e')) << "a minute is still in time";
  const std::string last = parked.park(std::string(30, 't'), start + seconds(60));
  // A take of another id sweeps what has waited too long: no park needed.
  EXPECT_EQ(parked.take("not-an-id", start + seconds(91)), std::nullopt);
  EXPECT_EQ(parked.parked_bytes(), 30u);
  EXPECT_EQ(parked.take(later, start + seconds(91)), std::nullopt);
  // At 121, last has waited 61 s, so it is dropped as well.
  EXPECT_EQ(parked.take(last, start + seconds(121)), std::nullopt) << "not even the only one outlives its time";
  EXPECT_EQ(parked.parked_bytes(), 0u);
}

}  // namespace
}  // namespace qinghe::shell
