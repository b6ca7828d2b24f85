#pragma once
// material_relocate: puts a fresh copy of a file the lawyer picked at a
// material's stored path, provided its SHA-256 equals the fingerprint taken
// when the material was archived.

#include <string_view>

#include "db/connection.h"
#include "materials/material_record.h"
#include "util/temporary_name.h"

namespace qinghe {

// The staged copy of the picked file in recovery/staging: "<id>.relocate",
// with an id of its own (not the material's).
inline constexpr TemporaryName kRelocationStagingCopy{"", ".relocate"};

// NotFound 材料; Validation "重新定位失败：所选文件不存在" when `new_path` is not
// a regular file; Conflict "重新定位失败：所选文件内容与归档原件不一致（哈希校验
// 不通过）" when its digest differs, checked before anything is written and
// again on the bytes of the staged copy. The existing copy is only ever
// replaced by one rename of a verified, flushed copy: on any failure it stays
// as it was and every temporary copy is deleted. The row becomes archived
// with the relocation time; stored path, name, size and digest stay.
Result<Material> relocate_material(Connection& db, std::string_view root, std::string_view material_id,
                                   const std::string& new_path);

}  // namespace qinghe
