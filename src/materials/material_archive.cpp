#include "materials/material_archive.h"

#include <optional>

#include "db/transaction.h"
#include "ledger/case_record.h"
#include "ledger/event_insert.h"
#include "materials/archive_files.h"
#include "materials/material_preview.h"
#include "materials/media_types.h"
#include "materials/placement_record.h"
#include "materials/test_seams.h"
#include "util/checks.h"
#include "util/file_names.h"
#include "util/fs.h"
#include "util/ids.h"
#include "util/temporaries_lock.h"
#include "util/text.h"
#include "util/time.h"
#include "util/workspace_layout.h"

namespace qinghe {
namespace {

constexpr std::string_view kInsertMaterialSql =
    "INSERT INTO materials (id, case_id, event_id, original_name, stored_path, media_type, media_kind, category, "
    "source, size_bytes, sha256, note, status, archived_at, last_checked_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 'archived', ?13, ?13)";

constexpr std::string_view kSourceLabel = "材料来源";
constexpr std::string_view kNewEventTitleLabel = "材料收发事项";
constexpr std::string_view kDefaultSource = "file";
constexpr std::string_view kDefaultCategory = "其他";

// Every copy one archive call has made: deleted when the call ends without
// keep(), so a failed archive leaves nothing in staging or attachments.
class ArchiveCopies {
 public:
  explicit ArchiveCopies(const std::vector<StagedMaterial>& staged) : staged_(staged) {}
  ArchiveCopies(const ArchiveCopies&) = delete;
  ArchiveCopies& operator=(const ArchiveCopies&) = delete;
  ~ArchiveCopies() {
    if (kept_) return;
    for (const StagedMaterial& file : staged_) {
      remove_quietly(file.staging_path);
      if (file.moved) remove_quietly(file.final_path);
    }
  }
  void keep() { kept_ = true; }

 private:
  const std::vector<StagedMaterial>& staged_;
  bool kept_ = false;
};

Result<std::string> checked_source(std::string_view source) {
  std::string trimmed = trim(source);
  if (trimmed.empty()) trimmed = kDefaultSource;
  TRY(check_allowed(kSourceLabel, trimmed, kMaterialSources));
  return trimmed;
}

std::string category_or_default(std::string_view category) {
  std::string trimmed = trim(category);
  return trimmed.empty() ? std::string(kDefaultCategory) : trimmed;
}

// An existing event must belong to the case; it and a new event exclude each other.
Status check_event_link(Connection& db, const MaterialArchiveInput& input) {
  if (!input.event_id) return {};
  if (!input.event_id->empty())
    TRY(ensure_event_in_case(db, *input.event_id, input.case_id, kLinkedEventOfAnotherCase));
  if (input.new_event) return AppError::validation("不能同时关联既有事件和新建事件");
  return {};
}

// Copies one picked file into staging, digesting what is written.
Result<StagedMaterial> stage_file(std::string_view root, const std::string& staging, std::string_view case_id,
                                  const std::string& path) {
  if (!is_regular_file(path)) return AppError::validation(format_text("文件不存在或不是普通文件：{}", {path}));
  StagedMaterial file;
  file.file_name = picked_file_name(path);
  file.material_id = new_id();
  file.staging_path = join_path(staging, kArchiveStagingCopy.with_id(file.material_id));
  const FileDigest digest = TRY(copy_file_hashed(path, file.staging_path, "archive.copy-started"));
  file.sha256 = digest.sha256;
  file.size = digest.size;
  file.stored_path =
      format_text("{}/{}/{}-{}", {kAttachmentsFolderName, case_id, file.material_id, safe_file_name(file.file_name)});
  file.final_path = join_path(root, file.stored_path);
  file.media_kind = media_kind_of(file.file_name);
  file.media_type = media_type_of(file.file_name);
  return file;
}

Result<std::string> insert_material_event(Connection& db, const MaterialArchiveInput& input, Instant archived) {
  const NewMaterialEvent& event = *input.new_event;
  const std::string title = TRY(required_text(kNewEventTitleLabel, event.title));
  const Instant occurred = TRY(parse_rfc3339(event.occurred_at));
  TRY(ensure_not_future(occurred));
  const std::string summary = trim(event.summary);
  const std::string participants = trim(event.participants);
  return insert_event(db, NewEvent{input.case_id, "material", title, summary, occurred, participants,
                                   "material_archive", archived});
}

}  // namespace

Result<std::vector<std::string>> insert_materials(Connection& db, const MaterialArchiveInput& input, Instant archived,
                                                  const std::vector<StagedMaterial>& staged, std::string_view category,
                                                  std::string_view source) {
  // The case was checked before the copies were made, which may take long:
  // another process may have archived it since. Checked again under the
  // write lock, nothing can change it before the rows are committed.
  Transaction transaction = TRY(Transaction::begin_immediate(db));
  TRY(ensure_case_active(db, input.case_id));
  std::optional<std::string> event_link;
  if (input.new_event) {
    event_link = TRY(insert_material_event(db, input, archived));
  } else if (input.event_id && !input.event_id->empty()) {
    event_link = *input.event_id;
  }
  const std::string note = trim(input.note);
  const std::string archived_at = format_timestamp(archived);
  Statement insert = TRY(db.prepare(kInsertMaterialSql));
  std::vector<std::string> ids;
  for (const StagedMaterial& file : staged) {
    insert.bind(1, file.material_id)
        .bind(2, input.case_id)
        .bind(3, event_link)
        .bind(4, file.file_name)
        .bind(5, file.stored_path)
        .bind(6, file.media_type)
        .bind(7, file.media_kind)
        .bind(8, category)
        .bind(9, source)
        .bind(10, file.size)
        .bind(11, file.sha256)
        .bind(12, note)
        .bind(13, archived_at);
    TRY(insert.run());
    ids.push_back(file.material_id);
  }
  TRY(transaction.commit());
  return ids;
}

Result<std::vector<Material>> archive_materials(Connection& db, std::string_view root,
                                                const MaterialArchiveInput& input) {
  TRY(ensure_case_active(db, input.case_id));
  TRY(check_path_count(input.paths.size()));
  const std::string source = TRY(checked_source(input.source));
  const std::string category = category_or_default(input.category);
  TRY(check_event_link(db, input));

  // Held until the copies are recorded: until then they are work in progress
  // that the start-up sweep of another process must leave alone.
  const TemporariesLock in_progress = TRY(TemporariesLock::share(root));
  const WorkspaceLayout layout(root);
  const std::string& attachments = layout.attachments;
  const std::string& staging = layout.staging;
  TRY(write_probe(attachments));
  TRY(write_probe(staging));
  const std::string case_folder = join_path(attachments, input.case_id);
  TRY(create_folder_all(case_folder));

  std::vector<StagedMaterial> staged;
  staged.reserve(input.paths.size());
  // Declared before the copies so that a failed call deletes its copies
  // first and only then the note that names them.
  std::optional<PlacementRecord> placing;
  ArchiveCopies copies(staged);
  for (const std::string& path : input.paths) staged.push_back(TRY(stage_file(root, staging, input.case_id, path)));
  test_seam("archive.staged");

  // Until the rows are committed, a note in staging names the paths being
  // filled, for the next start to put away what a crash leaves there.
  std::vector<std::string> stored_paths;
  for (const StagedMaterial& file : staged) stored_paths.push_back(file.stored_path);
  placing.emplace(TRY(PlacementRecord::write(root, stored_paths)));
  for (StagedMaterial& file : staged) {
    TRY(create_folder_all(parent_folder(file.final_path)));
    TRY(place_copy(file.staging_path, file.final_path, file.sha256));
    file.moved = true;
  }
  // The copies' names must be on disk before any row that points at them.
  TRY(sync_folder(case_folder));
  TRY(sync_folder(attachments));
  test_seam("archive.moved");

  const std::vector<std::string> ids = TRY(insert_materials(db, input, now_instant(), staged, category, source));
  copies.keep();
  test_seam("archive.committed");

  std::vector<Material> materials;
  materials.reserve(ids.size());
  for (const std::string& id : ids) materials.push_back(TRY(load_material(db, root, id)));
  return materials;
}

}  // namespace qinghe
