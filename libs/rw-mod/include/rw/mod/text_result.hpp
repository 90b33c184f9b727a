// A value or a one-line problem text: the mod system reports what it cannot
// use as a plain text that names the file or mod, never as a failure.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "rw/core/fatal.hpp"

namespace rw_mod {

struct Failure {
  std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class T>
class [[nodiscard]] TextResult {
 public:
  TextResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  TextResult(Failure f) : v_(std::in_place_index<1>, std::move(f.text)) {}

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }
  T& value() & { return check(), std::get<0>(v_); }
  const T& value() const& { return check(), std::get<0>(v_); }
  T&& value() && { return check(), std::move(std::get<0>(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const {
    if (ok()) rw_core::fatal("TextResult::error on a value");
    return std::get<1>(v_);
  }

 private:
  void check() const {
    if (!ok()) rw_core::fatal("TextResult::value on a failure: " + std::get<1>(v_));
  }
  std::variant<T, std::string> v_;
};

}  // namespace rw_mod
