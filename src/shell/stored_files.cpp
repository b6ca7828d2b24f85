#include "shell/stored_files.h"

#include <brotli/decode.h>

#include <algorithm>

namespace qinghe::shell {

const StoredFile* find_stored_file(std::span<const StoredFile> files, std::string_view key) {
  const auto found = std::lower_bound(files.begin(), files.end(), key,
                                      [](const StoredFile& file, std::string_view k) { return file.key < k; });
  if (found == files.end() || found->key != key) return nullptr;
  return &*found;
}

bool decode_stored_file(const StoredFile& file, std::span<unsigned char> out) {
  if (out.size() != file.decoded_size) return false;
  // A stream that would decode longer than the buffer fails; one that
  // decodes shorter is caught by the size check.
  std::size_t decoded = out.size();
  unsigned char spare = 0;
  unsigned char* target = out.empty() ? &spare : out.data();
  const BrotliDecoderResult result = BrotliDecoderDecompress(file.stored_size, file.data, &decoded, target);
  return result == BROTLI_DECODER_RESULT_SUCCESS && decoded == file.decoded_size;
}

}  // namespace qinghe::shell
