// The one error value of the system: a kind and the context lines added on the
// way out, innermost first.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rw_core {

enum class ErrorKind : std::uint8_t {
  Io = 0,
  Parse = 1,
  Schema = 2,
  Unsupported = 3,
  Limit = 4,
  Internal = 5,
};

// "io", "parse", ... as the display form prints it.
std::string_view display_name(ErrorKind kind) noexcept;
// "Io", "Parse", ... as the debug form prints it.
std::string_view variant_name(ErrorKind kind) noexcept;

class Error {
 public:
  explicit Error(ErrorKind kind) : kind_(kind) {}
  Error(ErrorKind kind, std::string first) : kind_(kind) { context_.push_back(std::move(first)); }
  Error(ErrorKind kind, const char* first) : kind_(kind) { context_.emplace_back(first); }
  Error(ErrorKind kind, std::string_view first) : kind_(kind) { context_.emplace_back(first); }
  Error(ErrorKind kind, std::initializer_list<std::string_view> lines);
  Error(ErrorKind kind, std::vector<std::string> lines) : kind_(kind), context_(std::move(lines)) {}

  ErrorKind kind() const noexcept { return kind_; }
  const std::vector<std::string>& context() const noexcept { return context_; }

  // Appends one line and hands the error on. The owned form takes a freshly
  // formatted line without copying it; the borrowed forms copy.
  Error context(std::string line) && {
    context_.push_back(std::move(line));
    return std::move(*this);
  }
  Error context(std::string_view line) && { return std::move(*this).context(std::string(line)); }
  Error context(const char* line) && { return std::move(*this).context(std::string(line)); }
  // In-place forms for an error held in a variable.
  Error& context(std::string line) & {
    context_.push_back(std::move(line));
    return *this;
  }
  Error& context(std::string_view line) & { return context(std::string(line)); }
  Error& context(const char* line) & { return context(std::string(line)); }

  // "rw error [kind]: line: line ..."
  std::string display() const;
  // Error { kind: Parse, context: ["...", "..."] }
  std::string debug() const;

  // Wraps this error into a new one of another kind: the new error's first line
  // is this error's whole printed form.
  Error wrap(ErrorKind kind) const { return Error(kind, display()); }

  bool operator==(const Error&) const = default;

 private:
  ErrorKind kind_;
  std::vector<std::string> context_;
};

inline std::string to_string(const Error& e) { return e.display(); }

// Test frameworks print values through these.
void PrintTo(const Error& e, std::ostream* os);
void PrintTo(ErrorKind kind, std::ostream* os);

}  // namespace rw_core
