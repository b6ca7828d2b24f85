#include "materials/material_presence.h"

#include "util/fs.h"
#include "util/time.h"

namespace qinghe {
namespace {

constexpr std::string_view kMarkMissingSql =
    "UPDATE materials SET status = 'missing', last_checked_at = ?2 WHERE id = ?1";

constexpr std::string_view kCopyGoneMessage = "原件已不在受控目录中，请使用「重新定位」指回原文件";

}  // namespace

Result<std::string> ensure_material_present(Connection& db, std::string_view root, const Material& material) {
  std::string path = join_path(root, material.stored_path);
  if (is_regular_file(path)) return path;
  Statement update = TRY(db.prepare(kMarkMissingSql));
  TRY(update.bind(1, material.id).bind(2, now_timestamp()).run());
  return AppError::conflict(std::string(kCopyGoneMessage));
}

}  // namespace qinghe
