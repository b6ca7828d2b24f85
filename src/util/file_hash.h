#pragma once
// SHA-256 through OpenSSL's EVP interface (it uses the CPU's SHA instructions
// where they exist). Digests are written as 64 lower-case hexadecimal digits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

struct evp_md_ctx_st;

namespace qinghe {

class Sha256 {
 public:
  // Internal when the digest cannot be set up (no memory, no SHA-256 provider).
  static Result<Sha256> start();
  Sha256(Sha256&& other) noexcept;
  Sha256& operator=(Sha256&&) = delete;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256();

  void update(const void* data, std::size_t size);
  // The digest of every byte fed so far; the object is spent afterwards.
  std::string hex_digest();

 private:
  explicit Sha256(evp_md_ctx_st* context) : context_(context) {}
  evp_md_ctx_st* context_ = nullptr;
};

struct FileDigest {
  std::string sha256;     // 64 lower-case hexadecimal digits
  std::int64_t size = 0;  // the number of bytes digested
};

// Reads the regular file at `path` to its end in 65,536-byte reads and digests
// every byte read. Io when it cannot be opened or read.
Result<FileDigest> hash_file(const std::string& path);

// Equal lengths and equal texts under ASCII case folding.
bool same_digest(std::string_view a, std::string_view b);

}  // namespace qinghe
