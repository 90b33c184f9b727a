#include "util/recording.hpp"

#include <cmath>
#include <limits>

#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/run.hpp"
#include "rw/lua/vm.hpp"

namespace rw_sound::recording {

std::string latin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) rw_core::append_utf8(out, static_cast<char32_t>(static_cast<unsigned char>(c)));
  return out;
}

void prepare(rw_lua::State& state) {
  state.step_limit = kRecordingStepLimit;
  state.memory_limit = kRecordingMemoryLimit;
  rw_lua::stdlib::install(state);
}

rw_lua::Value native(std::string name, RecordedNative::Body body) {
  return rw_lua::Value(rw_lua::value::make_rc<RecordedNative>(std::move(name), std::move(body)));
}

rw_lua::Value no_op(std::string name) {
  return native(std::move(name), [](rw_lua::State&, std::span<const rw_lua::Value>) {
    return rw_lua::LuaResult<std::vector<rw_lua::Value>>(std::vector<rw_lua::Value>{});
  });
}

rw_lua::LuaResult<std::vector<rw_lua::Value>> run(rw_lua::State& state, std::string_view chunk_name,
                                                  std::span<const std::uint8_t> bytes) {
  if (is_precompiled(bytes)) return rw_lua::run_bytecode(state, chunk_name, bytes);
  return rw_lua::run(state, chunk_name,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

float to_f32(double x) {
  // Halfway between the largest float and the next power of two: from here
  // on, rounding to nearest gives infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (x >= kOverflow) return std::numeric_limits<float>::infinity();
  if (x <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

std::int64_t trunc_i64(double x) {
  if (std::isnan(x)) return 0;
  // 2^63 is the first double past the largest 64-bit integer.
  if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(x));
}

}  // namespace rw_sound::recording
