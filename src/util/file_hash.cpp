/*
 * Wraps an OpenSSL EVP digest context in a move-only object and digests a file through it in
 * fixed-size reads. start() must succeed before update and hex_digest are called. A moved-from
 * object holds null, so its destructor frees nothing.
 */
#include "util/file_hash.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "util/unique_fd.h"

namespace qinghe {
namespace {

constexpr std::size_t kHashReadSize = 65'536;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Result<Sha256> Sha256::start() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // On a failed set-up the context is freed here, because no Sha256 owns it yet.
  if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context);
    return AppError::internal("无法初始化 SHA-256 摘要");
  }
  return Sha256(context);
}

Sha256::Sha256(Sha256&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::update(const void* data, std::size_t size) {
  // EVP_DigestUpdate only fails for a context that was never initialised.
  EVP_DigestUpdate(context_, data, size);
}

std::string Sha256::hex_digest() {
  static constexpr char kHex[] = "0123456789abcdef";
  // SHA-256 fills 32 of these bytes, giving 64 hex digits, high nibble first: 0xA5 becomes "a5".
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_, digest, &length);
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0xF]);
  }
  return out;
}

Result<FileDigest> hash_file(const std::string& path) {
  UniqueFd file = TRY(open_regular_file(path));
  Sha256 sha = TRY(Sha256::start());
  std::vector<unsigned char> buffer(kHashReadSize);
  FileDigest result;
  for (;;) {
    const ssize_t got = read(file.get(), buffer.data(), buffer.size());
    // A read interrupted by a signal is retried rather than reported as Io.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return AppError::io_errno(errno);
    if (got == 0) break;
    sha.update(buffer.data(), static_cast<std::size_t>(got));
    // The size is counted from the same reads that are digested, so it matches exactly what was
    // hashed.
    result.size += got;
  }
  result.sha256 = sha.hex_digest();
  return result;
}

// Lengths are compared first, so a prefix never matches, and an upper-case digest matches the
// lower-case ones written here.
bool same_digest(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace qinghe
