#pragma once
// The front-end files stored in the executable, Brotli-compressed at build
// time, keyed by "/" + their path below ui/ ("/index.html", "/js/main.js").
// Any thread.

#include <cstddef>
#include <span>
#include <string_view>

namespace qinghe::shell {

struct StoredFile {
  std::string_view key;
  const unsigned char* data;
  std::size_t stored_size;
  std::size_t decoded_size;
};

// The generated table, sorted by key.
std::span<const StoredFile> stored_front_end_files();

// The file stored under exactly `key` in a table sorted by key, or null.
const StoredFile* find_stored_file(std::span<const StoredFile> files, std::string_view key);

// Decodes `file` into `out`, which must hold exactly `file.decoded_size`
// bytes. False when the stream is corrupt or does not decode to that size.
bool decode_stored_file(const StoredFile& file, std::span<unsigned char> out);

}  // namespace qinghe::shell
