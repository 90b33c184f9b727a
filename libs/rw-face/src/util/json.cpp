#include "util/json.hpp"

#include <cstring>

namespace rw_face::util {

namespace {
// Thrown from the parser's callback when the text nests too deep; the parser
// passes it through untouched and `parse_json` turns it into a message.
struct TooDeep {};
}  // namespace

Parsed parse_json(std::string_view text) {
  Parsed out;
  try {
    out.value = Json::parse(text.begin(), text.end(), [](int depth, Json::parse_event_t, Json&) {
      if (static_cast<std::size_t>(depth) > kMaxJsonDepth) throw TooDeep{};
      return true;
    });
  } catch (const Json::exception& e) {
    out.error = e.what();
    return out;
  } catch (const TooDeep&) {
    out.error = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return out;
  }
  // The parser takes a zero byte for the end of the text, so zero bytes left
  // behind a complete value would pass unseen; nothing but white space may
  // follow the value, and a zero byte anywhere else has already failed.
  if (const void* zero = std::memchr(text.data(), 0, text.size())) {
    const auto at = static_cast<std::size_t>(static_cast<const char*>(zero) - text.data());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    out.value = Json();
    out.error = "syntax error at line " + std::to_string(line) + ", column " + std::to_string(column) +
                ": unexpected zero byte; expected end of input";
  }
  return out;
}

const Json* member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  if (it == value.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json* member(const Json* value, std::string_view key) { return value ? member(*value, key) : nullptr; }

std::optional<std::uint64_t> u_of(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer()) {
    const auto v = value->get<std::int64_t>();
    if (v >= 0) return static_cast<std::uint64_t>(v);
  }
  return std::nullopt;
}

std::optional<double> number_of(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

const std::string* text_of(const Json* value) {
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

}  // namespace rw_face::util
