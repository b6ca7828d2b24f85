#include "materials/material_check.h"

#include "db/transaction.h"
#include "util/fs.h"
#include "util/time.h"

namespace qinghe {
namespace {

constexpr std::string_view kAllMaterialsSql = "SELECT id, stored_path, status FROM materials";
constexpr std::string_view kSetStatusSql = "UPDATE materials SET status = ?2, last_checked_at = ?3 WHERE id = ?1";

struct StoredCopy {
  std::string id;
  std::string stored_path;
};

}  // namespace

Result<std::vector<Material>> check_materials(Connection& db, std::string_view root) {
  const std::string checked_at = now_timestamp();
  std::vector<std::string> missing;
  {
    // The rows are read, their copies looked at and their status written
    // under the write lock: a relocation by another process that puts a copy
    // back and marks it archived cannot fall between this check's look and
    // its write, which would mark the restored copy missing again.
    Transaction transaction = TRY(Transaction::begin_immediate(db));
    Statement select = TRY(db.prepare(kAllMaterialsSql));
    const std::vector<StoredCopy> copies = TRY(collect_rows(select, [](Statement& row) {
      return StoredCopy{row.text(0), row.text(1)};
    }));
    Statement update = TRY(db.prepare(kSetStatusSql));
    for (const StoredCopy& copy : copies) {
      const bool present = is_regular_file(join_path(root, copy.stored_path));
      update.bind(1, copy.id).bind(2, present ? "archived" : "missing").bind(3, checked_at);
      TRY(update.run());
      if (!present) missing.push_back(copy.id);
    }
    TRY(transaction.commit());
  }

  std::vector<Material> materials;
  materials.reserve(missing.size());
  for (const std::string& id : missing) materials.push_back(TRY(load_material(db, root, id)));
  return materials;
}

}  // namespace qinghe
