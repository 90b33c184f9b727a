#include "rw/core/json_write.hpp"

#include <charconv>
#include <cmath>

namespace rw_core::json {
namespace {

template <class T>
std::string shortest(T v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string f32_text(float v) { return shortest(v); }

void append_escaped(std::string& out, std::string_view v) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : v) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void PrettyWriter::newline_indent(std::size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

void PrettyWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& level = stack_.back();
  if (level.count++ > 0) out_ += ',';
  newline_indent(stack_.size());
}

void PrettyWriter::begin_object() {
  before_value();
  out_ += '{';
  stack_.push_back({true, 0});
}

void PrettyWriter::begin_array() {
  before_value();
  out_ += '[';
  stack_.push_back({false, 0});
}

void PrettyWriter::close(char bracket) {
  const Level level = stack_.back();
  stack_.pop_back();
  if (level.count > 0) newline_indent(stack_.size());
  out_ += bracket;
}

void PrettyWriter::end_object() { close('}'); }
void PrettyWriter::end_array() { close(']'); }

void PrettyWriter::key(std::string_view name) {
  before_value();
  append_escaped(out_, name);
  out_ += ": ";
  after_key_ = true;
}

void PrettyWriter::null() {
  before_value();
  out_ += "null";
}

void PrettyWriter::boolean(bool v) {
  before_value();
  out_ += v ? "true" : "false";
}

void PrettyWriter::string(std::string_view v) {
  before_value();
  append_escaped(out_, v);
}

void PrettyWriter::f32(float v) {
  before_value();
  out_ += shortest(v);
}

void PrettyWriter::f64(double v) {
  before_value();
  out_ += shortest(v);
}

void PrettyWriter::u64(std::uint64_t v) {
  before_value();
  out_ += std::to_string(v);
}

void PrettyWriter::i64(std::int64_t v) {
  before_value();
  out_ += std::to_string(v);
}

}  // namespace rw_core::json
