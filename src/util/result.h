#pragma once
// Errors are values: every fallible step returns Result<T>, and TRY() unwraps
// it or returns the error to the caller, so a body reads as its steps.
//
// Result is std::expected<T, E> made [[nodiscard]] (the library's own is not,
// so a dropped failure would go unnoticed). Its error is an AppError unless a
// layer has its own kind (the shell's ShellError, the decoding's refusal, a
// text); only an AppError converts to a Result by itself:
// `return AppError::validation(…);`. Every other error is returned as
// `return std::unexpected(error);`, since a text could as well be the value.
// Success without a value is `return {};`.

#include <concepts>
#include <expected>
#include <utility>

#include "util/app_error.h"

namespace qinghe {

template <class T, class E = AppError>
class [[nodiscard]] Result : public std::expected<T, E> {
  using Base = std::expected<T, E>;

 public:
  using Base::Base;
  Result() = default;
  Result(AppError error)  // implicit on purpose
      requires std::same_as<E, AppError> : Base(std::unexpect, std::move(error)) {}
  Result(const Base& other) : Base(other) {}
  Result(Base&& other) : Base(std::move(other)) {}
};

using Status = Result<void>;

}  // namespace qinghe

// Evaluates `expr` (a Result, or any std::expected); on error returns the
// error from the enclosing function, otherwise yields the value. A statement
// expression, which g++ and clang accept in standard mode too.
#define TRY(expr)                                                    \
  ({                                                                 \
    auto&& qinghe_try_result_ = (expr);                              \
    if (!qinghe_try_result_) [[unlikely]]                            \
      return std::unexpected(std::move(qinghe_try_result_).error()); \
    std::move(qinghe_try_result_).value();                           \
  })
