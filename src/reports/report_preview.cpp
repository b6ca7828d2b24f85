/*
 * Turns a ReportPreview into the reply JSON. write_report_preview writes the scalar fields, then
 * one item per included event through write_item, then the source references through
 * write_source_refs, then the excluded counts. Both helpers read the same events list and the same
 * include_attachments flag. Items and references therefore name events in the same newest-first
 * order, and they list materials together or not at all.
 */
#include "reports/report_preview.h"

#include "util/text.h"

namespace qinghe {
namespace {

// The materials key is always written; without attachments it holds an empty array rather than
// being left out.
void write_item(JsonWriter& out, const ReportEvent& event, bool include_attachments) {
  out.begin_object()
      .field("eventId", event.id)
      .field("occurredAt", event.occurred_at)
      .field("eventType", event.event_type)
      .field("title", event.title)
      .field("summary", event.summary)
      .field("backfilled", event.backfilled);
  out.key("materials").begin_array();
  if (include_attachments)
    for (const auto& material : event.materials) out.string(material.original_name);
  out.end_array().end_object();
}

void write_source_ref(JsonWriter& out, std::string_view kind, std::string_view id, std::string_view title,
                      std::string_view version) {
  out.begin_object().field("kind", kind).field("id", id).field("title", title).field("version", version).end_object();
}

// Events, then the records the body may show, then (with attachments) every
// material of every included event.
void write_source_refs(JsonWriter& out, const ReportPreview& preview) {
  out.begin_array();
  for (const ReportEvent& event : preview.events)
    write_source_ref(out, "event", event.id, event.title, event.updated_at);
  for (const WorkRecord& record : preview.referenced_records)
    write_source_ref(out, "work_record", record.id, record.title, format_text("v{}", {decimal_text(record.version)}));
  if (preview.include_attachments)
    for (const ReportEvent& event : preview.events)
      for (const auto& material : event.materials)
        write_source_ref(out, "material", material.id, material.original_name, material.status);
  out.end_array();
}

}  // namespace

void write_report_preview(JsonWriter& out, const ReportPreview& preview) {
  out.begin_object()
      .field("caseId", preview.case_id)
      .field("kind", preview.kind)
      .field("title", preview.title)
      .field("periodStart", preview.period_start)
      .field("periodEnd", preview.period_end)
      .field("generatedAt", preview.generated_at)
      .field("body", preview.body);
  out.key("items").begin_array();
  for (const ReportEvent& event : preview.events) write_item(out, event, preview.include_attachments);
  out.end_array();
  out.key("sourceRefs");
  write_source_refs(out, preview);
  out.key("excluded")
      .begin_object()
      .field("internalNoteCount", preview.excluded.internal_note_count)
      .field("contactCount", preview.excluded.contact_count)
      .field("attachmentCount", preview.excluded.attachment_count)
      .end_object();
  out.end_object();
}

}  // namespace qinghe
