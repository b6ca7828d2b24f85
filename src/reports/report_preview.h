#pragma once
// The reply of report_preview: a generated deliverable for the lawyer to
// review, with the events it rests on, the source references a saved version
// keeps and the counts of what the options left out.

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/work_records.h"
#include "reports/kept_texts.h"
#include "reports/report_layouts.h"
#include "util/json_writer.h"

namespace qinghe {

// What the switches of the request left out; 0 for a switch that is on.
struct ExcludedCounts {
  std::int64_t internal_note_count = 0;
  std::int64_t contact_count = 0;
  std::int64_t attachment_count = 0;
};

// The items and the source references are written from the records they name,
// which the preview keeps, rather than from copies of their fields: a long
// period names thousands of events.
struct ReportPreview {
  std::string case_id;
  std::string kind;
  std::string title;
  std::string period_start;  // the request's from, as sent
  std::string period_end;    // the request's to, as sent
  std::string generated_at;
  std::string body;
  // The included events, newest first, each with its materials: one item
  // each, and the first source references. Their texts are kept in `texts`.
  std::vector<ReportEvent> events;
  KeptTexts texts;
  // The included records that the source references name, latest saved
  // first: internal ones only when the request includes them.
  std::vector<WorkRecord> referenced_records;
  // Whether the items list the names of their events' materials and the
  // source references end with every material of every included event.
  bool include_attachments = false;
  ExcludedCounts excluded;
};

// Writes the preview as one JSON object, every key in reply order. An item is
// {eventId, occurredAt, eventType, title, summary, backfilled, materials}; a
// source reference is {kind, id, title, version}: an event with its
// updatedAt, a work record with "v{version}", a material with its status.
void write_report_preview(JsonWriter& out, const ReportPreview& preview);

}  // namespace qinghe
