// The error value of the Lua runtime: a message, the call stack at the
// failure (innermost first) and a kind. Errors travel outward as values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/fatal.hpp"

namespace rw_lua {
namespace error {

enum class LuaErrorKind : std::uint8_t {
  Syntax = 0,
  Runtime = 1,
  Memory = 2,
  File = 3,
  ErrorHandling = 4,
};

// "syntax error", "run-time error", ...
std::string_view kind_text(LuaErrorKind kind);

// One traceback entry.
struct Frame {
  std::string source;    // cleaned chunk name
  std::string function;  // function name or "function@LINE"
  std::uint32_t line = 0;

  // "fn at src:line", or "fn at src" when the line is unknown; "?" for an
  // empty source.
  std::string describe() const;
  bool operator==(const Frame&) const = default;
};

// Kept behind one pointer so that a result carrying an error stays small
// and moving it is cheap on the success path.
class LuaError {
 public:
  LuaError(LuaErrorKind kind, std::string message);
  LuaError(const LuaError& other);
  LuaError& operator=(const LuaError& other);
  LuaError(LuaError&&) noexcept = default;
  LuaError& operator=(LuaError&&) noexcept = default;
  ~LuaError();

  static LuaError runtime(std::string message) { return {LuaErrorKind::Runtime, std::move(message)}; }
  static LuaError syntax(std::string message) { return {LuaErrorKind::Syntax, std::move(message)}; }
  static LuaError memory(std::string message) { return {LuaErrorKind::Memory, std::move(message)}; }

  LuaErrorKind kind() const { return d_->kind; }
  const std::string& message() const { return d_->message; }
  std::string& message() { return d_->message; }
  const std::vector<Frame>& traceback() const { return d_->traceback; }
  std::vector<Frame>& traceback() { return d_->traceback; }
  // A text and a flag that hosts and libraries may use; nothing in the core
  // sets them.
  const std::optional<std::string>& note() const { return d_->note; }
  std::optional<std::string>& note() { return d_->note; }
  bool flag() const { return d_->flag; }
  void set_flag(bool f) { d_->flag = f; }

  // The display form: the message alone.
  const std::string& display() const { return d_->message; }

  // A file and line for pointing a fault at its place; see error.cpp.
  std::optional<std::pair<std::string, std::uint32_t>> location() const;

 private:
  struct Data {
    std::string message;
    std::vector<Frame> traceback;
    std::optional<std::string> note;
    LuaErrorKind kind;
    bool flag = false;
  };
  std::unique_ptr<Data> d_;
};

}  // namespace error

using error::LuaError;
using error::LuaErrorKind;

// A value or a LuaError. Works with RW_TRY / RW_TRY_ASSIGN.
template <class T>
class [[nodiscard]] LuaResult {
 public:
  LuaResult(const T& v) : v_(std::in_place_index<0>, v) {}
  LuaResult(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
  LuaResult(LuaError e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { check(); return *std::get_if<0>(&v_); }
  const T& value() const& { check(); return *std::get_if<0>(&v_); }
  T&& value() && { check(); return std::move(*std::get_if<0>(&v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const LuaError& error() const& { check_error(); return *std::get_if<1>(&v_); }
  LuaError& error() & { check_error(); return *std::get_if<1>(&v_); }
  LuaError error() && { check_error(); return std::move(*std::get_if<1>(&v_)); }

 private:
  void check() const {
    if (!ok()) rw_core::fatal("LuaResult::value() on an error: " + std::get_if<1>(&v_)->message());
  }
  void check_error() const {
    if (ok()) rw_core::fatal("LuaResult::error() on a value");
  }
  std::variant<T, LuaError> v_;
};

template <>
class [[nodiscard]] LuaResult<void> {
 public:
  LuaResult() = default;
  LuaResult(LuaError e) : e_(std::move(e)) {}
  bool ok() const noexcept { return !e_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  void value() const {
    if (e_) rw_core::fatal("LuaResult::value() on an error: " + e_->message());
  }
  const LuaError& error() const& { check_error(); return *e_; }
  LuaError& error() & { check_error(); return *e_; }
  LuaError error() && { check_error(); return std::move(*e_); }

 private:
  void check_error() const {
    if (!e_) rw_core::fatal("LuaResult::error() on a value");
  }
  std::optional<LuaError> e_;
};

using LuaStatus = LuaResult<void>;

}  // namespace rw_lua
