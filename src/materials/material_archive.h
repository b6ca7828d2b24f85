#pragma once
// material_archive: copies picked files into the workspace's attachments
// folder through the staging folder, fingerprints each copy with SHA-256 and
// records one materials row per file, optionally with a new material event.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "materials/material_arguments.h"
#include "materials/material_record.h"
#include "util/temporary_name.h"
#include "util/time.h"

namespace qinghe {

// The copy of one picked file in recovery/staging before it is moved into
// place: "<material id>.part".
inline constexpr TemporaryName kArchiveStagingCopy{"", ".part"};

inline constexpr std::string_view kMaterialSources[] = {"file", "image", "chat_export", "folder", "other"};

// One picked file between its copy and its row; lives for one call.
struct StagedMaterial {
  std::string material_id;   // drawn before the copy is made
  std::string file_name;     // picked_file_name of the path
  std::string staging_path;  // <root>/recovery/staging/<material id>.part
  std::string stored_path;   // attachments/<case id>/<material id>-<safe name>
  std::string final_path;    // the root joined with stored_path
  std::string sha256;
  std::int64_t size = 0;
  std::string_view media_kind;
  std::string_view media_type;
  bool moved = false;  // the copy is at final_path
};

// The whole archive. Refusals come in this order: the case (NotFound 案件 /
// Conflict), the path count, the source code, the event link; then the probe
// files, the copies, the moves and the one transaction. Whatever fails after
// the first copy was made deletes every copy of the call. The reply re-reads
// each new material, in the order of the paths.
Result<std::vector<Material>> archive_materials(Connection& db, std::string_view root,
                                                const MaterialArchiveInput& input);

// The transaction, under the write lock from its start: the case checked
// again (NotFound 案件 / Conflict as at the start of the archive), the new
// event when asked for, then one row per staged file with status archived and
// `archived` as both archive and check time (and as the new event's record
// time). Returns the new material ids in order; rolls back on any failure.
Result<std::vector<std::string>> insert_materials(Connection& db, const MaterialArchiveInput& input, Instant archived,
                                                  const std::vector<StagedMaterial>& staged, std::string_view category,
                                                  std::string_view source);

}  // namespace qinghe
