#pragma once
// The number of members of an aggregate, for compile-time checks that a
// record and a table describing it (field tables, select lists) agree.

#include <cstddef>

namespace qinghe {

namespace member_count_detail {
// Converts to any member type, so that each one fills exactly one member: a
// nested record takes it whole rather than by brace elision.
struct AnyMember {
  template <class T>
  operator T() const;  // never defined: used in unevaluated checks only
};
}  // namespace member_count_detail

// The most initialisers the aggregate's braces take: its member count.
// REQUIRES: Aggregate is an aggregate without base classes.
template <class Aggregate, class... Filled>
consteval std::size_t member_count() {
  using member_count_detail::AnyMember;
  if constexpr (requires { Aggregate{Filled{}..., AnyMember{}}; }) {
    return member_count<Aggregate, Filled..., AnyMember>();
  } else {
    return sizeof...(Filled);
  }
}

}  // namespace qinghe
