// Reads script text as numbers and error messages as places; a number read
// from text formats back and reads again to the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/lua/core/num.hpp"
#include "rw/lua/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto prefix = rw_lua::num::parse_double_prefix(text)) {
    if (prefix->second == 0 || prefix->second > size) __builtin_trap();
  }
  if (auto x = rw_lua::num::string_to_number(text); x && std::isfinite(*x)) {
    auto again = rw_lua::num::string_to_number(rw_lua::num::format_number_prec(*x, 17));
    if (!again || *again != *x) __builtin_trap();
  }
  rw_lua::LuaError e = rw_lua::LuaError::runtime(std::string(text));
  e.traceback().push_back({"chunk", "f", 1});
  (void)e.location();
  return 0;
}
