#pragma once
// The list statements with their optional filters written out: one fixed text
// for every combination of the filters that are switched on, made when the
// program is compiled. A filter that is off is absent from the text; one that
// is on is its plain condition. SQLite plans a statement once for every value
// its parameters may take, so "(:x = '' OR t.col = :x)" keeps it off an index
// on t.col (the plan must also serve an empty :x) and a list narrowed to a
// few rows reads every row instead; each written-out text is planned for the
// conditions it holds.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qinghe {

// One optional filter: the condition of each of its settings 1, 2, …; setting
// 0 is off and writes nothing.
template <const std::string_view&... Conditions>
struct OptionalFilter {
  static constexpr std::array<std::string_view, sizeof...(Conditions) + 1> kSettings{std::string_view(), Conditions...};
};

// A condition every text of the list holds (its only setting, 0).
template <const std::string_view& Condition>
struct RequiredFilter {
  static constexpr std::array<std::string_view, 1> kSettings{Condition};
};

namespace list_forms_detail {

template <const std::string_view& Head, const std::string_view& Tail, class... Filters>
struct Pieces {
  static constexpr const std::string_view& kHead = Head;
  static constexpr const std::string_view& kTail = Tail;
  static constexpr std::size_t kFilters = sizeof...(Filters);
  static constexpr std::size_t kCount = (Filters::kSettings.size() * ... * std::size_t{1});
  static constexpr std::array<const std::string_view*, kFilters> kTable{Filters::kSettings.data()...};
  static constexpr std::array<std::size_t, kFilters> kSizes{Filters::kSettings.size()...};
};

// Hands the pieces of text `index` to `put`, in order. The index counts the
// settings in mixed radix, the first filter's setting changing fastest.
template <class P, class Put>
constexpr void write(std::size_t index, Put put) {
  put(P::kHead);
  bool first = true;
  for (std::size_t filter = 0; filter < P::kFilters; ++filter) {
    const std::string_view condition = P::kTable[filter][index % P::kSizes[filter]];
    index /= P::kSizes[filter];
    if (condition.empty()) continue;
    put(first ? std::string_view(" WHERE ") : std::string_view(" AND "));
    put(condition);
    first = false;
  }
  put(P::kTail);
}

template <class P>
constexpr std::array<std::size_t, P::kCount + 1> starts() {
  std::array<std::size_t, P::kCount + 1> starts{};
  for (std::size_t index = 0; index < P::kCount; ++index) {
    std::size_t size = 0;
    write<P>(index, [&](std::string_view piece) { size += piece.size(); });
    starts[index + 1] = starts[index] + size;
  }
  return starts;
}
template <class P>
inline constexpr std::array<std::size_t, P::kCount + 1> kStarts = starts<P>();

// The size of all texts together.
template <class P>
inline constexpr std::size_t kSize = kStarts<P>[P::kCount];

template <class P>
constexpr std::array<char, kSize<P>> chars() {
  std::array<char, kSize<P>> chars{};
  std::size_t at = 0;
  for (std::size_t index = 0; index < P::kCount; ++index) {
    write<P>(index, [&](std::string_view piece) {
      for (const char c : piece) chars[at++] = c;
    });
  }
  return chars;
}
template <class P>
inline constexpr std::array<char, kSize<P>> kChars = chars<P>();

}  // namespace list_forms_detail

// Every text is Head (the select list and FROM), then " WHERE " and the
// conditions of the chosen settings joined by " AND ", in the order of
// Filters, then Tail (the ORDER BY).
template <const std::string_view& Head, const std::string_view& Tail, class... Filters>
class ListForms {
  using Pieces = list_forms_detail::Pieces<Head, Tail, Filters...>;

 public:
  // The setting of each filter, in the order of Filters.
  using Settings = std::array<std::size_t, sizeof...(Filters)>;
  static constexpr std::size_t kCount = Pieces::kCount;

  static constexpr std::string_view text(const Settings& settings) {
    std::size_t index = 0;
    for (std::size_t filter = Pieces::kFilters; filter-- > 0;)
      index = index * Pieces::kSizes[filter] + settings[filter];
    return form(index);
  }
  // The texts one by one, 0 ≤ index < kCount.
  static constexpr std::string_view form(std::size_t index) {
    const auto& starts = list_forms_detail::kStarts<Pieces>;
    return {list_forms_detail::kChars<Pieces>.data() + starts[index], starts[index + 1] - starts[index]};
  }
};

// Whether an optional text switches its filter on: given and not empty (an
// empty text switches it off, as in the reference statements).
inline bool given(const std::optional<std::string>& text) { return text && !text->empty(); }

// Whether a list of texts switches its filter on: some entry is not empty
// (empty entries are dropped, and a list of none switches it off).
inline bool has_entry(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries)
    if (!entry.empty()) return true;
  return false;
}

}  // namespace qinghe
