#include "rw/core/error.hpp"

#include <ostream>

#include "rw/core/debug.hpp"

namespace rw_core {

std::string_view display_name(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::Io: return "io";
    case ErrorKind::Parse: return "parse";
    case ErrorKind::Schema: return "schema";
    case ErrorKind::Unsupported: return "unsupported";
    case ErrorKind::Limit: return "limit";
    case ErrorKind::Internal: return "internal";
  }
  return "internal";
}

std::string_view variant_name(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::Io: return "Io";
    case ErrorKind::Parse: return "Parse";
    case ErrorKind::Schema: return "Schema";
    case ErrorKind::Unsupported: return "Unsupported";
    case ErrorKind::Limit: return "Limit";
    case ErrorKind::Internal: return "Internal";
  }
  return "Internal";
}

Error::Error(ErrorKind kind, std::initializer_list<std::string_view> lines) : kind_(kind) {
  context_.reserve(lines.size());
  for (auto line : lines) context_.emplace_back(line);
}

std::string Error::display() const {
  std::string out = "rw error [";
  out += display_name(kind_);
  out += ']';
  for (const auto& line : context_) {
    out += ": ";
    out += line;
  }
  return out;
}

std::string Error::debug() const {
  std::string out;
  debug::Struct(out, "Error").field("kind", debug::Raw{variant_name(kind_)}).field("context", context_).finish();
  return out;
}

void PrintTo(const Error& e, std::ostream* os) { *os << e.display(); }
void PrintTo(ErrorKind kind, std::ostream* os) { *os << display_name(kind); }

}  // namespace rw_core
