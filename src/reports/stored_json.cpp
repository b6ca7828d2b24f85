#include "reports/stored_json.h"

#include "util/text.h"

#include <nlohmann/json.hpp>

namespace qinghe {
namespace {

// Recognises the texts that nlohmann's dump() writes, so that a stored value
// saved by this program is answered as it stands instead of being parsed and
// written again. It accepts only: no white space; object keys without escapes
// in strictly ascending byte order; integers of at most 18 digits without "-0";
// strings of valid UTF-8 with exactly dump()'s escapes; limited nesting.
// Whatever it refuses takes the slow road, which gives the same answer.
class CanonicalJson {
 public:
  explicit CanonicalJson(std::string_view text) : text_(text) {}

  bool check() { return value() && at_ == text_.size(); }

 private:
  static constexpr int kMaxDepth = 64;
  static constexpr std::size_t kMaxDigits = 18;

  bool more() const { return at_ < text_.size(); }
  unsigned char peek() const { return static_cast<unsigned char>(text_[at_]); }
  bool take(char c) {
    if (!more() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  bool value() {
    if (!more()) return false;
    switch (peek()) {
      case '{': return nested([this] { return object(); });
      case '[': return nested([this] { return array(); });
      case '"': return string(nullptr);
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }

  template <class Body>
  bool nested(Body body) {
    if (++depth_ > kMaxDepth) return false;
    const bool ok = body();
    --depth_;
    return ok;
  }

  bool object() {
    ++at_;  // '{'
    if (take('}')) return true;
    std::string_view previous;
    for (bool first = true;; first = false) {
      std::string_view key;
      if (!string(&key) || (!first && !(previous < key)) || !take(':') || !value()) return false;
      previous = key;
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  bool array() {
    ++at_;  // '['
    if (take(']')) return true;
    for (;;) {
      if (!value()) return false;
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  bool word(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  bool number() {
    const std::size_t start = at_;
    take('-');
    const std::size_t digits_start = at_;
    while (more() && peek() >= '0' && peek() <= '9') ++at_;
    const std::size_t digits = at_ - digits_start;
    if (digits == 0 || digits > kMaxDigits) return false;
    if (text_[digits_start] == '0' && (digits > 1 || digits_start > start)) return false;  // leading zero, "-0"
    // A fraction or an exponent makes a float, which dump() may write differently.
    return !(more() && (peek() == '.' || peek() == 'e' || peek() == 'E'));
  }

  static bool is_hex_lower(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

  // A string literal; `key` (when given) receives its raw content, which must
  // hold no escape so that raw order is byte order.
  bool string(std::string_view* key) {
    ++at_;  // '"'
    const std::size_t start = at_;
    while (more()) {
      const unsigned char c = peek();
      if (c == '"') {
        if (key) *key = text_.substr(start, at_ - start);
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (key || !escape()) return false;
      } else if (c >= 0x80) {
        if (!utf8_sequence()) return false;
      } else {
        ++at_;
      }
    }
    return false;
  }

  // dump() writes \" \\ \b \f \n \r \t, and \u00xx (lower-case) for the other
  // control characters only.
  bool escape() {
    if (at_ + 1 >= text_.size()) return false;
    const unsigned char c = static_cast<unsigned char>(text_[at_ + 1]);
    if (c == '"' || c == '\\' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't') {
      at_ += 2;
      return true;
    }
    if (c != 'u' || at_ + 6 > text_.size() || text_.substr(at_ + 2, 2) != "00") return false;
    const unsigned char high = static_cast<unsigned char>(text_[at_ + 4]);
    const unsigned char low = static_cast<unsigned char>(text_[at_ + 5]);
    if ((high != '0' && high != '1') || !is_hex_lower(low)) return false;
    const int code = (high - '0') * 16 + (low <= '9' ? low - '0' : low - 'a' + 10);
    if (code == '\b' || code == '\f' || code == '\n' || code == '\r' || code == '\t') return false;
    at_ += 6;
    return true;
  }

  bool utf8_sequence() {
    const std::size_t length = utf8_sequence_length(text_, at_);
    if (length == 0) return false;
    at_ += length;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

}  // namespace

std::string_view stored_json_view(std::string_view stored, std::string_view unreadable, std::string& buffer) {
  if (CanonicalJson(stored).check()) return stored;
  try {
    // Re-dumping gives the canonical form even for a text another program
    // wrote with spaces or unsorted keys.
    buffer = nlohmann::json::parse(stored).dump();
    return buffer;
  } catch (const nlohmann::json::exception&) {
    return unreadable;
  }
}

}  // namespace qinghe
