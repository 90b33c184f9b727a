// Loading the effect library from a synthetic script set that builds 2,000
// effect objects (a movie with 10 tracks and 4 elements each), beside the
// same scripts run with host functions and methods that do nothing: the
// difference is the library's own cost over the interpreter's.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/run.hpp"
#include "rw/render/effects/library.hpp"
#include "rw/render/effects/script.hpp"

namespace {

namespace fx = rw_render::effects;
using rw_lua::Value;

constexpr int kObjects = 2000;

// One effect as the retail scripts write them: straight-line calls.
std::string effect_text(int id) {
  return rw_core::cat(
      "m = CDrwParticleMovie:new()\n"
      "m:SetNumberOfParticles(8)\n"
      "t = m:EffectColor() t:SetRangeAndModes(0, 1, kDrwPlayClamped, kDrwPathLinear, kDrwDimTime)\n"
      "t:SetRange(VEC_Color_RGBA_F32:new(1, 0.5, 0.2, 1), VEC_Color_RGBA_F32:new(1, 0, 0, 0))\n"
      "t = m:EffectTargetColor() t:SetRange(VEC_Color_RGBA_F32:new(1, 1, 1, 1), VEC_Color_RGBA_F32:new(0.5))\n"
      "t = m:EffectParticleNumbers() t:SetRange(0, 1)\n"
      "t = m:AddRotation() t:SetAxisAndAngles(0, 0, 1, 0, 6.28, 1)\n"
      "t = m:AddTranslation() t:SetStart(0, 0, 0) t:SetEnd(0, 0, 2)\n"
      "t = m:AddScale() t:SetStart(1, 1, 1) t:SetEnd(0.2, 0.2, 0.2)\n"
      "t = m:AddSound(DrwSoundId.boom) t:SetRangeAndModes(0.1, 1, kDrwPlayLooped)\n"
      "p = m:AddPath() p:AddValue(0, 0) p:AddValue(0.5, 1) p:AddValue(1, 0)\n"
      "t = m:AddTrail() t:SetPath(p)\n"
      "t = m:EffectChoose() t:SetRangeAndModes(0, 1, kDrwPlayLooped, kDrwPathRandom, kDrwDimParticle)\n"
      "o = ObjectLibrary:CreateNewEffect(m, kDrwCsBone + kDrwCsFloor, 2)\n"
      "o:SetBone(kDrwBoneChest)\n"
      "o:ElementBillboard(\"spark", id % 7, "\")\n"
      "o:ElementMesh(\"ring.msh\")\n"
      "o:ElementDecal(\"glow\")\n"
      "o:ElementLight():SetSphericalLight(0, 4, 1, 0.8, 0.5, 1, 1, 1)\n"
      "ObjectLibrary:AddObject(o, 0, ",
      id, ", kGdEffectTest)\n");
}

// The 17 effect scripts, the objects spread over them.
std::map<std::string, std::vector<std::uint8_t>, std::less<>> script_set() {
  static constexpr const char* kNames[] = {
      "object_effect_helper",  "object_effect_mesh",   "object_effect_standard",        "object_effect_cast",
      "object_effect_resolve", "object_effect_area",   "object_effect_aura",            "object_effect_monument",
      "object_effect_init",    "object_effect_weapon", "object_effect_lakes",           "object_effect_lantern",
      "object_effect_gates",   "object_effect_tests",  "object_effect_register",        "object_effect_unitattachments",
      "object_equipment_init"};
  constexpr int kScripts = 17;
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
  const std::string sounds = "DrwSoundId = { boom = 4 }\n";
  files["script/DrwSound.lua"] = std::vector<std::uint8_t>(sounds.begin(), sounds.end());
  for (int s = 0; s < kScripts; ++s) {
    std::string text;
    for (int id = s; id < kObjects; id += kScripts) text += effect_text(id);
    files[rw_core::cat("object/", kNames[s], ".lua")] = std::vector<std::uint8_t>(text.begin(), text.end());
  }
  return files;
}

void BM_LoadEffectLibrary(benchmark::State& state) {
  const auto files = script_set();
  const fx::FileReader reader = [&](std::string_view path) -> std::optional<std::vector<std::uint8_t>> {
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
  std::size_t objects = 0;
  for (auto _ : state) {
    auto lib = fx::EffectLibrary::load(reader);
    objects = lib->objects.size();
    benchmark::DoNotOptimize(lib);
  }
  if (objects != kObjects) state.SkipWithError("the scripts did not build every object");
  state.counters["objects"] = static_cast<double>(objects);
}

// The reference: the same scripts in states whose host functions and
// methods do nothing but return one shared handle (so calls still chain).
void BM_ScriptsWithNullHost(benchmark::State& state) {
  const auto files = script_set();
  for (auto _ : state) {
    {
      rw_lua::State sound_state;
      rw_lua::stdlib::install(sound_state);
      const auto& text = files.at("script/DrwSound.lua");
      benchmark::DoNotOptimize(rw_lua::run(sound_state, "sound", std::string_view(
          reinterpret_cast<const char*>(text.data()), text.size())));
    }
    rw_lua::State s;
    rw_lua::stdlib::install(s);
    for (const fx::ScriptConstant& c : fx::kScriptConstants) s.set_global(c.name, Value::number(c.value));
    const Value handle = fx::handle_value(fx::Handle{fx::handle::ObjectLibrary{}});
    const Value null_method = fx::native_value("null", [handle](rw_lua::State&, fx::Args) -> fx::Results {
      return std::vector<Value>{handle};
    });
    (void)s.tag_methods(fx::kHandleTag)->raw_set(Value::str("gettable"),
                                                 fx::native_value("gettable", [null_method](rw_lua::State&, fx::Args) {
                                                   return fx::Results(std::vector<Value>{null_method});
                                                 }));
    for (const char* cls : {"CDrwParticleMovie", "VEC_Color_RGBA_F32"}) {
      auto t = s.new_table();
      (void)t->raw_set(Value::str("new"), null_method);
      s.set_global(cls, Value(t));
    }
    s.set_global("ObjectLibrary", handle);
    auto ids = s.new_table();
    (void)ids->raw_set(Value::str("boom"), Value::number(4));
    s.set_global("DrwSoundId", Value(ids));
    for (const auto& [path, text] : files) {
      if (!path.starts_with("object/")) continue;
      auto r = rw_lua::run(s, path, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
      if (!r.ok()) state.SkipWithError(r.error().message().c_str());
    }
  }
}

}  // namespace

BENCHMARK(BM_ScriptsWithNullHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEffectLibrary)->Unit(benchmark::kMillisecond);
