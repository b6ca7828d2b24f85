#include "util/json_writer.h"

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>

#include "util/text.h"

namespace qinghe {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The most bytes one byte of a string can become: "\u00XX".
constexpr std::size_t kEscapedByteMax = 6;
// Room for the longest integer, "-9223372036854775808".
constexpr std::size_t kIntegerMax = 20;

// A long reply (the lists of a large workspace run to tens of megabytes) is
// written once, front to back, into memory the process has not touched yet.
// Each first touch of a page is a page fault, and on a virtual machine such a
// fault costs more than writing the page's 4 KiB; in huge pages one fault
// covers 2 MiB. Buffers from this size on ask the kernel for them.
constexpr std::size_t kLargeBuffer = 4 << 20;
constexpr std::uintptr_t kHugePage = 2 << 20;
// Once a reply is that long, the buffer is taken this large at once: the
// kernel maps such an allocation lazily, so only the pages written are ever
// backed, and the reply of the largest list grows to its end without being
// copied into a larger buffer again (each copy would fault in fresh pages
// twice the size of the text so far).
constexpr std::size_t kLargeReservation = std::size_t{256} << 20;

// Asks for huge pages on the whole 2 MiB pages inside [data, data + size) that
// nothing has touched yet. Only advice: where the kernel does not follow it,
// nothing changes.
void advise_huge_pages(char* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data, (void)size;
#endif
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether the eight bytes of `block` are all printable ASCII other than '"'
// and '\\': bytes a JSON string takes as they are. Each test sets the high bit
// of a byte it finds (exactly when one exists), so one mask decides.
bool plain_ascii_block(std::uint64_t block) {
  const std::uint64_t below_space = (block - kEveryByte * 0x20) & ~block;
  const std::uint64_t quote = block ^ (kEveryByte * '"');
  const std::uint64_t backslash = block ^ (kEveryByte * '\\');
  const std::uint64_t has_quote = (quote - kEveryByte) & ~quote;
  const std::uint64_t has_backslash = (backslash - kEveryByte) & ~backslash;
  return ((block | below_space | has_quote | has_backslash) & kHighBits) == 0;
}

// The ASCII bytes that a JSON string cannot hold as they stand.
bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

#if defined(__SSE2__)
// The bytes of `bytes` that are not printable ASCII other than '"' and '\\',
// each set to 0xFF. As signed bytes, ASCII is 0..127 and 0x80..0xFF is
// -128..-1: "below space" takes in every byte from 0x80 on as well.
__m128i not_plain_ascii(__m128i bytes) {
  return _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
}

// Whether the `size` bytes at `text` (16 or more) are all printable ASCII
// other than '"' and '\\'.
bool all_plain_ascii(const char* text, std::size_t size) {
  const auto plain = [](const char* block) {
    return _mm_movemask_epi8(not_plain_ascii(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)))) == 0;
  };
  for (std::size_t at = 0; at + 16 < size; at += 16)
    if (!plain(text + at)) return false;
  return plain(text + size - 16);
}

// How many bytes from `block + skip` on, within the 16 bytes at `block`, are
// written as they stand, counted in whole sequences: printable ASCII other
// than '"' and '\\', and three-byte UTF-8 sequences whose lead byte puts no
// limit on its continuations (E1–EC, EE–EF: most CJK text). The count stops
// before the first other byte and before a sequence that runs past the block;
// it is 0 when a sequence in it is malformed. Sixteen bytes classified at once
// keep long texts, CJK prose among them, at a few instructions a block.
unsigned plain_block_prefix(const char* block, unsigned skip) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const auto places = [skip](__m128i found) { return static_cast<unsigned>(_mm_movemask_epi8(found)) >> skip; };
  const auto each = [](unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); };
  const unsigned not_plain = places(not_plain_ascii(bytes));
  if (not_plain == 0) return 16 - skip;  // plain ASCII: ids, times, paths

  unsigned continuations = places(_mm_cmplt_epi8(bytes, each(0xC0)));
  unsigned leads =
      places(_mm_andnot_si128(_mm_cmpeq_epi8(bytes, each(0xED)),
                              _mm_and_si128(_mm_cmpgt_epi8(bytes, each(0xE0)), _mm_cmplt_epi8(bytes, each(0xF0)))));
  // The first byte of another kind, or the end of the block.
  const unsigned other = not_plain & ~(continuations | leads);
  unsigned count = static_cast<unsigned>(__builtin_ctz(other | (0x10000u >> skip)));
  unsigned kept = (1u << count) - 1;
  // A lead in one of the last two kept places needs bytes past them: the
  // count ends before it, and the next block starts with it.
  if (const unsigned cut = leads & kept & ~(kept >> 2); cut != 0) {
    count = static_cast<unsigned>(__builtin_ctz(cut));
    kept = (1u << count) - 1;
  }
  leads &= kept;
  continuations &= kept;
  // Every continuation where a lead asks for one, and nowhere else; a lead
  // left before the end with too few bytes after it asks past `kept`.
  return continuations == ((leads << 1) | (leads << 2)) ? count : 0u;
}
#endif

#if defined(__x86_64__)
// Long texts are validated as UTF-8 sixteen bytes at a time with SSSE3's byte
// shuffles (the lookup method of Keiser and Lemire: each byte is checked
// against the one, two and three before it through three sixteen-entry
// tables), and searched for bytes to escape in the same pass. Every x86-64
// processor of the last fifteen years has SSSE3; the program asks once.
bool has_ssse3() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
}

// From `i` (where a sequence starts) on, the end of the run of whole blocks of
// valid UTF-8 without a byte to escape; or the place of the first byte to
// escape, when the block that holds it is valid. It stops before a block that
// holds a malformed sequence and before the last bytes that do not fill a
// block, backing up to the start of a sequence that runs on into them.
__attribute__((target("ssse3"))) std::size_t valid_plain_blocks(const char* data, std::size_t size, std::size_t i) {
  // Each error is a bit: a byte pair (with the bytes before) that no valid
  // text holds sets it in all three lookups.
  constexpr char kTooShort = 1 << 0;   // a lead or ASCII, then a lead or ASCII where a continuation is due
  constexpr char kTooLong = 1 << 1;    // ASCII, then a continuation
  constexpr char kOverlong3 = 1 << 2;  // E0, then 80–9F
  constexpr char kTooLarge = 1 << 3;   // F4 and 90–BF, or F5–FF
  constexpr char kSurrogate = 1 << 4;  // ED, then A0–BF
  constexpr char kOverlong2 = 1 << 5;  // C0 or C1
  constexpr char kTooLarge1000 = 1 << 6;
  constexpr char kOverlong4 = 1 << 6;  // F0, then 80–8F
  constexpr char kTwoContinuations = static_cast<char>(1 << 7);
  constexpr char kCarry = kTooShort | kTooLong | kTwoContinuations;
  constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
  // By the high nibble of the byte before, its low nibble, and the high nibble of the byte itself.
  const __m128i before_high =
      _mm_setr_epi8(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoContinuations,
                    kTwoContinuations, kTwoContinuations, kTwoContinuations, kTooShort | kOverlong2, kTooShort,
                    kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
  const __m128i before_low = _mm_setr_epi8(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry,
                                           kCarry, kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
                                           kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge);
  const __m128i own_high =
      _mm_setr_epi8(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
                    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
                    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
                    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort,
                    kTooShort);
  const auto each = [](unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); };
  const __m128i nibble = each(0x0F);
  const std::size_t start = i;
  __m128i before = _mm_setzero_si128();  // as if ASCII came before: `i` starts a sequence
  for (; i + 16 <= size; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i before1 = _mm_alignr_epi8(bytes, before, 15);
    const __m128i special =
        _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(before_high, _mm_and_si128(_mm_srli_epi16(before1, 4), nibble)),
                                    _mm_shuffle_epi8(before_low, _mm_and_si128(before1, nibble))),
                      _mm_shuffle_epi8(own_high, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble)));
    // Where the byte two or three before is a lead of three or four bytes, two continuations in a row are due.
    const __m128i due =
        _mm_and_si128(_mm_or_si128(_mm_subs_epu8(_mm_alignr_epi8(bytes, before, 14), each(0xE0 - 0x80)),
                                   _mm_subs_epu8(_mm_alignr_epi8(bytes, before, 13), each(0xF0 - 0x80))),
                      each(0x80));
    const __m128i error = _mm_xor_si128(due, special);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) != 0xFFFF) break;
    // Below 0x20 (unsigned), '"' and '\\'.
    const __m128i escape =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, each(0x1F)), bytes),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, each('"')), _mm_cmpeq_epi8(bytes, each('\\'))));
    // A sequence cannot run across an ASCII byte, so all before the first escape is whole.
    if (const int escapes = _mm_movemask_epi8(escape); escapes != 0) return i + __builtin_ctz(escapes);
    before = bytes;
  }
  // A sequence that the last whole block leaves unfinished is left to the byte-by-byte test.
  if (i != start) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(data[k]); };
    if (byte(i - 1) >= 0xC0)
      i -= 1;
    else if (byte(i - 2) >= 0xE0)
      i -= 2;
    else if (byte(i - 3) >= 0xF0)
      i -= 3;
  }
  return i;
}
#endif

// The end of the run of bytes from `i` on that are written as they stand:
// printable ASCII other than '"' and '\\', and valid UTF-8 sequences. Where
// the processor allows it, texts of 16 bytes or more are classified a block at
// a time (the last block overlapping the one before), and only what a block
// cannot take is looked at byte by byte. Otherwise ASCII is taken eight bytes
// at a time and a multi-byte sequence one at a time.
std::size_t plain_run_end(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const std::size_t size = s.size();
#if defined(__SSE2__)
  // Ids, times, paths and digests are plain ASCII through and through: that
  // is settled first, sixteen bytes at a time, the last block overlapping.
  if (size - i >= 16 && all_plain_ascii(s.data() + i, size - i)) return size;
#endif
#if defined(__x86_64__)
  if (size - i >= 32 && has_ssse3()) {
    i = valid_plain_blocks(s.data(), size, i);
    if (i < size && needs_escape(byte(i))) return i;
  }
#endif
  while (i < size) {
#if defined(__SSE2__)
    if (size >= 16) {
      const std::size_t start = std::min(i, size - 16);
      const unsigned plain = plain_block_prefix(s.data() + start, static_cast<unsigned>(i - start));
      i += plain;
      // A block that stopped at a byte to escape leaves it to the test below.
      if (plain != 0 && (i == size || !needs_escape(byte(i)))) continue;
    }
#endif
    const unsigned char c = byte(i);
    if (c < 0x80) {
      if (needs_escape(c)) return i;
      ++i;
      for (std::uint64_t block; i + 8 <= size; i += 8) {
        std::memcpy(&block, s.data() + i, 8);
        if (!plain_ascii_block(block)) break;
      }
    } else if (c >= 0xE1 && c <= 0xEF && c != 0xED && i + 2 < size && (byte(i + 1) & 0xC0) == 0x80 &&
               (byte(i + 2) & 0xC0) == 0x80) {
      i += 3;  // the common case of CJK text: a three-byte sequence without range limits
    } else {
      const std::size_t length = utf8_sequence_length(s, i);
      if (length == 0) return i;
      i += length;
    }
  }
  return i;
}

// Writes the escape of the one byte at `i`, which plain_run_end stopped at,
// at `out`, and answers where the text goes on; `out` moves past it.
std::size_t write_escape(char*& out, std::string_view text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  const auto put = [&](std::string_view escape) {
    std::memcpy(out, escape.data(), escape.size());
    out += escape.size();
  };
  if (c >= 0x80) {
    // One U+FFFD for the bytes that could still have begun a sequence, the way
    // nlohmann's replacing error handler consumes them.
    put("\xEF\xBF\xBD");
    return i + decode_utf8(text, i).length;
  }
  switch (c) {
    case '"': put("\\\""); break;
    case '\\': put("\\\\"); break;
    case '\b': put("\\b"); break;
    case '\f': put("\\f"); break;
    case '\n': put("\\n"); break;
    case '\r': put("\\r"); break;
    case '\t': put("\\t"); break;
    default:
      put("\\u00");
      *out++ = kHex[c >> 4];
      *out++ = kHex[c & 0xF];
  }
  return i + 1;
}

// Writes `text` as a JSON string literal, quotes included, at `out`, which has
// room for kEscapedByteMax bytes for each byte of it and two more; answers
// the end. List replies carry many texts that need no escape at all (ids,
// times, most prose): those are found a block at a time and copied whole.
char* write_json_string(char* out, std::string_view text) {
  *out++ = '"';
  for (std::size_t run = 0;;) {  // start of the plain bytes not copied yet
    const std::size_t i = plain_run_end(text, run);
    if (i != run) std::memcpy(out, text.data() + run, i - run);
    out += i - run;
    if (i == text.size()) break;
    run = write_escape(out, text, i);
  }
  *out++ = '"';
  return out;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  // The length is counted here: g++ 12's library hands the operation the
  // grown capacity, not the size asked for.
  out.resize_and_overwrite(at + kEscapedByteMax * text.size() + 2,
                           [&](char* buffer, std::size_t) { return write_json_string(buffer + at, text) - buffer; });
}

JsonWriter::JsonWriter() {
  out_.reserve(128);
  out_.resize_and_overwrite(out_.capacity(), [](char*, std::size_t size) { return size; });
}

// Doubles the buffer at least, into a fresh one that the text so far is
// copied into. A large one is taken as the whole reservation where memory
// allows it, and advised before the copy, so that the copy lands in huge
// pages too.
void JsonWriter::grow(std::size_t bytes) {
  const std::size_t wanted = std::max(size_ + bytes, 2 * out_.size());
  std::string larger;
  if (wanted < kLargeBuffer) {
    larger.reserve(wanted);
  } else {
    try {
      larger.reserve(std::max(wanted, kLargeReservation));
    } catch (const std::bad_alloc&) {
      larger.reserve(wanted);  // a system that commits memory up front: no more than needed
    }
    advise_huge_pages(larger.data(), larger.capacity());
  }
  const std::size_t usable = larger.capacity();
  larger.resize_and_overwrite(usable, [&](char* buffer, std::size_t) {
    std::memcpy(buffer, out_.data(), size_);
    return usable;
  });
  out_.swap(larger);
}

void JsonWriter::put(std::string_view text) {
  if (!text.empty()) std::memcpy(end(), text.data(), text.size());
  size_ += text.size();
}

bool JsonWriter::comma_before_value() {
  if (after_key_) {
    after_key_ = false;
    return false;
  }
  if (depth_ == 0) return false;
  const bool comma = needs_comma_;
  needs_comma_ = true;
  return comma;
}

void JsonWriter::before_value() {
  if (comma_before_value()) put(',');
}

JsonWriter& JsonWriter::open(char bracket) {
  room(2);
  before_value();
  put(bracket);
  ++depth_;
  needs_comma_ = false;
  return *this;
}

// A container just closed is a value of the one around it, so whatever comes
// next there needs a comma.
JsonWriter& JsonWriter::close(char bracket) {
  room(1);
  put(bracket);
  --depth_;
  needs_comma_ = true;
  return *this;
}

// The comma, the quoted key and the colon: objects of list replies repeat the
// same few keys on every row. The caller has made room.
void JsonWriter::put_key(JsonKey name) {
  const std::string_view text = name.text();
  char* next = end();  // a local cursor: stores through it cannot change the writer's members
  if (comma_before_value()) *next++ = ',';
  *next++ = '"';
  std::memcpy(next, text.data(), text.size());
  next += text.size();
  *next++ = '"';
  *next++ = ':';
  size_ = static_cast<std::size_t>(next - out_.data());
}

JsonWriter& JsonWriter::key(JsonKey name) {
  room(name.text().size() + 4);
  put_key(name);
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  room(kEscapedByteMax * text.size() + 3);
  before_value();
  size_ = static_cast<std::size_t>(write_json_string(end(), text) - out_.data());
  return *this;
}

JsonWriter& JsonWriter::field(JsonKey name, std::string_view text) {
  room(name.text().size() + 4 + kEscapedByteMax * text.size() + 2);
  put_key(name);
  size_ = static_cast<std::size_t>(write_json_string(end(), text) - out_.data());
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
  room(kIntegerMax + 1);
  before_value();
  size_ = static_cast<std::size_t>(std::to_chars(end(), end() + kIntegerMax, value).ptr - out_.data());
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  room(6);
  before_value();
  put(value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::null() {
  room(5);
  before_value();
  put("null");
  return *this;
}

JsonWriter& JsonWriter::optional_string(const std::optional<std::string>& text) {
  return text ? string(*text) : null();
}

JsonWriter& JsonWriter::optional_string(const std::optional<std::string_view>& text) {
  return text ? string(*text) : null();
}

JsonWriter& JsonWriter::optional_integer(const std::optional<std::int64_t>& value) {
  return value ? integer(*value) : null();
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  room(json.size() + 1);
  before_value();
  put(json);
  return *this;
}

}  // namespace qinghe
