// The renderer's two builders of the shared error value: `err` for a failure
// that one line explains, and `path_err` for a failure tied to a file, which
// names the file first and the cause second.
#pragma once

#include <concepts>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "rw/core/error.hpp"

namespace rw_render::error {

// A failure of the PNG encoder, carried as its message.
struct PngError {
  std::string message;
};

// The second line of a path error: the display text of what went wrong.
class Cause {
 public:
  // An operating-system error: its message and its number,
  // "No such file or directory (os error 2)".
  Cause(std::error_code os);
  Cause(const PngError& png) : text_(png.message) {}
  // A shared error: its whole printed form, "rw error [kind]: ...".
  Cause(const rw_core::Error& e) : text_(e.display()) {}
  // Any other error with a display text (the map grid's errors).
  template <class T>
    requires(!std::same_as<T, rw_core::Error> && requires(const T& t) {
      { t.display() } -> std::convertible_to<std::string>;
    })
  Cause(const T& cause) : text_(cause.display()) {}
  Cause(std::string text) : text_(std::move(text)) {}
  Cause(std::string_view text) : text_(text) {}
  Cause(const char* text) : text_(text) {}

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// An error of that kind with the one context line `text`.
rw_core::Error err(rw_core::ErrorKind kind, std::string text);

// An error of that kind with two context lines: the path as text (bytes that
// are not UTF-8 shown as U+FFFD), then the cause's display text.
rw_core::Error path_err(rw_core::ErrorKind kind, const std::filesystem::path& path, const Cause& cause);

}  // namespace rw_render::error
