#pragma once
// Errors are values: every fallible step returns Result<T>, and TRY() unwraps
// it or returns the error to the caller, so a body reads as its steps.

#include <expected>
#include <utility>

#include "util/app_error.h"

namespace qinghe {

template <class T>
using Result = std::expected<T, AppError>;
using Status = std::expected<void, AppError>;

inline Status ok() { return {}; }

}  // namespace qinghe

// Evaluates `expr` (a Result); on error returns it from the enclosing function,
// otherwise yields the value. GNU statement expression, as g++ and clang allow.
#define TRY(expr)                                                  \
  ({                                                               \
    auto&& qinghe_try_result_ = (expr);                            \
    if (!qinghe_try_result_)                                       \
      return std::unexpected(std::move(qinghe_try_result_).error()); \
    std::move(qinghe_try_result_).value();                         \
  })
