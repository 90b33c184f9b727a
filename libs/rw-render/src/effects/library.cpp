// Loading the effect library: the sound table in a short-lived state, then
// every effect script in one shared effect state, then the name tables.
#include "rw/render/effects/library.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

#include "effects/host.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/render/effects/script.hpp"
#include "util/math.hpp"

namespace rw_render::effects {
namespace {

using rw_lua::Value;

constexpr std::string_view kSoundScript = "script/DrwSound.lua";

// The effect scripts, in the order they run.
constexpr std::array<std::string_view, 17> kEffectScripts = {
    "object_effect_helper",    "object_effect_mesh",     "object_effect_standard", "object_effect_cast",
    "object_effect_resolve",   "object_effect_area",     "object_effect_aura",     "object_effect_monument",
    "object_effect_init",      "object_effect_weapon",   "object_effect_lakes",    "object_effect_lantern",
    "object_effect_gates",     "object_effect_tests",    "object_effect_register", "object_effect_unitattachments",
    "object_equipment_init",
};

// The scripts that doscript may run.
constexpr std::array<std::string_view, 2> kDoscriptTexts = {"object/object_scripteffects.lua",
                                                            "object/object_effect_test2.lua"};

void set_budgets(rw_lua::State& state) {
  state.step_limit = kScriptStatementBudget;
  state.memory_limit = kStateMemoryBudget;
}

// Runs one script text with a fresh statement count.
rw_lua::LuaResult<std::vector<Value>> run_budgeted(rw_lua::State& state, std::string_view chunk_name,
                                                   const std::vector<std::uint8_t>& text) {
  state.steps_used = 0;
  return host::run_text(state, chunk_name, text);
}

// The text form of a table key (strings, integers and numbers), as Latin-1.
std::optional<std::string> key_text(const Value& key) {
  const auto bytes = key.to_bytes();
  if (!bytes) return std::nullopt;
  return lua_string((*bytes)->view());
}

// DrwSoundId: a pair counts when its key has a text form and its value,
// truncated toward zero (NaN 0), is an id in 0..4294967295.
SoundIds read_sound_ids(const Value& table) {
  SoundIds ids;
  for (const auto& [key, value] : table_pairs(table)) {
    const auto name = key_text(key);
    const auto number = value.as_number();
    if (!name || !number) continue;
    const double t = std::isnan(*number) ? 0.0 : std::trunc(*number);
    if (!(t >= 0 && t <= 4294967295.0)) continue;
    const auto id = static_cast<std::uint32_t>(t);
    ids.by_name[*name] = id;
    ids.by_id[id] = *name;
  }
  return ids;
}

// A name table: ids clamped to 0..4294967295 and truncated (NaN 0); where a
// name comes twice the later pair wins.
std::map<std::string, std::uint32_t> read_name_table(const Value& table) {
  std::map<std::string, std::uint32_t> names;
  for (const auto& [key, value] : table_pairs(table)) {
    const auto name = key_text(key);
    const auto number = value.as_number();
    if (name && number) names[*name] = util::saturate_cast<std::uint32_t>(*number);
  }
  return names;
}

SoundIds load_sounds(const FileReader& reader, std::vector<std::string>& problems) {
  const auto text = reader(kSoundScript);
  if (!text) {
    problems.push_back(rw_core::cat(kSoundScript, " not found"));
    return {};
  }
  rw_lua::State state;
  set_budgets(state);
  rw_lua::stdlib::install(state);
  host::install_sound_stubs(state);
  if (auto ran = run_budgeted(state, kSoundScript, *text); !ran) {
    problems.push_back(rw_core::cat(kSoundScript, ": ", ran.error().message()));
  }
  return read_sound_ids(state.get_global("DrwSoundId"));
}

// The script_effects table: GetScriptEffectList's first result, when the
// scripts define it.
std::map<std::string, std::uint32_t> load_script_effects(rw_lua::State& state, std::vector<std::string>& problems) {
  const Value list = state.get_global("GetScriptEffectList");
  if (list.is_nil()) return {};
  state.steps_used = 0;
  auto results = rw_lua::interp::call_value(state, list, {});
  if (!results) {
    problems.push_back("GetScriptEffectList: " + results.error().message());
    return {};
  }
  if (results->empty()) return {};
  return read_name_table(results->front());
}

}  // namespace

rw_core::Result<EffectLibrary> EffectLibrary::load(const FileReader& reader) {
  std::vector<std::string> problems;
  SoundIds sounds = load_sounds(reader, problems);

  // Shared with every host function and method until the effect state is
  // gone; each call changes it on this thread, one call at a time.
  auto library = std::make_shared<EffectLibrary>();
  library->problems = std::move(problems);
  library->sounds = sounds;

  std::map<std::string, std::uint32_t> effect_names;
  std::map<std::string, std::uint32_t> script_effects;
  {
    rw_lua::State state;
    set_budgets(state);
    rw_lua::stdlib::install(state);
    host::KeptScripts kept;
    for (const std::string_view path : kDoscriptTexts) {
      if (auto text = reader(path)) kept.emplace(std::string(path), std::move(*text));
    }
    if (auto installed = host::install_effect_host(state, library, std::move(kept)); !installed) {
      return rw_core::Error(rw_core::ErrorKind::Internal, installed.error().message());
    }

    for (const std::string_view name : kEffectScripts) {
      const std::string path = rw_core::cat("object/", name, ".lua");
      const auto text = reader(path);
      if (!text) {
        library->problems.push_back(rw_core::cat(name, ": ", path, " not found"));
        continue;
      }
      if (auto ran = run_budgeted(state, path, *text); !ran) {
        library->problems.push_back(rw_core::cat(name, ": ", ran.error().message()));
      }
    }

    effect_names = read_name_table(state.get_global("gEffectNames"));
    script_effects = load_script_effects(state, library->problems);
  }

  // Values that outlived the state may still hold the library: then copy.
  EffectLibrary result = library.use_count() == 1 ? std::move(*library) : *library;
  result.effect_names = std::move(effect_names);
  result.script_effects = std::move(script_effects);
  result.sounds = std::move(sounds);
  return result;
}

}  // namespace rw_render::effects
