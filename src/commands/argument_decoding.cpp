/*
 * Turns the JSON payload of a command into its argument struct by tables: each Field row pairs a
 * wire key and a FieldKind with a decoder for one member and an accessor to that member's address.
 * decode_arguments walks an argument struct's rows in order and stops at the first key that is
 * missing or fails. Nested records go through decode_with, which reads an object by key or an
 * array by position. Every table is checked at compile time to fill its record's members once each
 * under distinct keys. The macros at the end bind each type to its table and instantiate the
 * exported templates.
 */
#include "commands/argument_decoding.h"

#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "commands/workspace_commands.h"
#include "ledger/ledger_arguments.h"
#include "materials/material_arguments.h"
#include "reports/report_arguments.h"
#include "util/member_count.h"
#include "util/result.h"
#include "util/text.h"

namespace qinghe {
namespace {

using Json = nlohmann::json;
using Failure = std::unexpected<std::string>;

// ---------------------------------------------------------------- field kinds

enum class FieldKind {
  // Absent, the record is refused with "missing field". Present, it must be a string, so null is
  // refused as well.
  RequiredText,
  Text,          // text with a default; null refused
  OptionalText,  // absent or null: none
  TextList,      // list of texts with default (empty); null refused
  // Absent, it is refused like RequiredText. Present, it must be an array of strings, and an empty
  // array passes.
  RequiredTextList,
  Bool,             // bool with default false; null refused
  OptionalInteger,  // absent or null: none; a JSON integer in signed 64-bit range
  OptionalRecord,   // absent or null: none
  Record,           // nested record with default; null refused
  AnyJson,          // any JSON value kept as compact text; absent: null
};

// Only these two kinds make an absent key fail in decode_object and decode_array, and only they
// add the element count to a length message. Every other kind leaves an absent member at its
// initialiser.
bool is_required(FieldKind kind) { return kind == FieldKind::RequiredText || kind == FieldKind::RequiredTextList; }

template <class Record>
struct Field {
  // Compared byte for byte with the object's keys; the array form ignores it.
  std::string_view key;
  // In this file only is_required reads the kind. How a present value is read comes from decode
  // alone, so the builders below set the two together.
  FieldKind kind;
  // Reads `value` into the record; the failure is the reader's description.
  Result<void, std::string> (*decode)(const Json& value, Record& out);
  // The address of the member the field fills, for the compile-time check
  // that a table fills each member of its record once.
  const void* (*member)(const Record& record);
};

template <class Record>
struct RecordSpec {
  std::string_view name;  // "CaseInput"
  // Row order is the position each member takes in the array form, and the order in which missing
  // required fields are looked for.
  std::span<const Field<Record>> fields;
};

// Each record's table, defined by QINGHE_RECORD below. read_record reaches a nested record's table
// through it.
template <class Record>
const RecordSpec<Record>& spec_of();
// These two are declared ahead of the tables that read them as nested records (newEvent and
// options).
template <>
const RecordSpec<NewMaterialEvent>& spec_of<NewMaterialEvent>();
template <>
const RecordSpec<ReportOptions>& spec_of<ReportOptions>();

// For example "struct CaseInput", the expectation named when a record's value has the wrong shape
// or length.
std::string expecting(std::string_view name) { return "struct " + std::string(name); }

// For example, a number where a string is wanted gives: invalid type: integer `5`, expected a
// string.
std::string invalid_type(const Json& value, std::string_view expected) {
  return format_text("invalid type: {}, expected {}", {describe_json_value(value), expected});
}

// ---------------------------------------------------------------- leaf values

Result<std::string, std::string> read_text(const Json& value) {
  // Only a JSON string passes; null, numbers and booleans fail. That is why Text refuses null
  // while its absence keeps the default.
  if (!value.is_string()) return Failure(invalid_type(value, "a string"));
  return value.get_ref<const std::string&>();
}

Result<std::vector<std::string>, std::string> read_text_list(const Json& value) {
  // The first non-string element fails the whole list and is the one described. An empty array
  // gives an empty list.
  if (!value.is_array()) return Failure(invalid_type(value, "a sequence"));
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    if (!element.is_string()) return Failure(invalid_type(element, "a string"));
    out.push_back(element.get_ref<const std::string&>());
  }
  return out;
}

Result<std::int64_t, std::string> read_integer(const Json& value) {
  // nlohmann keeps a non-negative integer as unsigned, so values from 2^63 up (9223372036854775808
  // and more) are caught here with their own message rather than cast.
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return Failure(format_text("invalid value: integer `{}`, expected i64", {std::to_string(unsigned_value)}));
    return static_cast<std::int64_t>(unsigned_value);
  }
  // This branch takes the negative integers. A float such as 1.0 is neither kind and fails as
  // invalid type, expected i64.
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return Failure(invalid_type(value, "i64"));
}

Result<bool, std::string> read_bool(const Json& value) {
  if (!value.is_boolean()) return Failure(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

// Never fails. Strings, numbers and booleans are all Other, and only the type and the dumped text
// are kept.
Result<JsonText, std::string> read_any(const Json& value) {
  JsonText out;
  out.type = value.is_null()     ? JsonText::Type::Null
             : value.is_object() ? JsonText::Type::Object
             : value.is_array()  ? JsonText::Type::Array
                                 : JsonText::Type::Other;
  // Parsed strings are valid UTF-8 and objects keep their keys sorted, so this
  // is the compact form with keys in ascending byte order.
  out.compact = value.dump();
  return out;
}

// Declared ahead because read_record calls it, and decode_with, through the tables, calls
// read_record for nested records.
template <class Record>
Result<Record, std::string> decode_with(const Json& value, const RecordSpec<Record>& spec);

template <class Record>
Result<Record, std::string> read_record(const Json& value) {
  return decode_with(value, spec_of<Record>());
}

// ---------------------------------------------------------------- field builders
// Each builder pairs a key and a kind with the member it fills.

template <class T>
struct MemberTraits;
// Splits a pointer to data member T R::* into its record R and member type T, so each builder
// takes only the member pointer.
template <class R, class T>
struct MemberTraits<T R::*> {
  using Record = R;
  using Type = T;
};

template <auto Member>
using RecordOf = typename MemberTraits<decltype(Member)>::Record;
template <auto Member>
using TypeOf = typename MemberTraits<decltype(Member)>::Type;

// A field's identity in the check below: where its member lies in a record.
// (Addresses of distinct objects do not compare as constants in the
// sanitizer build; members of one object do.)
template <auto Member>
constexpr const void* member_address(const RecordOf<Member>& record) {
  // Two rows that name the same member give the same address for one probe record; the coverage
  // check compares these.
  return &(record.*Member);
}

using Step = Result<void, std::string>;

// Reads the value with `read` into the member.
template <auto Member, auto read>
Step assign(const Json& value, RecordOf<Member>& out) {
  // TRY hands the reader's failure text back unchanged; on failure the member is not assigned.
  out.*Member = TRY(read(value));
  return {};
}

// The same for an optional member: null is none.
template <auto Member, auto read>
Step assign_optional(const Json& value, RecordOf<Member>& out) {
  // Only an explicit null clears the member. An absent key never calls decode, so the member keeps
  // its initialiser.
  if (value.is_null()) {
    out.*Member = std::nullopt;
  } else {
    out.*Member = TRY(read(value));
  }
  return {};
}

template <auto Member>
constexpr Field<RecordOf<Member>> text(std::string_view key, FieldKind kind = FieldKind::Text) {
  // Text and RequiredText share this decoder: a row's kind changes only what an absent key does.
  return {key, kind, &assign<Member, read_text>, &member_address<Member>};
}

template <auto Member>
constexpr Field<RecordOf<Member>> required_text(std::string_view key) {
  return text<Member>(key, FieldKind::RequiredText);
}

template <auto Member>
constexpr Field<RecordOf<Member>> optional_text(std::string_view key) {
  return {key, FieldKind::OptionalText, &assign_optional<Member, read_text>, &member_address<Member>};
}

template <auto Member>
constexpr Field<RecordOf<Member>> text_list(std::string_view key, FieldKind kind = FieldKind::TextList) {
  return {key, kind, &assign<Member, read_text_list>, &member_address<Member>};
}

template <auto Member>
constexpr Field<RecordOf<Member>> required_text_list(std::string_view key) {
  return text_list<Member>(key, FieldKind::RequiredTextList);
}

template <auto Member>
constexpr Field<RecordOf<Member>> boolean(std::string_view key) {
  return {key, FieldKind::Bool, &assign<Member, read_bool>, &member_address<Member>};
}

template <auto Member>
constexpr Field<RecordOf<Member>> optional_integer(std::string_view key) {
  return {key, FieldKind::OptionalInteger, &assign_optional<Member, read_integer>, &member_address<Member>};
}

template <auto Member>
constexpr Field<RecordOf<Member>> optional_record(std::string_view key) {
  // The nested record's type is the value_type of the std::optional member.
  return {key, FieldKind::OptionalRecord, &assign_optional<Member, read_record<typename TypeOf<Member>::value_type>>,
          &member_address<Member>};
}

template <auto Member>
constexpr Field<RecordOf<Member>> record(std::string_view key) {
  // A nested record must be an object or an array; null fails in decode_with as invalid type.
  return {key, FieldKind::Record, &assign<Member, read_record<TypeOf<Member>>>, &member_address<Member>};
}

template <auto Member>
constexpr Field<RecordOf<Member>> any_json(std::string_view key) {
  // Any value passes. An absent key leaves JsonText at its initialiser, type Null with text
  // "null".
  return {key, FieldKind::AnyJson, &assign<Member, read_any>, &member_address<Member>};
}

// ---------------------------------------------------------------- the coverage check

// A table fills every member of its record, each once, under a key of its
// own: as many rows as the record has members, no member named twice, no key
// twice. A member added to a record without its row, or a row that repeats
// another's key (only the first of the two would ever read the value), would
// keep its default whatever the page sends: neither compiles.
template <class Record>
constexpr bool fills_each_member_once_under_its_own_key(std::span<const Field<Record>> fields) {
  // member_count gives the record's number of members, so a missing or extra row fails here before
  // the pairwise test.
  if (fields.size() != member_count<Record>()) return false;
  // Only its members' addresses are compared; its values are never read.
  Record probe{};  // not const: GCC 12 refuses a const std::string made in a constant expression
  // Every pair of rows is compared once, with i < j, for a shared member address or a shared key.
  for (std::size_t i = 0; i < fields.size(); ++i)
    for (std::size_t j = i + 1; j < fields.size(); ++j)
      if (fields[i].member(probe) == fields[j].member(probe) || fields[i].key == fields[j].key) return false;
  return true;
}

// The check catches all three faults.
struct TwoTexts {
  std::string first;
  std::string second;
};
constexpr Field<TwoTexts> kBothRows[] = {text<&TwoTexts::first>("first"), text<&TwoTexts::second>("second")};
constexpr Field<TwoTexts> kOneRowMissing[] = {text<&TwoTexts::first>("first")};
constexpr Field<TwoTexts> kOneMemberTwice[] = {text<&TwoTexts::first>("first"), text<&TwoTexts::first>("second")};
constexpr Field<TwoTexts> kOneKeyTwice[] = {text<&TwoTexts::first>("first"), text<&TwoTexts::second>("first")};
// kBothRows passes. The other three each fail on one rule: too few rows, first filled twice, and
// the key first used twice.
static_assert(fills_each_member_once_under_its_own_key<TwoTexts>(kBothRows));
static_assert(!fills_each_member_once_under_its_own_key<TwoTexts>(kOneRowMissing));
static_assert(!fills_each_member_once_under_its_own_key<TwoTexts>(kOneMemberTwice));
static_assert(!fills_each_member_once_under_its_own_key<TwoTexts>(kOneKeyTwice));

// ---------------------------------------------------------------- the records

constexpr Field<CaseFilter> kCaseFilter[] = {
    text<&CaseFilter::query>("query"),
    text<&CaseFilter::stage>("stage"),
    boolean<&CaseFilter::include_archived>("includeArchived"),
};

// Only title is required, so {"title":"x"} decodes with every other member at its default.
// amountCents accepts null or an integer, never a fraction.
constexpr Field<CaseInput> kCaseInput[] = {
    required_text<&CaseInput::title>("title"),
    text<&CaseInput::case_number>("caseNumber"),
    text<&CaseInput::cause>("cause"),
    text<&CaseInput::stage>("stage"),
    text<&CaseInput::representation>("representation"),
    text<&CaseInput::client_name>("clientName"),
    text<&CaseInput::opponent_name>("opponentName"),
    text<&CaseInput::court>("court"),
    text<&CaseInput::lawyer>("lawyer"),
    optional_integer<&CaseInput::amount_cents>("amountCents"),
    text<&CaseInput::commissioned_on>("commissionedOn"),
    text<&CaseInput::summary>("summary"),
};

// id is optional text: null or absent gives none, unlike the Text members, which refuse null.
constexpr Field<PartyInput> kPartyInput[] = {
    optional_text<&PartyInput::id>("id"),     required_text<&PartyInput::case_id>("caseId"),
    required_text<&PartyInput::name>("name"), required_text<&PartyInput::role>("role"),
    text<&PartyInput::phone>("phone"),        text<&PartyInput::organization>("organization"),
    text<&PartyInput::note>("note"),
};

// No row is required, so {} and [] both decode to all defaults.
constexpr Field<EventFilter> kEventFilter[] = {
    optional_text<&EventFilter::case_id>("caseId"),
    text_list<&EventFilter::event_types>("eventTypes"),
    optional_text<&EventFilter::from>("from"),
    optional_text<&EventFilter::to>("to"),
    text<&EventFilter::query>("query"),
};

constexpr Field<EventInput> kEventInput[] = {
    required_text<&EventInput::case_id>("caseId"),
    required_text<&EventInput::event_type>("eventType"),
    required_text<&EventInput::title>("title"),
    text<&EventInput::summary>("summary"),
    required_text<&EventInput::occurred_at>("occurredAt"),
    text<&EventInput::participants>("participants"),
    optional_text<&EventInput::source>("source"),
};

// Three rows are required: caseId, title and body. As an array they sit at 0-based positions 1, 3
// and 4.
constexpr Field<WorkRecordInput> kWorkRecordInput[] = {
    optional_text<&WorkRecordInput::id>("id"),
    required_text<&WorkRecordInput::case_id>("caseId"),
    optional_text<&WorkRecordInput::event_id>("eventId"),
    required_text<&WorkRecordInput::title>("title"),
    required_text<&WorkRecordInput::body>("body"),
    text<&WorkRecordInput::visibility>("visibility"),
    text<&WorkRecordInput::status>("status"),
};

// Six rows, none required; statuses and kinds take [] when absent.
constexpr Field<TaskFilter> kTaskFilter[] = {
    optional_text<&TaskFilter::case_id>("caseId"), text_list<&TaskFilter::statuses>("statuses"),
    text_list<&TaskFilter::kinds>("kinds"),        optional_text<&TaskFilter::from>("from"),
    optional_text<&TaskFilter::to>("to"),          boolean<&TaskFilter::include_candidates>("includeCandidates"),
};

// Four required rows lead the table. An array of three elements therefore fails with: invalid
// length 3, expected struct TaskInput with 10 elements.
constexpr Field<TaskInput> kTaskInput[] = {
    required_text<&TaskInput::case_id>("caseId"),
    required_text<&TaskInput::kind>("kind"),
    required_text<&TaskInput::title>("title"),
    required_text<&TaskInput::due_at>("dueAt"),
    optional_text<&TaskInput::reminder_at>("reminderAt"),
    text<&TaskInput::assignee>("assignee"),
    text<&TaskInput::note>("note"),
    text<&TaskInput::basis>("basis"),
    optional_text<&TaskInput::source_event_id>("sourceEventId"),
    optional_text<&TaskInput::source>("source"),
};

// Read only nested, as newEvent in MaterialArchiveInput; it has no argument struct of its own.
constexpr Field<NewMaterialEvent> kNewMaterialEvent[] = {
    required_text<&NewMaterialEvent::title>("title"),
    text<&NewMaterialEvent::summary>("summary"),
    required_text<&NewMaterialEvent::occurred_at>("occurredAt"),
    text<&NewMaterialEvent::participants>("participants"),
};

// eventId and newEvent are decoded independently, so both, either or neither may be present here.
// paths must be present and be a list of strings.
constexpr Field<MaterialArchiveInput> kMaterialArchiveInput[] = {
    required_text<&MaterialArchiveInput::case_id>("caseId"),
    optional_text<&MaterialArchiveInput::event_id>("eventId"),
    optional_record<&MaterialArchiveInput::new_event>("newEvent"),
    text<&MaterialArchiveInput::category>("category"),
    text<&MaterialArchiveInput::source>("source"),
    text<&MaterialArchiveInput::note>("note"),
    required_text_list<&MaterialArchiveInput::paths>("paths"),
};

constexpr Field<MaterialFilter> kMaterialFilter[] = {
    optional_text<&MaterialFilter::case_id>("caseId"), text<&MaterialFilter::query>("query"),
    text<&MaterialFilter::category>("category"),       optional_text<&MaterialFilter::from>("from"),
    optional_text<&MaterialFilter::to>("to"),
};

// Every row has a default. As the options record in ReportPreviewInput, its own absence also keeps
// the default.
constexpr Field<ReportOptions> kReportOptions[] = {
    boolean<&ReportOptions::include_internal>("includeInternal"),
    boolean<&ReportOptions::include_contacts>("includeContacts"),
    boolean<&ReportOptions::include_attachments>("includeAttachments"),
    text<&ReportOptions::stage>("stage"),
    text_list<&ReportOptions::event_types>("eventTypes"),
};

// Worked example: ["c","k","f"] stops at row 3, the required to, giving: invalid length 3,
// expected struct ReportPreviewInput with 5 elements.
constexpr Field<ReportPreviewInput> kReportPreviewInput[] = {
    required_text<&ReportPreviewInput::case_id>("caseId"), required_text<&ReportPreviewInput::kind>("kind"),
    required_text<&ReportPreviewInput::from>("from"),      required_text<&ReportPreviewInput::to>("to"),
    record<&ReportPreviewInput::options>("options"),
};

// options and sourceRefs are kept as compact JSON text of any shape; the decoder does not look
// inside them.
constexpr Field<ReportSaveInput> kReportSaveInput[] = {
    required_text<&ReportSaveInput::case_id>("caseId"),
    required_text<&ReportSaveInput::kind>("kind"),
    required_text<&ReportSaveInput::title>("title"),
    required_text<&ReportSaveInput::period_start>("periodStart"),
    required_text<&ReportSaveInput::period_end>("periodEnd"),
    required_text<&ReportSaveInput::body>("body"),
    text<&ReportSaveInput::format>("format"),
    any_json<&ReportSaveInput::options>("options"),
    any_json<&ReportSaveInput::source_refs>("sourceRefs"),
};

// ---------------------------------------------------------------- the argument structs

constexpr std::span<const Field<NoArguments>> kNoArguments{};

// One single-row table per record type, under the key input; the record itself is read with its
// own table.
template <class Record>
constexpr Field<InputArguments<Record>> kInputArguments[] = {record<&InputArguments<Record>::input>("input")};

// As kInputArguments, under the key filter.
template <class Record>
constexpr Field<FilterArguments<Record>> kFilterArguments[] = {record<&FilterArguments<Record>::filter>("filter")};

constexpr Field<FolderKindArguments> kFolderKindArguments[] = {required_text<&FolderKindArguments::kind>("kind")};

constexpr Field<CaseIdArguments> kCaseIdArguments[] = {required_text<&CaseIdArguments::case_id>("caseId")};

// Both keys are required at the argument level; input is then read as a CaseInput record.
constexpr Field<CaseUpdateArguments> kCaseUpdateArguments[] = {
    required_text<&CaseUpdateArguments::case_id>("caseId"),
    record<&CaseUpdateArguments::input>("input"),
};

constexpr Field<PartyIdArguments> kPartyIdArguments[] = {required_text<&PartyIdArguments::party_id>("partyId")};

constexpr Field<EventUpdateArguments> kEventUpdateArguments[] = {
    required_text<&EventUpdateArguments::event_id>("eventId"),
    record<&EventUpdateArguments::input>("input"),
};

constexpr Field<TaskIdArguments> kTaskIdArguments[] = {required_text<&TaskIdArguments::task_id>("taskId")};

constexpr Field<TaskUpdateArguments> kTaskUpdateArguments[] = {
    required_text<&TaskUpdateArguments::task_id>("taskId"),
    record<&TaskUpdateArguments::input>("input"),
};

constexpr Field<TaskStatusArguments> kTaskStatusArguments[] = {
    required_text<&TaskStatusArguments::task_id>("taskId"),
    required_text<&TaskStatusArguments::status>("status"),
};

// paths must be a list of strings; an empty list passes the decoder.
constexpr Field<PathsArguments> kPathsArguments[] = {required_text_list<&PathsArguments::paths>("paths")};

constexpr Field<MaterialIdArguments> kMaterialIdArguments[] = {
    required_text<&MaterialIdArguments::material_id>("materialId"),
};

constexpr Field<MaterialRelocateArguments> kMaterialRelocateArguments[] = {
    required_text<&MaterialRelocateArguments::material_id>("materialId"),
    required_text<&MaterialRelocateArguments::new_path>("newPath"),
};

constexpr Field<DeliverableIdArguments> kDeliverableIdArguments[] = {
    required_text<&DeliverableIdArguments::deliverable_id>("deliverableId"),
};

constexpr Field<ReportExportArguments> kReportExportArguments[] = {
    required_text<&ReportExportArguments::deliverable_id>("deliverableId"),
    required_text<&ReportExportArguments::format>("format"),
};

// Each argument struct's table, defined by QINGHE_ARGUMENTS below.
template <class Arguments>
std::span<const Field<Arguments>> argument_fields();

// ---------------------------------------------------------------- the two forms

// The expectation named by length messages: "struct X with N elements" for a
// record with a required field, else "struct X".
template <class Record>
std::string expecting_with_count(const RecordSpec<Record>& spec) {
  // The count is all the rows, not only the required ones. CaseInput, with title required, reads
  // "struct CaseInput with 12 elements"; CaseFilter, with no required row, reads "struct
  // CaseFilter".
  for (const auto& field : spec.fields)
    if (is_required(field.kind))
      return format_text("struct {} with {} elements", {spec.name, decimal_text(spec.fields.size())});
  return expecting(spec.name);
}

template <class Record>
Result<Record, std::string> decode_object(const Json& object, const RecordSpec<Record>& spec) {
  // Value-initialised, so each member starts at its initialiser and an absent optional row keeps
  // it.
  Record out{};
  std::vector<bool> present(spec.fields.size(), false);
  // Keys that no row names are passed over. The first value that fails ends the decode, in key
  // order: with a bad court and a bad title, the court is reported.
  for (const auto& [key, value] : object.items()) {  // ascending byte order
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
      if (spec.fields[i].key != key) continue;
      TRY(spec.fields[i].decode(value, out));
      present[i] = true;
      // The coverage check makes keys unique, so the first matching row is the only one.
      break;
    }
  }
  // Missing fields are looked for only after every present value has decoded, and in table order.
  // A bad value is therefore reported before a missing field.
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    if (!present[i] && is_required(spec.fields[i].kind))
      return Failure(format_text("missing field `{}`", {spec.fields[i].key}));
  }
  return out;
}

template <class Record>
Result<Record, std::string> decode_array(const Json& array, const RecordSpec<Record>& spec) {
  Record out{};
  // Element i fills row i. Rows past the array's end keep their default unless they are required.
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    if (i >= array.size()) {
      if (is_required(spec.fields[i].kind))
        return Failure(format_text("invalid length {}, expected {}", {decimal_text(i), expecting_with_count(spec)}));
      continue;  // left off the end: the default stays
    }
    // Each present element is decoded before the length is judged, so a bad value is reported
    // before too many elements.
    TRY(spec.fields[i].decode(array[i], out));
  }
  // Example: four elements for CaseFilter's three rows give: invalid length 4, expected struct
  // CaseFilter with at most 3 elements.
  if (array.size() > spec.fields.size()) {
    return Failure(format_text("invalid length {}, expected {} with at most {} elements",
                               {decimal_text(array.size()), expecting(spec.name), decimal_text(spec.fields.size())}));
  }
  return out;
}

template <class Record>
Result<Record, std::string> decode_with(const Json& value, const RecordSpec<Record>& spec) {
  // Any other shape fails. For example, null for a CaseInput gives: invalid type: null, expected
  // struct CaseInput.
  if (value.is_object()) return decode_object(value, spec);
  if (value.is_array()) return decode_array(value, spec);
  return Failure(invalid_type(value, expecting(spec.name)));
}

}  // namespace

// The wording of a value in failure messages: its kind and, for scalars, its value.
std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // Both integer kinds print their stored value, so 18446744073709551615 reads as itself, not as
    // a negative number.
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      constexpr std::size_t kShown = 60;
      // Up to 60 code points, a string is shown whole as JSON, quotes and escapes included. A
      // longer one has its first 60 code points plus an ellipsis re-encoded as JSON.
      if (count_code_points(text) <= kShown) return "string " + value.dump();
      std::size_t end = 0;
      // Steps end forward 60 times with next_code_point to find the byte offset to cut at.
      for (std::size_t n = 0; n < kShown; ++n) next_code_point(text, end);
      return "string " + Json(text.substr(0, end) + "…").dump();
    }
    // Arrays and objects are named only by kind, without their content.
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

template <class Record>
Result<Record, std::string> decode_record(const Json& value) {
  return decode_with(value, spec_of<Record>());
}

template <class Arguments>
Result<Arguments, ArgumentRefusal> decode_arguments(const Json& payload) {
  using Reason = ArgumentRefusal::Reason;
  Arguments out{};
  for (const Field<Arguments>& field : argument_fields<Arguments>()) {
    // Checked inside the loop, so NoArguments, with no rows, accepts any payload, an array or null
    // included. For other structs the refusal names the first key.
    if (!payload.is_object()) return std::unexpected(ArgumentRefusal{Reason::NotAnObject, field.key, {}});
    // Payload keys that no row names are ignored.
    const auto found = payload.find(field.key);
    if (found == payload.end()) return std::unexpected(ArgumentRefusal{Reason::Missing, field.key, {}});
    // The decoder's text goes into the refusal as it is, for example "missing field `title`" from
    // a nested input.
    if (auto decoded = field.decode(*found, out); !decoded)
      return std::unexpected(ArgumentRefusal{Reason::Invalid, field.key, std::move(decoded).error()});
  }
  return out;
}

// Each record's table, checked to fill each member once under its own key,
// named as the decoding messages name it, and its decode_record.
#define QINGHE_RECORD(Type, fields)                                                         \
  static_assert(fills_each_member_once_under_its_own_key<Type>(fields),                     \
                "a member of " #Type " lacks its row or has two, or two rows share a key"); \
  namespace {                                                                               \
  template <>                                                                               \
  const RecordSpec<Type>& spec_of<Type>() {                                                 \
    static constexpr RecordSpec<Type> spec{#Type, fields};                                  \
    return spec;                                                                            \
  }                                                                                         \
  }                                                                                         \
  template Result<Type, std::string> decode_record<Type>(const Json&);
// Each line fails to compile if its table does not cover its record. It also gives spec_of the
// type's own name, as in "struct CaseFilter".
QINGHE_RECORD(CaseFilter, kCaseFilter)
QINGHE_RECORD(CaseInput, kCaseInput)
QINGHE_RECORD(PartyInput, kPartyInput)
QINGHE_RECORD(EventFilter, kEventFilter)
QINGHE_RECORD(EventInput, kEventInput)
QINGHE_RECORD(WorkRecordInput, kWorkRecordInput)
QINGHE_RECORD(TaskFilter, kTaskFilter)
QINGHE_RECORD(TaskInput, kTaskInput)
QINGHE_RECORD(NewMaterialEvent, kNewMaterialEvent)
QINGHE_RECORD(MaterialArchiveInput, kMaterialArchiveInput)
QINGHE_RECORD(MaterialFilter, kMaterialFilter)
QINGHE_RECORD(ReportOptions, kReportOptions)
QINGHE_RECORD(ReportPreviewInput, kReportPreviewInput)
QINGHE_RECORD(ReportSaveInput, kReportSaveInput)
#undef QINGHE_RECORD

template <class Arguments>
std::vector<std::string_view> argument_keys() {
  // The table's keys in order; empty for NoArguments.
  std::vector<std::string_view> keys;
  for (const Field<Arguments>& field : argument_fields<Arguments>()) keys.push_back(field.key);
  return keys;
}

// Each argument struct's table, checked to fill each member once under its
// own key, its decode_arguments and its argument_keys.
#define QINGHE_ARGUMENTS(Type, fields)                                                      \
  static_assert(fills_each_member_once_under_its_own_key<Type>(fields),                     \
                "a member of " #Type " lacks its row or has two, or two rows share a key"); \
  namespace {                                                                               \
  template <>                                                                               \
  std::span<const Field<Type>> argument_fields<Type>() {                                    \
    return fields;                                                                          \
  }                                                                                         \
  }                                                                                         \
  template Result<Type, ArgumentRefusal> decode_arguments<Type>(const Json&);               \
  template std::vector<std::string_view> argument_keys<Type>();
// NoArguments passes the coverage check only while member_count reports 0 members for it.
QINGHE_ARGUMENTS(NoArguments, kNoArguments)
QINGHE_ARGUMENTS(FolderKindArguments, kFolderKindArguments)
QINGHE_ARGUMENTS(FilterArguments<CaseFilter>, kFilterArguments<CaseFilter>)
QINGHE_ARGUMENTS(CaseIdArguments, kCaseIdArguments)
QINGHE_ARGUMENTS(InputArguments<CaseInput>, kInputArguments<CaseInput>)
QINGHE_ARGUMENTS(CaseUpdateArguments, kCaseUpdateArguments)
QINGHE_ARGUMENTS(InputArguments<PartyInput>, kInputArguments<PartyInput>)
QINGHE_ARGUMENTS(PartyIdArguments, kPartyIdArguments)
QINGHE_ARGUMENTS(FilterArguments<EventFilter>, kFilterArguments<EventFilter>)
QINGHE_ARGUMENTS(InputArguments<EventInput>, kInputArguments<EventInput>)
QINGHE_ARGUMENTS(EventUpdateArguments, kEventUpdateArguments)
QINGHE_ARGUMENTS(InputArguments<WorkRecordInput>, kInputArguments<WorkRecordInput>)
QINGHE_ARGUMENTS(FilterArguments<TaskFilter>, kFilterArguments<TaskFilter>)
QINGHE_ARGUMENTS(InputArguments<TaskInput>, kInputArguments<TaskInput>)
QINGHE_ARGUMENTS(TaskUpdateArguments, kTaskUpdateArguments)
QINGHE_ARGUMENTS(TaskStatusArguments, kTaskStatusArguments)
QINGHE_ARGUMENTS(TaskIdArguments, kTaskIdArguments)
QINGHE_ARGUMENTS(PathsArguments, kPathsArguments)
QINGHE_ARGUMENTS(InputArguments<MaterialArchiveInput>, kInputArguments<MaterialArchiveInput>)
QINGHE_ARGUMENTS(FilterArguments<MaterialFilter>, kFilterArguments<MaterialFilter>)
QINGHE_ARGUMENTS(MaterialRelocateArguments, kMaterialRelocateArguments)
QINGHE_ARGUMENTS(MaterialIdArguments, kMaterialIdArguments)
QINGHE_ARGUMENTS(InputArguments<ReportPreviewInput>, kInputArguments<ReportPreviewInput>)
QINGHE_ARGUMENTS(InputArguments<ReportSaveInput>, kInputArguments<ReportSaveInput>)
QINGHE_ARGUMENTS(DeliverableIdArguments, kDeliverableIdArguments)
QINGHE_ARGUMENTS(ReportExportArguments, kReportExportArguments)
#undef QINGHE_ARGUMENTS

}  // namespace qinghe
