#pragma once
// Texts copied out of statement rows and kept for the whole of one report, in
// large blocks that never move: a long period's thousands of events are held
// without a text allocated for each of their fields.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qinghe {

class KeptTexts {
 public:
  KeptTexts() = default;
  // Moved, never copied: the views handed out point into these blocks, not a copy's.
  KeptTexts(KeptTexts&&) = default;
  KeptTexts& operator=(KeptTexts&&) = default;
  KeptTexts(const KeptTexts&) = delete;
  KeptTexts& operator=(const KeptTexts&) = delete;

  // A copy of `text`, valid as long as this store (moving the store keeps it valid).
  std::string_view keep(std::string_view text) {
    if (text.empty()) return kEmpty;
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size())
      blocks_.emplace_back().reserve(std::max(kBlockSize, text.size()));
    std::string& block = blocks_.back();  // its characters stay where they are: it never grows past its capacity
    const std::size_t at = block.size();
    block.append(text);
    return std::string_view(block).substr(at);
  }

 private:
  static constexpr std::string_view kEmpty = "";
  // Larger than any short text's inline storage, so each block's characters live on the heap.
  static constexpr std::size_t kBlockSize = std::size_t{64} << 10;
  std::vector<std::string> blocks_;
};

}  // namespace qinghe
