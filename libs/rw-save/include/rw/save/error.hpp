// The error of the engine's save operations: a kind and a text, displayed as
// the kind's prefix followed by the text ("save container: ...", "map: ...",
// "save chunk: ..."). It is its own small value because its display has no
// "rw error [" form; to_error() hands it to callers that report through
// rw_core::Error.
#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "rw/core/result.hpp"

namespace rw_save {

enum class SaveGameErrorKind : std::uint8_t {
  Container,  // a container or dump cannot be opened, parsed, re-emitted or named
  Map,        // the map a save names cannot be read or built
  Chunk,      // a chunk is missing, has a version not handled, or does not decode or encode
};

namespace detail {
// The display text of any error value: its display(), a to_string found by
// argument-dependent lookup, or the value itself when it is text.
template <class E>
std::string display_text(const E& e) {
  if constexpr (std::is_convertible_v<const E&, std::string_view>) {
    return std::string(std::string_view(e));
  } else if constexpr (requires { { e.display() } -> std::convertible_to<std::string>; }) {
    return e.display();
  } else {
    return to_string(e);
  }
}
}  // namespace detail

class SaveGameError {
 public:
  // `origin` is the kind that to_error() gives the shared error; errors made
  // from a shared Error keep that error's kind.
  SaveGameError(SaveGameErrorKind kind, std::string text,
                rw_core::ErrorKind origin = rw_core::ErrorKind::Parse)
      : kind_(kind), origin_(origin), text_(std::move(text)) {}

  // The container kind carrying the error's display text.
  static SaveGameError container(const rw_core::Error& error) {
    return SaveGameError(SaveGameErrorKind::Container, error.display(), error.kind());
  }
  static SaveGameError container(std::string text) {
    return SaveGameError(SaveGameErrorKind::Container, std::move(text));
  }
  static SaveGameError map(std::string text) { return SaveGameError(SaveGameErrorKind::Map, std::move(text)); }
  static SaveGameError chunk(std::string text) { return SaveGameError(SaveGameErrorKind::Chunk, std::move(text)); }
  // The chunk kind with the text "{label}: {error}" for any error value that
  // has a display text.
  template <class E>
  static SaveGameError chunk(std::string_view label, const E& error) {
    std::string text(label);
    text += ": ";
    text += detail::display_text(error);
    if constexpr (std::is_same_v<E, rw_core::Error>) {
      return SaveGameError(SaveGameErrorKind::Chunk, std::move(text), error.kind());
    } else {
      return SaveGameError(SaveGameErrorKind::Chunk, std::move(text));
    }
  }

  SaveGameErrorKind kind() const noexcept { return kind_; }
  const std::string& text() const noexcept { return text_; }
  // "save container: ", "map: " or "save chunk: ", then the text.
  std::string display() const;
  // A shared error of the origin kind whose one line is display().
  rw_core::Error to_error() const { return rw_core::Error(origin_, display()); }

  bool operator==(const SaveGameError&) const = default;

 private:
  SaveGameErrorKind kind_;
  rw_core::ErrorKind origin_;
  std::string text_;
};

inline std::string to_string(const SaveGameError& e) { return e.display(); }
std::string_view prefix(SaveGameErrorKind kind) noexcept;
void PrintTo(const SaveGameError& e, std::ostream* os);

// A value or a SaveGameError, with rw_core::Result's interface.
template <class T>
class [[nodiscard]] SaveResult {
  static_assert(!std::is_reference_v<T>, "SaveResult holds values");
  static_assert(!std::is_same_v<std::remove_cv_t<T>, SaveGameError>, "SaveResult<SaveGameError> is ambiguous");

 public:
  using value_type = T;

  SaveResult(const T& value) : v_(std::in_place_index<0>, value) {}
  SaveResult(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
  SaveResult(SaveGameError error) : v_(std::in_place_index<1>, std::move(error)) {}
  template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, SaveGameError> &&
             !std::is_same_v<std::remove_cvref_t<U>, SaveResult>)
  SaveResult(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}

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

  const SaveGameError& error() const& {
    check_error();
    return *std::get_if<1>(&v_);
  }
  SaveGameError error() && {
    check_error();
    return std::move(*std::get_if<1>(&v_));
  }

  // The same outcome as a shared Result (the error through
  // SaveGameError::to_error).
  rw_core::Result<T> to_error() const& {
    if (ok()) return *std::get_if<0>(&v_);
    return std::get_if<1>(&v_)->to_error();
  }
  rw_core::Result<T> to_error() && {
    if (ok()) return std::move(*std::get_if<0>(&v_));
    return std::get_if<1>(&v_)->to_error();
  }

 private:
  void check() const {
    if (!ok()) rw_core::fatal(std::get_if<1>(&v_)->display());
  }
  void check_error() const {
    if (ok()) rw_core::fatal("SaveResult::error() called on a value");
  }
  std::variant<T, SaveGameError> v_;
};

template <>
class [[nodiscard]] SaveResult<void> {
 public:
  using value_type = void;
  SaveResult() = default;
  SaveResult(SaveGameError error) : e_(std::in_place, std::move(error)) {}

  bool ok() const noexcept { return !e_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  void value() const {
    if (e_) rw_core::fatal(e_->display());
  }
  const SaveGameError& error() const& {
    if (!e_) rw_core::fatal("SaveResult::error() called on a value");
    return *e_;
  }
  SaveGameError error() && {
    if (!e_) rw_core::fatal("SaveResult::error() called on a value");
    return std::move(*e_);
  }
  rw_core::Status to_error() const {
    if (e_) return e_->to_error();
    return {};
  }

 private:
  std::optional<SaveGameError> e_;
};

}  // namespace rw_save
