// Precompiled Lua 5.0 chunks: the loader that reads a chunk (32-bit int and
// size_t, 4-byte instructions, 8-byte numbers, either byte order) into a
// tree of function prototypes and checks the few code rules the register
// executor relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"

namespace rw_lua::bc50 {

// Nested function records one chunk may hold inside each other; deeper
// chunks are refused with "bad code in `NAME': functions nested too deeply".
inline constexpr std::size_t kMaxNesting = 200;

// The largest stack a prototype may declare.
inline constexpr std::uint32_t kMaxStack = 250;

inline constexpr std::uint32_t kOpMove = 0;
inline constexpr std::uint32_t kOpGetUpval = 4;
inline constexpr std::uint32_t kOpClosure = 34;

struct LocVar50 {
  std::string name;
  std::int32_t startpc = 0;
  std::int32_t endpc = 0;
  bool operator==(const LocVar50&) const = default;
};

// One function prototype. Built once by the loader and not changed after
// loading; shared by every closure made from it and by its parent.
struct Proto50 {
  std::shared_ptr<const std::string> source;  // never empty after loading
  std::int32_t line_defined = 0;
  std::uint8_t nups = 0;
  std::uint8_t numparams = 0;
  bool is_vararg = false;
  std::uint8_t maxstacksize = 0;
  std::vector<std::int32_t> lineinfo;  // source line per instruction
  std::vector<LocVar50> locvars;
  std::vector<std::string> upvalues;  // empty or exactly nups names
  std::vector<Value> constants;       // Nil, Number or Str only
  std::vector<std::shared_ptr<Proto50>> protos;  // index = Bx of CLOSURE
  std::vector<std::uint32_t> code;

  const std::string& source_text() const;
};

// The reading position over a chunk. Every multi-byte field is read in the
// byte order the header's flag gives.
class Cursor {
 public:
  Cursor(std::string_view name, std::span<const std::uint8_t> bytes) : name_(name), data_(bytes) {}

  bool big_endian = false;

  const std::string& name() const { return name_; }
  std::size_t pos() const { return pos_; }
  std::size_t left() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }

  LuaResult<std::uint8_t> byte();
  LuaResult<std::uint32_t> word();
  // A word taken as signed; negative values are refused.
  LuaResult<std::int32_t> int_();
  // An element count, refused when it is larger than the bytes left after it.
  LuaResult<std::uint32_t> count(std::string_view what);
  LuaResult<double> number();
  // Absent for size 0; a final zero byte is dropped.
  LuaResult<std::optional<std::string>> string();
  LuaError eof_error() const;

 private:
  LuaResult<std::span<const std::uint8_t>> take(std::size_t n);

  std::string name_;
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// Reads one chunk into its main prototype. Refusals are run-time errors
// without traceback naming the chunk, e.g. "bad signature in `NAME'".
LuaResult<std::shared_ptr<Proto50>> undump50(std::string_view name, std::span<const std::uint8_t> bytes);
inline LuaResult<std::shared_ptr<Proto50>> undump50(std::string_view name, std::string_view bytes) {
  return undump50(name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Reads one function at the cursor (parent source absent for the main
// function) and checks its code. `depth` counts the enclosing functions.
LuaResult<std::shared_ptr<Proto50>> load_function(Cursor& cursor, std::string_view chunk_name,
                                                  const std::shared_ptr<const std::string>& parent_source,
                                                  std::size_t depth = 0);

// The stack and closure rules, nested prototypes first; the first refusal.
LuaResult<void> check_code(const Proto50& p, std::string_view chunk_name);

// Gives every empty source in the tree its parent's source.
void fix_sources(Proto50& p, const std::shared_ptr<const std::string>& parent);

}  // namespace rw_lua::bc50
