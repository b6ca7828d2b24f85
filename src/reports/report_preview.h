#pragma once
// The reply of report_preview: a generated deliverable for the lawyer to
// review, with the events it rests on, the source references a saved version
// keeps and the counts of what the options left out.

#include <cstdint>
#include <string>
#include <vector>

#include "util/json_writer.h"

namespace qinghe {

// One included event as the preview lists it.
struct ReportItem {
  std::string event_id;
  std::string occurred_at;  // the stored text
  std::string event_type;
  std::string title;
  std::string summary;
  bool backfilled = false;
  // The original names of the event's materials when attachments are
  // included, in the event's material order; empty otherwise.
  std::vector<std::string> materials;
};

// A record the deliverable rests on. `version` is the event's updatedAt, "v{n}"
// for a work record, or the material's status.
struct SourceRef {
  std::string kind;  // one of kSourceRefKinds
  std::string id;
  std::string title;
  std::string version;
};

// What the switches of the request left out; 0 for a switch that is on.
struct ExcludedCounts {
  std::int64_t internal_note_count = 0;
  std::int64_t contact_count = 0;
  std::int64_t attachment_count = 0;
};

struct ReportPreview {
  std::string case_id;
  std::string kind;
  std::string title;
  std::string period_start;  // the request's from, as sent
  std::string period_end;    // the request's to, as sent
  std::string generated_at;
  std::string body;
  std::vector<ReportItem> items;
  std::vector<SourceRef> source_refs;
  ExcludedCounts excluded;
};

// Writes the preview as one JSON object, every key in reply order.
void write_report_preview(JsonWriter& out, const ReportPreview& preview);

}  // namespace qinghe
