#include "rw/lua/error.hpp"

#include "core/text_util.hpp"

namespace rw_lua::error {

std::string_view kind_text(LuaErrorKind kind) {
  switch (kind) {
    case LuaErrorKind::Syntax: return "syntax error";
    case LuaErrorKind::Runtime: return "run-time error";
    case LuaErrorKind::Memory: return "memory error";
    case LuaErrorKind::File: return "file error";
    case LuaErrorKind::ErrorHandling: return "error in error handling";
  }
  return "run-time error";
}

std::string Frame::describe() const {
  std::string_view src = detail::trim(source);
  if (src.empty()) src = "?";
  std::string out = function;
  out += " at ";
  out += src;
  if (line != 0) {
    out += ':';
    out += std::to_string(line);
  }
  return out;
}

LuaError::LuaError(LuaErrorKind kind, std::string message) : d_(std::make_unique<Data>()) {
  d_->message = std::move(message);
  d_->kind = kind;
}
LuaError::LuaError(const LuaError& other) : d_(std::make_unique<Data>(*other.d_)) {}
LuaError& LuaError::operator=(const LuaError& other) {
  if (this != &other) d_ = std::make_unique<Data>(*other.d_);
  return *this;
}
LuaError::~LuaError() = default;

namespace {

// Reads the ASCII digits at `pos`: nullopt when there are none; `overflow`
// set when they do not fit 32 bits. `end` receives the first byte after them.
std::optional<std::uint32_t> digits_at(std::string_view s, std::size_t pos, bool& overflow,
                                       std::size_t& end) {
  overflow = false;
  std::size_t i = pos;
  std::uint64_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (!overflow) {
      v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
      if (v > 0xFFFFFFFFull) overflow = true;
    }
    ++i;
  }
  end = i;
  if (i == pos) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

std::string_view strip_trailing_quotes(std::string_view s) {
  while (!s.empty() && s.back() == '\'') s.remove_suffix(1);
  return s;
}

constexpr std::string_view kFilePrefix = "file `";

}  // namespace

std::optional<std::pair<std::string, std::uint32_t>> LuaError::location() const {
  const std::string_view msg = d_->message;
  bool overflow = false;
  std::size_t end = 0;
  bool skip_at_line = false;

  // "file:12: ..."
  if (std::size_t colon = msg.find(':'); colon != std::string_view::npos) {
    if (auto n = digits_at(msg, colon + 1, overflow, end)) {
      if (overflow) {
        skip_at_line = true;
      } else {
        std::string_view file = strip_trailing_quotes(msg.substr(0, colon));
        while (file.starts_with(kFilePrefix)) file.remove_prefix(kFilePrefix.size());
        if (!file.empty() && file.find(' ') == std::string_view::npos) {
          return std::pair{std::string(file), *n};
        }
      }
    }
  }

  // "... at line 7 in file `x.lua'"
  if (!skip_at_line) {
    constexpr std::string_view at_line = " at line ";
    if (std::size_t at = msg.find(at_line); at != std::string_view::npos) {
      auto n = digits_at(msg, at + at_line.size(), overflow, end);
      if (n && !overflow) {
        while (end < msg.size() && detail::is_space(msg[end])) ++end;
        std::string_view rest = msg.substr(end);
        constexpr std::string_view in_file = "in file `";
        if (rest.starts_with(in_file)) {
          std::string_view file = strip_trailing_quotes(rest.substr(in_file.size()));
          if (!file.empty()) return std::pair{std::string(file), *n};
        }
      }
    }
  }

  const auto& tb = d_->traceback;
  // "line 4: ..." with the file taken from the innermost frame.
  if (msg.starts_with("line ") && !tb.empty()) {
    auto n = digits_at(msg, 5, overflow, end);
    if (n && !overflow && end < msg.size() && msg[end] == ':') {
      return std::pair{tb.front().source, *n};
    }
  }
  if (!tb.empty()) return std::pair{tb.front().source, tb.front().line};
  return std::nullopt;
}

}  // namespace rw_lua::error
