// The indenting JSON writer every document of ours is written with: two
// spaces a level, one member or element a line, ": " after a key, "[]" and
// "{}" for empty containers, no newline after the last brace. Strings are
// escaped; 32-bit floats take the shortest text that reads back to the same
// float, with ".0" on whole values; non-finite numbers are written as null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rw_core::json {

class PrettyWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next member of the open object.
  void key(std::string_view name);

  void null();
  void boolean(bool v);
  void string(std::string_view v);
  void f32(float v);
  void f64(double v);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  struct Level {
    bool object;
    std::size_t count;
  };
  // Separator, newline and indent before a value (or, in an object, before a
  // key); nothing after a key.
  void before_value();
  void close(char bracket);
  void newline_indent(std::size_t depth);

  std::string out_;
  std::vector<Level> stack_;
  bool after_key_ = false;
};

// The shortest text that reads back as the same float, ".0" added to whole
// values; "null" for non-finite values.
std::string f32_text(float v);
// `v` as a quoted JSON string.
void append_escaped(std::string& out, std::string_view v);

}  // namespace rw_core::json
