#include "reports/report_preview.h"

namespace qinghe {
namespace {

void write_item(JsonWriter& out, const ReportItem& item) {
  out.begin_object()
      .field("eventId", item.event_id)
      .field("occurredAt", item.occurred_at)
      .field("eventType", item.event_type)
      .field("title", item.title)
      .field("summary", item.summary)
      .field("backfilled", item.backfilled);
  out.key("materials").begin_array();
  for (const std::string& name : item.materials) out.string(name);
  out.end_array().end_object();
}

void write_source_ref(JsonWriter& out, const SourceRef& ref) {
  out.begin_object()
      .field("kind", ref.kind)
      .field("id", ref.id)
      .field("title", ref.title)
      .field("version", ref.version)
      .end_object();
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
  for (const ReportItem& item : preview.items) write_item(out, item);
  out.end_array();
  out.key("sourceRefs").begin_array();
  for (const SourceRef& ref : preview.source_refs) write_source_ref(out, ref);
  out.end_array();
  out.key("excluded")
      .begin_object()
      .field("internalNoteCount", preview.excluded.internal_note_count)
      .field("contactCount", preview.excluded.contact_count)
      .field("attachmentCount", preview.excluded.attachment_count)
      .end_object();
  out.end_object();
}

}  // namespace qinghe
