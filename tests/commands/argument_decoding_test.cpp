/*
 * Tests decode_record, which turns a parsed JSON value into a command's argument record or, on
 * failure, a one-line description of the first problem. Each record is accepted either as an
 * object keyed by camelCase field names or as an array of its fields in order, and nested records
 * follow the same two forms. The tests pin the exact refusal texts, the defaults for absent or
 * null optional fields, the integer limits, and how opaque JSON fields are kept as a kind plus
 * sorted compact text.
 */
#include "commands/argument_decoding.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ledger/ledger_arguments.h"
#include "materials/material_arguments.h"
#include "reports/report_arguments.h"

namespace qinghe {
namespace {

using nlohmann::json;

// Returns the refusal text, or the marker "(decoded)" when the input unexpectedly decodes. That
// way the table comparison still fails, with a readable value, after the EXPECT_FALSE.
template <class Record>
std::string failure(std::string_view text) {
  auto decoded = decode_record<Record>(json::parse(text));
  EXPECT_FALSE(decoded.has_value()) << text;
  return decoded.has_value() ? std::string("(decoded)") : decoded.error();
}

TEST(RecordDecoding, RefusalsNameTheProblem) {
  struct Case {
    std::string_view record;
    std::string_view input;
    std::string_view description;
  };
  // In the array form, both too many elements and too few required ones are length errors. The
  // reported length is the one each row pins, which is not always the number of elements given, as
  // the PartyInput and MaterialArchiveInput rows show. Integers must fit i64: 9223372036854775808
  // is one past the largest and is refused as a value, while 1.0 and "5" are refused as the wrong
  // type. A null where a string or sequence is required is a type error.
  const Case cases[] = {
      {"CaseFilter", R"("x")", R"(invalid type: string "x", expected struct CaseFilter)"},
      {"CaseFilter", "null", "invalid type: null, expected struct CaseFilter"},
      {"CaseFilter", "[1,2,3,4]", "invalid type: integer `1`, expected a string"},
      {"CaseFilter", R"(["","",false,4])", "invalid length 4, expected struct CaseFilter with at most 3 elements"},
      {"CaseFilter", R"({"query":null})", "invalid type: null, expected a string"},
      {"CaseFilter", R"({"includeArchived":1})", "invalid type: integer `1`, expected a boolean"},
      {"CaseInput", "{}", "missing field `title`"},
      {"CaseInput", "[]", "invalid length 0, expected struct CaseInput with 12 elements"},
      {"CaseInput", R"({"title":"t","amountCents":1.0})", "invalid type: floating point `1.0`, expected i64"},
      {"CaseInput", R"({"title":"t","amountCents":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"CaseInput", R"({"title":"t","amountCents":"5"})", R"(invalid type: string "5", expected i64)"},
      // The wrong type beats the missing field; keys are visited in byte order.
      {"CaseInput", R"({"summary":5,"cause":true})", "invalid type: boolean `true`, expected a string"},
      {"PartyInput", "[]", "invalid length 1, expected struct PartyInput with 7 elements"},
      {"PartyInput", R"([null,"c","n"])", "invalid length 3, expected struct PartyInput with 7 elements"},
      {"PartyInput", R"({"caseId":"c","name":"n"})", "missing field `role`"},
      {"PartyInput", R"({"caseId":"c","name":"n","role":"client","phone":null})",
       "invalid type: null, expected a string"},
      {"EventFilter", R"({"eventTypes":null})", "invalid type: null, expected a sequence"},
      {"EventFilter", R"({"eventTypes":["phone",3]})", "invalid type: integer `3`, expected a string"},
      {"EventInput", R"({"caseId":"c","eventType":"phone","title":"t"})", "missing field `occurredAt`"},
      {"WorkRecordInput", R"({"caseId":"c","title":"t","body":"b","visibility":null})",
       "invalid type: null, expected a string"},
      {"TaskFilter", R"({"statuses":null})", "invalid type: null, expected a sequence"},
      {"TaskInput", R"(["c","todo","t"])", "invalid length 3, expected struct TaskInput with 10 elements"},
      {"MaterialArchiveInput", R"(["c"])", "invalid length 6, expected struct MaterialArchiveInput with 7 elements"},
      {"MaterialArchiveInput", R"({"caseId":"c","paths":null})", "invalid type: null, expected a sequence"},
      {"MaterialArchiveInput", R"({"caseId":"c","paths":[],"newEvent":{"title":"t"}})", "missing field `occurredAt`"},
      {"MaterialArchiveInput", R"({"caseId":"c","paths":[],"newEvent":[]})",
       "invalid length 0, expected struct NewMaterialEvent with 4 elements"},
      {"MaterialArchiveInput", R"({"caseId":"c","paths":[],"newEvent":7})",
       "invalid type: integer `7`, expected struct NewMaterialEvent"},
      {"ReportPreviewInput", R"({"caseId":"c","kind":"k","from":"a","to":"b","options":null})",
       "invalid type: null, expected struct ReportOptions"},
      {"ReportPreviewInput", R"({"caseId":"c","kind":"k","from":"a","to":"b","options":{"stage":null}})",
       "invalid type: null, expected a string"},
      {"ReportSaveInput", R"(["c","k","t","a","b"])",
       "invalid length 5, expected struct ReportSaveInput with 9 elements"},
      {"ReportSaveInput",
       R"({"caseId":"c","kind":"k","title":"t","periodStart":"a","periodEnd":"b","body":"x","format":null})",
       "invalid type: null, expected a string"},
  };
  // Each row picks its record type by name. A name matching none of the branches leaves got empty,
  // which fails the comparison.
  for (const auto& c : cases) {
    std::string got;
    if (c.record == "CaseFilter") got = failure<CaseFilter>(c.input);
    if (c.record == "CaseInput") got = failure<CaseInput>(c.input);
    if (c.record == "PartyInput") got = failure<PartyInput>(c.input);
    if (c.record == "EventFilter") got = failure<EventFilter>(c.input);
    if (c.record == "EventInput") got = failure<EventInput>(c.input);
    if (c.record == "WorkRecordInput") got = failure<WorkRecordInput>(c.input);
    if (c.record == "TaskFilter") got = failure<TaskFilter>(c.input);
    if (c.record == "TaskInput") got = failure<TaskInput>(c.input);
    if (c.record == "MaterialArchiveInput") got = failure<MaterialArchiveInput>(c.input);
    if (c.record == "ReportPreviewInput") got = failure<ReportPreviewInput>(c.input);
    if (c.record == "ReportSaveInput") got = failure<ReportSaveInput>(c.input);
    EXPECT_EQ(got, c.description) << c.record << " " << c.input;
  }
}

// Absent optional fields take defaults in either form, so an empty array is a CaseFilter with an
// empty query and include_archived false.
TEST(RecordDecoding, DefaultsNullsAndBothForms) {
  const auto filter = decode_record<CaseFilter>(json::parse("[]")).value();
  EXPECT_EQ(filter.query, "");
  EXPECT_FALSE(filter.include_archived);
  // A repeated key keeps its last value (the parser's rule); unknown keys are ignored.
  EXPECT_EQ(decode_record<CaseFilter>(json::parse(R"({"query":"a","query":"b","other":[1]})")).value().query, "b");

  // A null id is accepted for the optional field and leaves it empty. The absent phone defaults to
  // the empty string.
  const auto party =
      decode_record<PartyInput>(json::parse(R"({"id":null,"caseId":"c","name":"n","role":"r"})")).value();
  EXPECT_FALSE(party.id.has_value());
  EXPECT_EQ(party.phone, "");

  // Fields left out of a short array take their defaults, so visibility becomes internal and
  // status becomes confirmed.
  const auto record = decode_record<WorkRecordInput>(json::parse(R"([null,"c",null,"t","b"])")).value();
  EXPECT_EQ(record.visibility, "internal");
  EXPECT_EQ(record.status, "confirmed");

  // -9223372036854775808 is the least i64 and decodes; it is one step beyond the upper limit that
  // the table refuses.
  const auto input =
      decode_record<CaseInput>(json::parse(R"({"title":"t","amountCents":-9223372036854775808})")).value();
  EXPECT_EQ(input.amount_cents, std::numeric_limits<std::int64_t>::min());
  // Unlike a required string, amountCents accepts null and decodes it to an empty optional.
  EXPECT_FALSE(decode_record<CaseInput>(json::parse(R"({"title":"t","amountCents":null})")).value().amount_cents);

  // newEvent is given here as an array whose first element is its title and whose third is its
  // occurredAt, and paths is the seventh element of the outer array.
  const auto archive = decode_record<MaterialArchiveInput>(
                           json::parse(R"(["c","",["first aid","","2024-01-01T00:00:00Z"],"","","",["/a"]])"))
                           .value();
  ASSERT_TRUE(archive.new_event.has_value());
  EXPECT_EQ(archive.new_event->title, "first aid");
  EXPECT_EQ(archive.new_event->occurred_at, "2024-01-01T00:00:00Z");
  EXPECT_EQ(archive.paths, std::vector<std::string>{"/a"});

  // Without a fifth element, options take their defaults. Given as an array, its entries fill the
  // option fields in order.
  const auto preview = decode_record<ReportPreviewInput>(json::parse(R"(["c","k","a","b"])")).value();
  EXPECT_FALSE(preview.options.include_internal);
  const auto with_options =
      decode_record<ReportPreviewInput>(json::parse(R"(["c","k","a","b",[true,false,true,"s",["phone"]]])")).value();
  EXPECT_TRUE(with_options.options.include_attachments);
  EXPECT_EQ(with_options.options.event_types, std::vector<std::string>{"phone"});
}

// A JsonText field keeps the JSON value's kind and a compact rendering. In that rendering, object
// keys are sorted at every depth and non-ASCII text stays unescaped, as the nested options show. A
// string counts as Other.
TEST(RecordDecoding, OpaqueJsonKeepsTypeAndSortedCompactText) {
  const auto save = decode_record<ReportSaveInput>(
                        json::parse(
                            R"({"caseId":"c","kind":"k","title":"t","periodStart":"a","periodEnd":"b","body":"x",
                            "options":{"z":1,"a":{"y":[1,"中"],"b":null}},"sourceRefs":"s"})"))
                        .value();
  EXPECT_EQ(save.options.type, JsonText::Type::Object);
  EXPECT_EQ(save.options.compact, R"({"a":{"b":null,"y":[1,"中"]},"z":1})");
  EXPECT_EQ(save.source_refs.type, JsonText::Type::Other);
  // Six elements cover the required fields only, so options becomes Null with the text "null", and
  // format defaults to the empty string.
  const auto defaults = decode_record<ReportSaveInput>(json::parse(R"(["c","k","t","a","b","x"])")).value();
  EXPECT_EQ(defaults.options.type, JsonText::Type::Null);
  EXPECT_EQ(defaults.options.compact, "null");
  EXPECT_EQ(defaults.format, "");
}

}  // namespace
}  // namespace qinghe
