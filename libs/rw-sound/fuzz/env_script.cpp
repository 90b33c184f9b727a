// Reads an ambience script (text, or a precompiled chunk run with recording
// functions under the statement and memory budgets) and builds nodes from it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rw/sound/ambience.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = rw_sound::EnvScript::parse(std::span<const std::uint8_t>(data, size));
  std::vector<rw_sound::TileCount> tiles;
  for (const auto& [number, category] : script.textures) tiles.push_back({number, category, number + 1u});
  rw_sound::AmbienceNodes nodes(tiles, script.sounds, size);
  for (int i = 0; i < 10; ++i) {
    for (const auto& shot : nodes.tick(i % 2 == 0, 0.35f)) {
      if (shot.name.empty()) __builtin_trap();
    }
  }
  return 0;
}
