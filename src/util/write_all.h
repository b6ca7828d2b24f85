#pragma once
// Writing a whole buffer to a file descriptor, the one loop every writer of
// this program uses, and the one way a small new file is written whole.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.h"

namespace qinghe {

// Writes all `size` bytes of `data` to `fd`, piece after piece as the kernel
// takes them. A write interrupted by a signal is tried again; any other
// failure is Io with the system's text, and a write that takes nothing is Io
// EIO rather than a loop that never ends.
Status write_all(int fd, const void* data, std::size_t size);

inline Status write_all(int fd, std::string_view bytes) { return write_all(fd, bytes.data(), bytes.size()); }

// Whether write_new_file flushes the file to disk before it closes it.
enum class Flush { No, Yes };

// Creates the file `path` with `mode` (under the umask), never replacing an
// entry or following a link there, writes all of `bytes` into it, flushes it
// (fsync) when `flush` says so, and closes it. Io of the step that fails; a
// file it created is removed again, so a failure leaves nothing at `path`
// that was not there before.
Status write_new_file(const std::string& path, std::string_view bytes, mode_t mode, Flush flush);

}  // namespace qinghe
