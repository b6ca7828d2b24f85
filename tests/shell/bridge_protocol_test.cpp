/*
 * Checks the pure parts of the page bridge: how each answer kind is wrapped into the envelope the
 * page receives, which requests may call commands, and what the injected script holds. Each test
 * runs a table of cases through one function and compares the results.
 */
#include "shell/bridge_protocol.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qinghe::shell {
namespace {

using nlohmann::json;

TEST(BridgeEnvelope, EachAnswerKindBecomesOneParsableEnvelope) {
  struct Case {
    Answer answer;
    json expected;
  };
  // A Value answer's text is placed as parsed JSON under "value" with ok true. An Error answer's
  // text becomes an object under "error". A Rejected answer's text stays a plain string under
  // "error", with its quotes and newline kept.
  const Case cases[] = {
      {{Answer::Kind::Value, R"({"a":[1,"案"],"b":null})"},
       {{"ok", true}, {"value", {{"a", {1, "案"}}, {"b", nullptr}}}}},
      {{Answer::Kind::Value, "null"}, {{"ok", true}, {"value", nullptr}}},
      {{Answer::Kind::Value, R"("text")"}, {{"ok", true}, {"value", "text"}}},
      {{Answer::Kind::Error, R"({"code":"not_found","message":"案件不存在：x"})"},
       {{"ok", false}, {"error", {{"code", "not_found"}, {"message", "案件不存在：x"}}}}},
      {{Answer::Kind::Rejected, "invalid args `caseId` for \"case_get\"\n"},
       {{"ok", false}, {"error", "invalid args `caseId` for \"case_get\"\n"}}},
  };
  for (const auto& c : cases) {
    const std::string envelope = envelope_for(c.answer);
    // Because the envelope is compared as parsed JSON, key order and spacing do not matter. It
    // only has to parse to the expected value.
    EXPECT_EQ(json::parse(envelope), c.expected) << envelope;
  }
}

TEST(BridgeTrust, OnlyOurPageWithThisRunsTokenMayCall) {
  struct Case {
    const char* page;
    const char* token;
    const char* expected;
    bool trusted;
  };
  // A request is trusted only when it comes from the app's own page and carries a non-empty token
  // equal to the expected one. A foreign, empty or blank page is refused even with the right
  // token.
  const Case cases[] = {
      {"qinghe://app/index.html", "t-1", "t-1", true},
      {"qinghe://app/index.html", "t-2", "t-1", false},
      {"qinghe://app/index.html", "", "t-1", false},
      {"qinghe://app/index.html", "", "", false},  // an empty token never opens the bridge
      {"https://example.org/", "t-1", "t-1", false},
      {"", "t-1", "t-1", false},
      {"about:blank", "t-1", "t-1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_trusted_request(c.page, c.token, c.expected), c.trusted) << c.page << " " << c.token;
}

TEST(BridgeScript, CarriesTheTokenAsAStringAndReportsPaintOnlyWhenAsked) {
  const std::string plain = injected_script("0b6f-\"x\"", false);
  // The token appears as an escaped JavaScript string literal, so a quote inside it cannot end the
  // literal.
  EXPECT_NE(plain.find(R"(const token = "0b6f-\"x\"";)"), std::string::npos);
  EXPECT_NE(plain.find("'qingheShell'"), std::string::npos);
  // These three snippets appear only when the second argument is true.
  for (const std::string_view test_only : {"report('paint')", "report('loaded')", "unanswered"}) {
    EXPECT_EQ(plain.find(test_only), std::string::npos) << test_only;
    EXPECT_NE(injected_script("t", true).find(test_only), std::string::npos) << test_only;
  }
}

}  // namespace
}  // namespace qinghe::shell
