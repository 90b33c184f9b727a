// Result<T>: a value or an Error. Every fallible operation of the system
// returns one; failures travel outward as values.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "rw/core/error.hpp"
#include "rw/core/fatal.hpp"

namespace rw_core {

template <class T>
class [[nodiscard]] Result {
  static_assert(!std::is_reference_v<T>, "Result holds values");
  static_assert(!std::is_same_v<std::remove_cv_t<T>, Error>, "Result<Error> is ambiguous");

 public:
  using value_type = T;

  Result(const T& value) : v_(std::in_place_index<0>, value) {}
  Result(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}
  template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, Error> &&
             !std::is_same_v<std::remove_cvref_t<U>, Result>)
  Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & {
    check();
    return *std::get_if<0>(&v_);
  }
  const T& value() const& {
    check();
    return *std::get_if<0>(&v_);
  }
  T&& value() && {
    check();
    return std::move(*std::get_if<0>(&v_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  template <class U>
  T value_or(U&& fallback) const& {
    return ok() ? *std::get_if<0>(&v_) : static_cast<T>(std::forward<U>(fallback));
  }

  const Error& error() const& {
    check_error();
    return *std::get_if<1>(&v_);
  }
  Error& error() & {
    check_error();
    return *std::get_if<1>(&v_);
  }
  Error error() && {
    check_error();
    return std::move(*std::get_if<1>(&v_));
  }

 private:
  void check() const {
    if (!ok()) fatal_unchecked_result(*std::get_if<1>(&v_));
  }
  void check_error() const {
    if (ok()) fatal("Result::error() called on a value");
  }
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;
  Result() = default;
  Result(Error error) : e_(std::move(error)) {}

  bool ok() const noexcept { return !e_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  void value() const {
    if (e_) fatal_unchecked_result(*e_);
  }
  const Error& error() const& {
    if (!e_) fatal("Result::error() called on a value");
    return *e_;
  }
  Error& error() & {
    if (!e_) fatal("Result::error() called on a value");
    return *e_;
  }
  Error error() && {
    if (!e_) fatal("Result::error() called on a value");
    return std::move(*e_);
  }

 private:
  std::optional<Error> e_;
};

using Status = Result<void>;

inline Status ok() { return {}; }

}  // namespace rw_core

#define RW_CONCAT_INNER(a, b) a##b
#define RW_CONCAT(a, b) RW_CONCAT_INNER(a, b)

// RW_TRY(expr): returns the error of a failed Result from the enclosing function.
#define RW_TRY(expr)                                         \
  do {                                                       \
    auto&& rw_try_result_ = (expr);                          \
    if (!rw_try_result_.ok()) return std::move(rw_try_result_).error(); \
  } while (0)

// RW_TRY_ASSIGN(decl, expr): `decl = value` on success, returns the error otherwise.
//   RW_TRY_ASSIGN(auto header, cursor.u32());
#define RW_TRY_ASSIGN(decl, expr) RW_TRY_ASSIGN_IMPL(RW_CONCAT(rw_try_, __COUNTER__), decl, expr)
#define RW_TRY_ASSIGN_IMPL(tmp, decl, expr)            \
  auto&& tmp = (expr);                                 \
  if (!tmp.ok()) return std::move(tmp).error();        \
  decl = std::move(tmp).value()
