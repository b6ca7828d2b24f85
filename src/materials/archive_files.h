#pragma once
// The file steps of the archive and the relocation. A copy is always written
// under a fresh name of its own, digested from the very bytes handed to the
// file system, flushed to disk, and only then renamed to the name that a
// material row points at, so that name never shows a half-written file.

#include <string>
#include <string_view>

#include "util/file_hash.h"
#include "util/result.h"
#include "util/temporary_name.h"

namespace qinghe {

// The probe file, kWriteProbeName, is written by each call under that name
// followed by "-" and an id of its own (kWriteProbe), so that calls of two
// processes at once never delete each other's probe.
inline constexpr TemporaryName kWriteProbe{".qinghe-write-probe-", ""};
inline constexpr std::string_view kWriteProbeName = kWriteProbe.prefix.substr(0, kWriteProbe.prefix.size() - 1);

// Creates `folder` with all missing parents, writes a probe file "ok" into it
// and deletes it again. Io of the step that fails.
Status write_probe(std::string_view folder);

// Whether `name` is a probe's name: kWriteProbeName itself or a call's
// kWriteProbe. A crash between writing and deleting leaves one behind.
bool is_write_probe_name(std::string_view name);

// The refusal of a copy whose source changed while it was copied (see
// copy_file_hashed), the placeholder holding the source's path.
inline constexpr std::string_view kChangedWhileArchivingMessage = "文件在归档过程中发生变化：{}";

// Copies the regular file `source` into the new file `destination` (created,
// never replacing anything) by copy_and_digest (file_copy.h): digest and size
// describe exactly the bytes the copy holds, and the copy is flushed (fsync)
// before this returns. A copy is only ever the whole of one state of the
// source: when, at the end of the copy, the open source's size, modification
// time or change time differ from those at its open, or the bytes copied
// from that size, or `source` now names another file (device and inode), the
// source changed meanwhile and the call fails with Conflict `changed_message`
// (one placeholder: the source's path). A source deleted meanwhile is still
// whole to the open file and is copied. A change made through a shared
// writable memory map of the source need not move any of these (stores into
// a page already mapped writable touch no time), so no such check sees it.
// On any failure nothing is left at `destination`. The test seam `seam` is
// reached once the first piece is written.
Result<FileDigest> copy_file_hashed(const std::string& source, const std::string& destination, std::string_view seam,
                                    std::string_view changed_message = kChangedWhileArchivingMessage);

// The copy that place_copy makes beside its target when the staged copy
// cannot be renamed there: ".<id>.part" in the target's folder.
inline constexpr TemporaryName kPlacementCopy{".", ".part"};

// Puts the flushed copy `staged` at `target` by one rename, which replaces an
// existing target atomically. When that rename fails (another volume), the
// copy is made again under a hidden temporary name in the target's folder,
// checked against `expected_sha256`, flushed, and renamed over the target;
// `staged` is then deleted (a failed delete is ignored). On failure the target
// is as it was and no temporary copy remains. The caller flushes the target's
// folder afterwards.
Status place_copy(const std::string& staged, const std::string& target, std::string_view expected_sha256);

}  // namespace qinghe
