#include "materials/material_relocate.h"

#include "materials/archive_files.h"
#include "materials/placement_record.h"
#include "materials/test_seams.h"
#include "util/fs.h"
#include "util/ids.h"
#include "util/temporaries_lock.h"
#include "util/text.h"
#include "util/time.h"
#include "util/workspace_layout.h"

namespace qinghe {
namespace {

constexpr std::string_view kMarkRelocatedSql =
    "UPDATE materials SET status = 'archived', last_checked_at = ?2 WHERE id = ?1";

constexpr std::string_view kNotAFileMessage = "重新定位失败：所选文件不存在";
constexpr std::string_view kDigestMismatchMessage = "重新定位失败：所选文件内容与归档原件不一致（哈希校验不通过）";
constexpr std::string_view kChangedWhileCopyingMessage = "重新定位失败：所选文件在复制过程中发生变化：{}";

AppError digest_mismatch() { return AppError::conflict(std::string(kDigestMismatchMessage)); }

// Deletes the staged copy unless it was moved into place.
class StagedCopy {
 public:
  explicit StagedCopy(std::string path) : path_(std::move(path)) {}
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;
  ~StagedCopy() { remove_quietly(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

Result<Material> relocate_material(Connection& db, std::string_view root, std::string_view material_id,
                                   const std::string& new_path) {
  const Material material = TRY(load_material(db, root, material_id));
  if (!is_regular_file(new_path)) return AppError::validation(std::string(kNotAFileMessage));
  // A wrong file is refused before anything is written into the workspace.
  const FileDigest picked = TRY(hash_file(new_path));
  if (!same_digest(picked.sha256, material.sha256)) return digest_mismatch();
  test_seam("relocate.hashed");

  // Keeps the start-up sweep of another process away from the staged copy.
  const TemporariesLock in_progress = TRY(TemporariesLock::share(root));
  const std::string target = join_path(root, material.stored_path);
  const std::string target_folder = parent_folder(target);
  TRY(create_folder_all(target_folder));
  const std::string staging = WorkspaceLayout(root).staging;
  TRY(create_folder_all(staging));

  // The picked file may change after it was hashed: the bytes actually copied are checked again.
  StagedCopy staged(join_path(staging, kRelocationStagingCopy.with_id(new_id())));
  const FileDigest copied =
      TRY(copy_file_hashed(new_path, staged.path(), "relocate.copy-started", kChangedWhileCopyingMessage));
  if (!same_digest(copied.sha256, material.sha256)) return digest_mismatch();
  test_seam("relocate.verified");

  // Names the target, whose folder may receive a hidden temporary copy, until the call ends.
  const PlacementRecord placing = TRY(PlacementRecord::write(root, {material.stored_path}));
  TRY(place_copy(staged.path(), target, copied.sha256));
  TRY(sync_folder(target_folder));
  test_seam("relocate.replaced");

  Statement update = TRY(db.prepare(kMarkRelocatedSql));
  TRY(update.bind(1, material.id).bind(2, now_timestamp()).run());
  return load_material(db, root, material.id);
}

}  // namespace qinghe
