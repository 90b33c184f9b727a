// The engine functions that the game's sound and effect scripts call.
#include "effects/host.hpp"

#include <algorithm>
#include <utility>

#include "effects/args.hpp"
#include "rw/lua/run.hpp"
#include "rw/render/effects/library.hpp"
#include "rw/render/effects/script.hpp"
#include "util/math.hpp"

namespace rw_render::effects::host {
namespace {

using rw_lua::Rc;
using rw_lua::State;
using rw_lua::Table;
using rw_lua::Value;
using Fields = std::vector<std::pair<std::string, Value>>;

// Player numbers that have a colour.
constexpr double kPlayers = 12;

Results nothing(State&, Args) { return std::vector<Value>{}; }
Results nil(State&, Args) { return std::vector<Value>{Value()}; }
Results empty_table(State& state, Args) { return std::vector<Value>{Value(state.new_table())}; }

void def(State& state, std::string_view name, Native::Function f) {
  state.set_global(name, native_value(std::string(name), std::move(f)));
}

// A table of named host functions, stored as a global.
rw_lua::LuaStatus def_table(State& state, std::string_view global, Fields fields) {
  auto table = table_of(fields);
  if (!table) return std::move(table).error();
  state.set_global(global, Value(std::move(*table)));
  return {};
}

Results tkeys(State& state, Args args) {
  const auto pairs = table_pairs(args.empty() ? Value() : args[0]);
  if (auto charged = state.charge_alloc(pairs.size() * sizeof(Table::Slot)); !charged) return std::move(charged).error();
  Rc<Table> keys = state.new_table();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (auto stored = keys->raw_set(Value::number(static_cast<double>(i + 1)), pairs[i].first); !stored) {
      return std::move(stored).error();
    }
  }
  return std::vector<Value>{Value(std::move(keys))};
}

Results colour_new(State&, Args args) {
  // A colon call passes the class table first.
  if (!args.empty() && args[0].is_table()) args = args.subspan(1);
  handle::Colour c;
  for (std::size_t i = 0; i < 4; ++i) c.rgba[i] = args::f32_or(args, i, 1.0f);
  return std::vector<Value>{handle_value(Handle{c})};
}

}  // namespace

rw_lua::LuaResult<std::vector<Value>> run_text(State& state, std::string_view chunk_name,
                                               std::span<const std::uint8_t> text) {
  static constexpr std::uint8_t kSignature[] = {0x1B, 'L', 'u', 'a'};
  if (text.size() >= 4 && std::equal(std::begin(kSignature), std::end(kSignature), text.begin())) {
    return rw_lua::run_bytecode(state, chunk_name, text);
  }
  return rw_lua::run(state, chunk_name, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

void install_sound_stubs(State& state) {
  def(state, "tkeys", tkeys);
  def(state, "dir_readdirectory", empty_table);
  def(state, "strsplit", empty_table);
  def(state, "list_concat", empty_table);
  def(state, "list_converttoset", empty_table);
  def(state, "readfile", [](State&, Args) -> Results { return std::vector<Value>{Value::str("")}; });
  def(state, "Find", nil);
  // Mods reach the scripts only through the file reader, so no mod is installed here.
  const Fields utl_mod = {
      {"GetInstalledModCount",
       native_value("GetInstalledModCount", [](State&, Args) -> Results { return std::vector<Value>{Value::number(0)}; })},
      {"GetInstalledModDirectory",
       native_value("GetInstalledModDirectory",
                    [](State&, Args) -> Results { return std::vector<Value>{Value::str("")}; })},
  };
  // Two string keys cannot be refused.
  (void)def_table(state, "UtlMod", utl_mod);
}

rw_lua::LuaStatus install_effect_host(State& state, const std::shared_ptr<EffectLibrary>& library, KeptScripts kept) {
  for (const ScriptConstant& c : kScriptConstants) state.set_global(c.name, Value::number(c.value));

  (void)state.tag_methods(kHandleTag)->raw_set(Value::str("gettable"), handle_gettable(library));

  const auto lib = library;  // each host function holds its own reference
  RW_TRY(def_table(state, "CDrwParticleMovie",
                   {{"new", native_value("CDrwParticleMovie:new", [lib](State&, Args) -> Results {
                       lib->movies.emplace_back();
                       return std::vector<Value>{handle_value(Handle{handle::Movie{lib->movies.size() - 1}})};
                     })}}));
  RW_TRY(def_table(state, "VEC_Color_RGBA_F32", {{"new", native_value("VEC_Color_RGBA_F32:new", colour_new)}}));
  RW_TRY(def_table(state, "tolua", {{"cast", native_value("tolua.cast", [](State&, Args args) -> Results {
                                       return std::vector<Value>{args.empty() ? Value() : args[0]};
                                     })}}));

  state.set_global("ObjectLibrary", handle_value(Handle{handle::ObjectLibrary{}}));

  auto sound_ids = sound_id_table(library->sounds);
  if (!sound_ids) return std::move(sound_ids).error();
  state.set_global("DrwSoundId", Value(std::move(*sound_ids)));

  def(state, "DrwMeshChangeRenderMode", [lib](State&, Args args) -> Results {
    auto name = args::text(args, 0);
    const auto mode = args::number(args, 1);
    if (name && mode) lib->mesh_modes[args::strip_msh(std::move(*name))] = util::saturate_cast<std::uint8_t>(*mode);
    return std::vector<Value>{};
  });
  def(state, "DrwUnitAttachmentsAdd", [lib](State&, Args args) -> Results {
    const auto unit = args::number(args, 0);
    const auto effect = args::number(args, 1);
    if (!unit || !effect) return std::vector<Value>{};
    const auto it = lib->by_key.find({kNamedEffect, util::saturate_cast<std::uint32_t>(*effect)});
    if (it != lib->by_key.end()) {
      lib->unit_attachment_lists[util::saturate_cast<std::uint16_t>(*unit)].push_back(it->second);
    }
    return std::vector<Value>{};
  });
  def(state, "DrwUnitAttachmentsClear", [lib](State&, Args) -> Results {
    lib->unit_attachment_lists.clear();
    return std::vector<Value>{};
  });
  def(state, "DrwSetPlayerColor", [lib](State&, Args args) -> Results {
    const auto player = args::number(args, 0);
    if (!player || !(*player >= 0 && *player < kPlayers)) return std::vector<Value>{};
    lib->player_colours[util::saturate_cast<std::uint8_t>(*player)] = {args::f32_or(args, 1, 0), args::f32_or(args, 2, 0),
                                                                        args::f32_or(args, 3, 0)};
    return std::vector<Value>{};
  });

  for (const char* stub : {"DrwSetTestJob", "DrwSetEffectPower", "ReloadEffects", "_ALERT"}) def(state, stub, nothing);
  def(state, "FindAnim", nil);
  def(state, "FindMesh", nil);

  def(state, "doscript", [kept = std::move(kept)](State& st, Args args) -> Results {
    const auto name = args::text(args, 0);
    if (!name) return std::vector<Value>{Value()};
    // The game's database scripts are not needed for effects.
    if (name->starts_with("sql_")) return std::vector<Value>{Value(st.new_table())};
    const auto it = kept.find("object/" + *name + ".lua");
    if (it == kept.end()) return std::vector<Value>{Value()};
    RW_TRY(run_text(st, it->first, it->second));
    return std::vector<Value>{Value::number(1)};
  });
  return {};
}

}  // namespace rw_render::effects::host
