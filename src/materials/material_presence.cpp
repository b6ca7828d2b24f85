#include "materials/material_presence.h"

#include "db/transaction.h"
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
  // Looked at again under the write lock before the row is marked: a
  // relocation by another process may have put the copy back and marked it
  // archived since the first look.
  Transaction transaction = TRY(Transaction::begin_immediate(db));
  if (is_regular_file(path)) return path;
  Statement update = TRY(db.prepare(kMarkMissingSql));
  TRY(update.bind(1, material.id).bind(2, now_timestamp()).run());
  TRY(transaction.commit());
  return AppError::conflict(std::string(kCopyGoneMessage));
}

}  // namespace qinghe
