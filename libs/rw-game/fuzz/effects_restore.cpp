// Restores the visual effects from a saved image read out of arbitrary bytes:
// next u32; a u32 count of effects (id u32, kind, line, spell, slot u16 each,
// source and target as a tag u8 (0 nothing, 1 figure u16, 2 cell x, y u16,
// 3 object u16), start u64, length u32, a stop flag u8 with the stop tick
// u64 when set). Checks what the restore promises, then steps the store
// through the fade of every effect.
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "image_reader.hpp"
#include "rw/game/effects.hpp"

namespace {

namespace fx = rw_game::effects;

std::optional<fx::EffectEnd> read_end(fuzz_image::Reader& r) {
  const auto tag = r.get<std::uint8_t>();
  if (!tag) return std::nullopt;
  switch (*tag) {
    case 0:
      return fx::effect_end::Nothing{};
    case 1:
      if (const auto id = r.get<std::uint16_t>()) return fx::effect_end::Figure{*id};
      return std::nullopt;
    case 2: {
      const auto x = r.get<std::uint16_t>();
      const auto y = r.get<std::uint16_t>();
      if (!x || !y) return std::nullopt;
      return fx::effect_end::CellEnd{{*x, *y}};
    }
    case 3:
      if (const auto id = r.get<std::uint16_t>()) return fx::effect_end::Object{*id};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<fx::EffectImage> read_effect(fuzz_image::Reader& r) {
  const auto id = r.get<std::uint32_t>();
  const auto kind = r.get<std::uint16_t>();
  const auto line = r.get<std::uint16_t>();
  const auto spell = r.get<std::uint16_t>();
  const auto slot = r.get<std::uint16_t>();
  const auto source = read_end(r);
  const auto target = read_end(r);
  const auto start = r.get<std::uint64_t>();
  const auto length = r.get<std::uint32_t>();
  const auto stop_flag = r.get<std::uint8_t>();
  if (!id || !kind || !line || !spell || !slot || !source || !target || !start || !length || !stop_flag)
    return std::nullopt;
  fx::VisualEffect e{*kind, *line, *spell, *slot, *source, *target, *start, *length, std::nullopt};
  if (*stop_flag != 0) {
    const auto stopped = r.get<std::uint64_t>();
    if (!stopped) return std::nullopt;
    e.stopped = *stopped;
  }
  return fx::EffectImage{*id, e};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_image::Reader r(data, size);
  const auto next = r.get<std::uint32_t>();
  const auto count = r.count<std::uint32_t>(27);
  if (!next || !count) return 0;
  std::vector<fx::EffectImage> images;
  images.reserve(*count);
  for (std::size_t i = 0; i < *count; ++i) {
    auto e = read_effect(r);
    if (!e) return 0;
    images.push_back(std::move(*e));
  }

  fx::VisualEffects store;
  store.add(fx::VisualEffect{});
  store.restore(images, *next);

  std::map<std::uint32_t, fx::VisualEffect> want;
  for (const auto& [id, e] : images) want.insert_or_assign(id, e);
  if (store.records != want) std::abort();
  if (store.next < *next || (!want.empty() && store.next < want.rbegin()->first)) std::abort();

  for (const auto& [id, e] : store.records) {
    for (const double now : {0.0, static_cast<double>(e.start), 1e19}) {
      const float a = e.alpha(now);
      if (!(a >= 0.0f && a <= 1.0f)) std::abort();
    }
  }
  // Every figure ends at some tick: all effects stop, then all fade out.
  std::uint64_t latest = 0;
  for (const auto& [id, e] : store.records) latest = std::max(latest, std::max(e.start, e.stopped.value_or(0)));
  const std::uint64_t tick = latest > UINT64_MAX - 31 ? UINT64_MAX - 31 : latest;
  store.step(tick, [](std::uint16_t) { return true; });
  store.stop_slot(1, tick);
  store.stop_kind_at_cell(0, 0, 0, tick);
  for (auto& [id, e] : store.records) store.stop(id, tick);
  store.step(tick + 30, [](std::uint16_t) { return false; });
  for (const auto& [id, e] : store.records) {
    if (*e.stopped <= tick) std::abort();  // only effects stopped after `tick` remain
  }
  return 0;
}
