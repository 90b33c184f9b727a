// The music library from the game's two music scripts. A text script is read
// by the library's own reader; a precompiled chunk is run in a private Lua
// state whose music functions only record their arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rw/audio/stream.hpp"
#include "rw/core/result.hpp"
#include "rw/lua/value.hpp"

namespace rw_io::vfs {
class Vfs;
}

namespace rw_sound {

// A host function of a recording state: a name and the body that runs on a
// call. It describes itself as "function `NAME'".
class RecordedNative final : public rw_lua::LuaFn {
 public:
  using Body = std::function<rw_lua::LuaResult<std::vector<rw_lua::Value>>(rw_lua::vm::State&,
                                                                           std::span<const rw_lua::Value>)>;

  RecordedNative(std::string name, Body body) : name_(std::move(name)), body_(std::move(body)) {}

  rw_lua::LuaResult<std::vector<rw_lua::Value>> call(rw_lua::vm::State& state,
                                                     std::span<const rw_lua::Value> args) override;
  std::string describe() const override;

  const std::string& name() const { return name_; }

 private:
  std::string name_;
  Body body_;
};

// The statement and memory budgets of every recording state: the scripts are
// game data that mods may replace, and a run that exhausts one simply fails.
inline constexpr std::uint64_t kRecordingStepLimit = 50'000'000;
inline constexpr std::uint64_t kRecordingMemoryLimit = std::uint64_t{256} << 20;

// Reads "script/sndtracks.lua" and then "script/sndtracktransitions.lua".
rw_core::Result<rw_audio::stream::StreamLibrary> load_stream_library(const rw_io::vfs::Vfs& vfs, bool addon1,
                                                                     bool addon2);
// The same from the two files' bytes. A precompiled chunk that fails is
// reported on standard error and keeps what it recorded; only a text script
// that the library's reader refuses fails the load.
rw_core::Result<rw_audio::stream::StreamLibrary> load_stream_library_bytes(std::span<const std::uint8_t> tracks,
                                                                           std::span<const std::uint8_t> transitions,
                                                                           bool addon1, bool addon2);
// Runs one music chunk (precompiled, else text) in a fresh recording state and
// adds its recorded calls to `library`; `transitions` selects the transitions
// script's functions.
void run_compiled(rw_audio::stream::StreamLibrary& library, std::span<const std::uint8_t> bytes, bool addon1,
                  bool addon2, bool transitions);

// Whether the bytes are a precompiled chunk: longer than 3 bytes and opening
// with ESC "Lua".
bool is_precompiled(std::span<const std::uint8_t> bytes);

// The named fields of a call's first argument when it is a table.
rw_audio::stream::ScriptFields recorded_fields(std::span<const rw_lua::Value> arguments);
// A Lua value as a recorded argument; none for nil, functions and user data.
std::optional<rw_audio::stream::ScriptArg> recorded_arg(const rw_lua::Value& value);

}  // namespace rw_sound
