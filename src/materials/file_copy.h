#pragma once
// The copy under the archive and the relocation: from one open file into
// another, digesting the copy itself as it grows.

#include <cstddef>
#include <string_view>

#include "util/file_hash.h"
#include "util/result.h"

namespace qinghe {

// The most one call of the kernel's copy moves: the pieces the digest follows.
inline constexpr std::size_t kCopyChunkSize = 2 * 1024 * 1024;

// Copies `source` from its offset to its end into `destination` (open for
// reading and writing) at its offset: by the kernel's own copy where the two
// files allow it, else by read and write. Each piece is read back from
// `destination` once it is there and digested (for a longer copy by a second
// thread, while the next piece is copied and the disk writes the last), so
// digest and size describe exactly the bytes the copy holds, even when the
// source changes or vanishes meanwhile. Flushes `destination` (fsync) while
// the digest reads the last pieces, and answers once both are done. On
// failure the caller removes `destination`. The test seam `seam` is reached
// once the first piece is copied; "copy.kernel-copy" lets a test fail the
// kernel copy, "copy.digest-thread" the start of the thread.
Result<FileDigest> copy_and_digest(int source, int destination, std::string_view seam);

}  // namespace qinghe
