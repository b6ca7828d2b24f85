#pragma once
// Writing a whole buffer to a file descriptor, the one loop every writer of
// this program uses.

#include <cstddef>
#include <string_view>

#include "util/result.h"

namespace qinghe {

// Writes all `size` bytes of `data` to `fd`, piece after piece as the kernel
// takes them. A write interrupted by a signal is tried again; any other
// failure is Io with the system's text, and a write that takes nothing is Io
// EIO rather than a loop that never ends.
Status write_all(int fd, const void* data, std::size_t size);

inline Status write_all(int fd, std::string_view bytes) { return write_all(fd, bytes.data(), bytes.size()); }

}  // namespace qinghe
