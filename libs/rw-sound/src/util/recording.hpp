// Shared pieces of the private Lua states that run the sound scripts and only
// record what the scripts call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/sound/music_script.hpp"

namespace rw_sound::recording {

// Bytes as text, each byte the character of the same number.
std::string latin1(std::string_view bytes);

// A fresh classic state with the standard library and the recording budgets.
void prepare(rw_lua::vm::State& state);

// A function value of a recording native.
rw_lua::Value native(std::string name, RecordedNative::Body body);
// A native that does nothing and returns no values.
rw_lua::Value no_op(std::string name);

// Runs the bytes under the chunk name: a precompiled chunk with the bytecode
// runner, anything else as text.
rw_lua::LuaResult<std::vector<rw_lua::Value>> run(rw_lua::vm::State& state, std::string_view chunk_name,
                                                  std::span<const std::uint8_t> bytes);

// The nearest 32-bit float, infinite past the float range.
float to_f32(double x);

// Cut toward zero, saturating at the signed 64-bit limits; NaN gives 0.
std::int64_t trunc_i64(double x);

}  // namespace rw_sound::recording
