// A value or a failure of the map library's own error types (view, write and
// project errors), whose callers tell the failures apart by kind and text.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "rw/core/fatal.hpp"

namespace rw_map {

template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Expected {
 public:
  Expected(const T& value) : v_(std::in_place_index<0>, value) {}
  Expected(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class G>
    requires std::is_constructible_v<E, G&&>
  Expected(Unexpected<G> u) : v_(std::in_place_index<1>, std::move(u.error)) {}

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & {
    if (!ok()) rw_core::fatal("Expected::value() called on a failure");
    return std::get<0>(v_);
  }
  const T& value() const& {
    if (!ok()) rw_core::fatal("Expected::value() called on a failure");
    return std::get<0>(v_);
  }
  T&& value() && {
    if (!ok()) rw_core::fatal("Expected::value() called on a failure");
    return std::move(std::get<0>(v_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& {
    if (ok()) rw_core::fatal("Expected::error() called on a value");
    return std::get<1>(v_);
  }
  E&& error() && {
    if (ok()) rw_core::fatal("Expected::error() called on a value");
    return std::move(std::get<1>(v_));
  }

 private:
  std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  template <class G>
    requires std::is_constructible_v<E, G&&>
  Expected(Unexpected<G> u) : e_(std::move(u.error)) {}

  bool ok() const noexcept { return !e_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  const E& error() const& {
    if (!e_) rw_core::fatal("Expected::error() called on a value");
    return *e_;
  }
  E&& error() && {
    if (!e_) rw_core::fatal("Expected::error() called on a value");
    return std::move(*e_);
  }

 private:
  std::optional<E> e_;
};

}  // namespace rw_map

// RW_MAP_TRY(expr): returns the failure of an Expected from the enclosing function.
#define RW_MAP_TRY(expr)                                                       \
  do {                                                                         \
    auto&& rw_map_try_ = (expr);                                               \
    if (!rw_map_try_.ok()) return ::rw_map::unexpected(std::move(rw_map_try_).error()); \
  } while (0)
