/*
 * Holds the whole version-1 schema as one SQL batch, run through execute, which accepts several
 * statements. No CREATE here says IF NOT EXISTS, so each one fails where its table or index
 * already exists: the batch fits only a database that has none of them. Most indexes begin with
 * case_id or status, matching lists of one case's rows or of one status ordered by a time column.
 * Times are TEXT, so their DESC orderings compare them as text.
 */
#include "db/schema.h"

namespace qinghe {

// Deleting a case removes its parties, work records, tasks and deliverables. Where foreign keys
// are enforced, the delete is refused while events or materials still name the case. Deleting an
// event keeps materials, work records and tasks and sets their event reference to NULL. Most text
// columns default to '' instead of allowing NULL; the nullable ones hold optional times, paths,
// event references or the amount, kept in integer cents. Status, kind, role and source columns
// take only the values their CHECK lists. stored_path is unique, and a case has one deliverable
// per kind and version.
const std::string_view kSchemaScript = R"SQL(
CREATE TABLE app_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE cases (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  case_number TEXT NOT NULL DEFAULT '',
  cause TEXT NOT NULL DEFAULT '',
  stage TEXT NOT NULL DEFAULT '',
  representation TEXT NOT NULL DEFAULT '',
  client_name TEXT NOT NULL DEFAULT '',
  opponent_name TEXT NOT NULL DEFAULT '',
  court TEXT NOT NULL DEFAULT '',
  lawyer TEXT NOT NULL DEFAULT '',
  amount_cents INTEGER,
  commissioned_on TEXT NOT NULL DEFAULT '',
  summary TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'archived')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX idx_cases_status_updated ON cases (status, updated_at DESC);
CREATE INDEX idx_cases_title ON cases (title);

CREATE TABLE case_parties (
  id TEXT PRIMARY KEY,
  case_id TEXT NOT NULL REFERENCES cases (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('client', 'opponent', 'contact', 'court', 'other')),
  phone TEXT NOT NULL DEFAULT '',
  organization TEXT NOT NULL DEFAULT '',
  note TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX idx_parties_case ON case_parties (case_id, role);

CREATE TABLE case_events (
  id TEXT PRIMARY KEY,
  case_id TEXT NOT NULL REFERENCES cases (id) ON DELETE RESTRICT,
  event_type TEXT NOT NULL CHECK (event_type IN ('phone', 'meeting', 'wechat', 'material', 'document', 'hearing', 'other')),
  title TEXT NOT NULL,
  summary TEXT NOT NULL DEFAULT '',
  occurred_at TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  participants TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'confirmed' CHECK (status IN ('confirmed', 'draft')),
  source TEXT NOT NULL DEFAULT 'manual' CHECK (source IN ('manual', 'material_archive', 'meeting_confirmed', 'ai_confirmed', 'imported')),
  backfilled INTEGER NOT NULL DEFAULT 0 CHECK (backfilled IN (0, 1))
);
CREATE INDEX idx_events_case_time ON case_events (case_id, occurred_at DESC, created_at DESC);
CREATE INDEX idx_events_time ON case_events (occurred_at DESC);

CREATE TABLE materials (
  id TEXT PRIMARY KEY,
  case_id TEXT NOT NULL REFERENCES cases (id) ON DELETE RESTRICT,
  event_id TEXT REFERENCES case_events (id) ON DELETE SET NULL,
  original_name TEXT NOT NULL,
  stored_path TEXT NOT NULL UNIQUE,
  media_type TEXT NOT NULL DEFAULT '',
  media_kind TEXT NOT NULL DEFAULT 'other',
  category TEXT NOT NULL DEFAULT '其他',
  source TEXT NOT NULL DEFAULT 'file' CHECK (source IN ('file', 'image', 'chat_export', 'folder', 'other')),
  size_bytes INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'archived' CHECK (status IN ('archived', 'missing')),
  archived_at TEXT NOT NULL,
  last_checked_at TEXT
);
CREATE INDEX idx_materials_case_time ON materials (case_id, archived_at DESC);
CREATE INDEX idx_materials_hash ON materials (sha256);
CREATE INDEX idx_materials_event ON materials (event_id);

CREATE TABLE work_records (
  id TEXT PRIMARY KEY,
  case_id TEXT NOT NULL REFERENCES cases (id) ON DELETE CASCADE,
  event_id TEXT REFERENCES case_events (id) ON DELETE SET NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  visibility TEXT NOT NULL DEFAULT 'internal' CHECK (visibility IN ('internal', 'client')),
  status TEXT NOT NULL DEFAULT 'confirmed' CHECK (status IN ('draft', 'confirmed')),
  version INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  confirmed_at TEXT
);
CREATE INDEX idx_records_case_time ON work_records (case_id, created_at DESC);

CREATE TABLE task_deadlines (
  id TEXT PRIMARY KEY,
  case_id TEXT NOT NULL REFERENCES cases (id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('todo', 'deadline', 'hearing', 'appointment')),
  title TEXT NOT NULL,
  due_at TEXT NOT NULL,
  reminder_at TEXT,
  assignee TEXT NOT NULL DEFAULT '',
  note TEXT NOT NULL DEFAULT '',
  basis TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'done', 'cancelled', 'candidate')),
  source TEXT NOT NULL DEFAULT 'manual' CHECK (source IN ('manual', 'ai_candidate')),
  source_event_id TEXT REFERENCES case_events (id) ON DELETE SET NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  completed_at TEXT
);
CREATE INDEX idx_tasks_case_due ON task_deadlines (case_id, due_at);
CREATE INDEX idx_tasks_status_due ON task_deadlines (status, due_at);

CREATE TABLE deliverables (
  id TEXT PRIMARY KEY,
  case_id TEXT NOT NULL REFERENCES cases (id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('work_log', 'client_report', 'review_summary')),
  title TEXT NOT NULL,
  period_start TEXT NOT NULL,
  period_end TEXT NOT NULL,
  body TEXT NOT NULL,
  format TEXT NOT NULL DEFAULT 'markdown' CHECK (format IN ('markdown', 'docx')),
  options_json TEXT NOT NULL DEFAULT '{}',
  source_refs_json TEXT NOT NULL DEFAULT '[]',
  version INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  exported_at TEXT,
  export_path TEXT
);
CREATE UNIQUE INDEX idx_deliverables_version ON deliverables (case_id, kind, version);
CREATE INDEX idx_deliverables_case ON deliverables (case_id, created_at DESC);
)SQL";

}  // namespace qinghe
