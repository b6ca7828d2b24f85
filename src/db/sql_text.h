#pragma once
// SQL text joined from constant pieces when the program is compiled, so a
// statement that shares a select list or a condition with others is still one
// std::string_view constant like every other statement.

#include <array>
#include <cstddef>
#include <string_view>

namespace qinghe {
namespace sql_detail {

template <const std::string_view&... Pieces>
struct Joined {
  static constexpr std::size_t kSize = (Pieces.size() + ... + 0);
  static constexpr std::array<char, kSize + 1> kText = [] {
    std::array<char, kSize + 1> text{};
    std::size_t at = 0;
    for (const std::string_view piece : {Pieces...})
      for (const char c : piece) text[at++] = c;
    return text;
  }();
};

}  // namespace sql_detail

// The pieces one after another; each is a std::string_view constant.
template <const std::string_view&... Pieces>
inline constexpr std::string_view joined_sql{sql_detail::Joined<Pieces...>::kText.data(),
                                             sql_detail::Joined<Pieces...>::kSize};

}  // namespace qinghe
