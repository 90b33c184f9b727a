// The ambience of a map: the ambient one-shot sounds per terrain category
// that the ambience script declares, and the nodes that pick them by chance,
// weighted by the share of the map each ground texture covers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rw_sound {

// One sound of the ambience script.
struct EnvSound {
  enum Flag : std::uint8_t { RandomLevel = 1, RandomPan = 2, NightOnly = 4 };

  std::string name;     // cue name, ASCII letters lower-cased
  std::string texture;  // the category it belongs to, lower-cased
  float volume = 0;
  float chance = 0;  // chance weight per step
  std::uint8_t flags = 0;

  bool operator==(const EnvSound&) const = default;
};

struct EnvScript {
  // Island texture number → category.
  std::map<std::uint16_t, std::string> textures;
  std::vector<EnvSound> sounds;

  // The script "script/sndenvsounds.lua": a precompiled chunk is run with
  // recording functions, a text is scanned for its calls. Never fails.
  static EnvScript parse(std::span<const std::uint8_t> bytes);
  static EnvScript from_compiled(std::span<const std::uint8_t> bytes);

  bool operator==(const EnvScript&) const = default;
};

// One ground texture of the map and the sounds of its category.
struct Node {
  std::string category;
  std::vector<EnvSound> sounds;
  float share = 0;  // percentage of the counted cells, above 0
  std::uint16_t texture = 0;

  bool operator==(const Node&) const = default;
};

struct EnvOneShot {
  std::string name;
  float volume = 0;
  float pan = 0;  // -1 to 1

  bool operator==(const EnvOneShot&) const = default;
};

// A ground texture of the map with its category and how many cells use it.
struct TileCount {
  std::uint16_t texture = 0;
  std::string category;
  std::uint32_t cells = 0;
};

class AmbienceNodes {
 public:
  // Step length of tick, in seconds.
  static constexpr float kStep = 0.1f;

  AmbienceNodes() = default;
  AmbienceNodes(std::span<const TileCount> tiles, std::span<const EnvSound> sounds, std::uint64_t seed);

  // Advances by `seconds` in steps of kStep and returns the one-shots fired.
  std::vector<EnvOneShot> tick(bool night, float seconds);
  // Sounds over all nodes.
  std::size_t sources() const;
  // The summed share of the nodes of the category (trimmed, ASCII case ignored).
  float share_of(std::string_view category) const;

  std::vector<Node> nodes;  // ascending texture number
  // Two 32-bit generator lanes: the low one picks sounds, the high one rolls.
  std::uint64_t pick_state = 0;
  std::uint32_t vary_state = 0;  // random level and pan
  float accumulator = 0;         // seconds not yet stepped
};

namespace ambience {

// Texture number → category of the text's AttachTexture calls.
std::map<std::uint16_t, std::string> texture_categories(std::string_view text);
// The sounds of the text's AttachSound calls, in text order.
std::vector<EnvSound> attach_sounds(std::string_view text);
// The text between the first '(' at or after `position` and the next ')'
// outside double quotes.
std::optional<std::string_view> call_args(std::string_view text, std::size_t position);
// The number of a lower-cased "landscape_island_NNN..." texture name.
std::optional<std::uint16_t> island_texture_number(std::string_view name);
// The wind loop of a climate ("snow", "desert", "grass", "swamp").
std::optional<std::string> wind_cue(std::string_view climate);

}  // namespace ambience

}  // namespace rw_sound
