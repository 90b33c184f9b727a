// The host functions that the effect library installs into its two
// interpreter states before running the game's scripts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_render::effects {
class EffectLibrary;
}

namespace rw_render::effects::host {

// Script texts that `doscript` may run, by virtual path.
using KeptScripts = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;

// Runs a script text in the state: a precompiled classic chunk when it begins
// with ESC "Lua", else source in the dialect its first bytes select.
rw_lua::LuaResult<std::vector<rw_lua::Value>> run_text(rw_lua::State& state, std::string_view chunk_name,
                                                       std::span<const std::uint8_t> text);

// The sound state's stubs: tkeys, dir_readdirectory, strsplit, list_concat,
// list_converttoset, readfile, Find and the table UtlMod.
void install_sound_stubs(rw_lua::State& state);

// Everything the effect scripts find beside the standard library, in order:
// the numeric constants, the handles' "gettable" tag method, the classes
// CDrwParticleMovie, VEC_Color_RGBA_F32 and tolua, ObjectLibrary,
// DrwSoundId, the library writers, the stubs and doscript. Fails only when a
// host table cannot be made.
rw_lua::LuaStatus install_effect_host(rw_lua::State& state, const std::shared_ptr<EffectLibrary>& library,
                                      KeptScripts kept);

}  // namespace rw_render::effects::host
