// The ambience script (recorded from a precompiled chunk or scanned from its
// text) and the nodes that pick ambient one-shots while a map runs.
#include "rw/sound/ambience.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "rw/core/text.hpp"
#include "rw/core/unicode_space.hpp"
#include "rw/lua/run.hpp"
#include "rw/lua/vm.hpp"
#include "rw/sound/music_script.hpp"
#include "util/recording.hpp"

namespace rw_sound {

using rw_lua::LuaResult;
using rw_lua::Value;

namespace {

using Values = std::vector<Value>;

constexpr std::string_view kChunkName = "script/sndenvsounds.lua";
constexpr std::string_view kIslandPrefix = "landscape_island_";

// Digits with an optional leading plus sign, as an unsigned number no
// larger than `max`.
std::optional<std::uint32_t> parse_unsigned(std::string_view s, std::uint32_t max) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > max) return std::nullopt;
  }
  return value;
}

// A decimal or exponent number (or "inf", "nan") with an optional sign; 0
// when the whole text is not one.
float parse_f32(std::string_view s) {
  if (s.starts_with('+') && !s.substr(1).starts_with('-') && !s.substr(1).starts_with('+')) s.remove_prefix(1);
  float value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (end != s.data() + s.size() || s.empty()) return 0.0f;
  if (ec == std::errc::result_out_of_range) return std::strtof(std::string(s).c_str(), nullptr);
  return ec == std::errc() ? value : 0.0f;
}

std::string_view trim_quotes(std::string_view s) {
  while (s.starts_with('"')) s.remove_prefix(1);
  while (s.ends_with('"')) s.remove_suffix(1);
  return s;
}

std::string clean_piece(std::string_view s) {
  return rw_core::ascii_lower(trim_quotes(rw_core::trim_unicode_space(s)));
}

// Each occurrence of `word` that no "--" precedes on its line, with the
// call's argument text.
template <class Visit>
void each_call(std::string_view text, std::string_view word, Visit visit) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) {
    const std::size_t line = text.rfind('\n', at);
    const std::size_t line_start = line == std::string_view::npos ? 0 : line + 1;
    if (text.substr(line_start, at - line_start).find("--") != std::string_view::npos) continue;
    if (const auto args = ambience::call_args(text, at + word.size())) visit(*args);
  }
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t comma = s.find(sep);
    out.push_back(s.substr(0, comma));
    if (comma == std::string_view::npos) return out;
    s.remove_prefix(comma + 1);
  }
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Argument k of a method call (argument 0 is the table itself).
std::string text_arg(std::span<const Value> args, std::size_t k) {
  if (k >= args.size()) return {};
  const auto bytes = args[k].to_bytes();
  if (!bytes) return {};
  return rw_core::ascii_lower(recording::latin1((*bytes)->view()));
}
float number_arg(std::span<const Value> args, std::size_t k) {
  if (k >= args.size()) return 0.0f;
  const auto x = args[k].as_number();
  return x ? recording::to_f32(*x) : 0.0f;
}
std::uint8_t flags_arg(std::span<const Value> args, std::size_t k) {
  if (k >= args.size()) return 0;
  const auto x = args[k].as_number();
  if (!x || std::isnan(*x)) return 0;
  return static_cast<std::uint8_t>(std::trunc(std::clamp(*x, 0.0, 255.0)));
}

// One step of the generators' linear congruence.
std::uint32_t lcg(std::uint32_t x) { return x * 1103515245u + 12345678u; }
std::uint32_t roll(std::uint32_t x) { return (x >> 16) & 0x7FFF; }

}  // namespace

namespace ambience {

std::optional<std::string_view> call_args(std::string_view text, std::size_t position) {
  const std::size_t open = text.find('(', position);
  if (open == std::string_view::npos) return std::nullopt;
  bool quoted = false;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == ')' && !quoted) {
      return text.substr(open + 1, i - open - 1);
    }
  }
  return std::nullopt;
}

std::optional<std::uint16_t> island_texture_number(std::string_view name) {
  if (name.size() < 20 || !name.starts_with(kIslandPrefix)) return std::nullopt;
  const auto n = parse_unsigned(name.substr(17, 3), 0xFFFF);
  if (!n) return std::nullopt;
  return static_cast<std::uint16_t>(*n);
}

std::map<std::uint16_t, std::string> texture_categories(std::string_view text) {
  std::map<std::uint16_t, std::string> out;
  each_call(text, "AttachTexture", [&](std::string_view args) {
    const std::size_t comma = args.find(',');
    if (comma == std::string_view::npos) return;
    const std::string texture = clean_piece(args.substr(0, comma));
    if (const auto number = island_texture_number(texture)) out.emplace(*number, clean_piece(args.substr(comma + 1)));
  });
  return out;
}

std::vector<EnvSound> attach_sounds(std::string_view text) {
  std::vector<EnvSound> out;
  each_call(text, "AttachSound", [&](std::string_view args) {
    const std::vector<std::string_view> pieces = split(args, ',');
    if (pieces.size() < 5) return;
    EnvSound sound;
    sound.name = clean_piece(pieces[0]);
    if (sound.name.empty()) return;
    sound.volume = parse_f32(rw_core::trim_unicode_space(pieces[1]));
    sound.chance = parse_f32(rw_core::trim_unicode_space(pieces[2]));
    sound.flags = static_cast<std::uint8_t>(parse_unsigned(rw_core::trim_unicode_space(pieces[3]), 255).value_or(0));
    sound.texture = clean_piece(pieces[4]);
    out.push_back(std::move(sound));
  });
  return out;
}

std::optional<std::string> wind_cue(std::string_view climate) {
  const std::string key = rw_core::ascii_lower(rw_core::trim_unicode_space(climate));
  if (key == "snow") return "atmo_snow_loop_wind";
  if (key == "desert") return "atmo_desert_loop_wind";
  if (key == "grass") return "atmo_grass_loop_wind";
  if (key == "swamp") return "atmo_swamp_loop_night";
  return std::nullopt;
}

}  // namespace ambience

EnvScript EnvScript::parse(std::span<const std::uint8_t> bytes) {
  if (is_precompiled(bytes)) return from_compiled(bytes);
  const std::string text =
      rw_core::lossy_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return EnvScript{ambience::texture_categories(text), ambience::attach_sounds(text)};
}

EnvScript EnvScript::from_compiled(std::span<const std::uint8_t> bytes) {
  auto cell = std::make_shared<EnvScript>();
  {
    rw_lua::State state;
    recording::prepare(state);
    auto col = state.new_table();
    (void)col->raw_set(Value::str("AttachTexture"),
                       recording::native("AttachTexture", [cell](rw_lua::State&, std::span<const Value> args) {
                         if (const auto n = ambience::island_texture_number(text_arg(args, 1))) {
                           cell->textures.emplace(*n, text_arg(args, 2));
                         }
                         return LuaResult<Values>(Values{});
                       }));
    (void)col->raw_set(Value::str("AttachSound"),
                       recording::native("AttachSound", [cell](rw_lua::State&, std::span<const Value> args) {
                         EnvSound sound{text_arg(args, 1), text_arg(args, 5), number_arg(args, 2),
                                        number_arg(args, 3), flags_arg(args, 4)};
                         if (!sound.name.empty()) cell->sounds.push_back(std::move(sound));
                         return LuaResult<Values>(Values{});
                       }));
    (void)col->raw_set(Value::str("Reset"), recording::no_op("Reset"));
    auto mgr = state.new_table();
    (void)mgr->raw_set(Value::str("SetUpdateTimer"), recording::no_op("SetUpdateTimer"));
    (void)mgr->raw_set(Value::str("SetMasterVolume"), recording::no_op("SetMasterVolume"));
    (void)state.set_global("EnvSoundCol", Value(col));
    (void)state.set_global("EnvSoundMgr", Value(mgr));
    auto ran = rw_lua::run_bytecode(state, kChunkName, bytes);
    if (!ran.ok()) {
      const std::string line = rw_core::cat("sound: ", kChunkName, ": ", ran.error().display(),
                                            " (the ambience keeps the rows it recorded)\n");
      std::fputs(line.c_str(), stderr);
    }
  }
  return *cell;
}

AmbienceNodes::AmbienceNodes(std::span<const TileCount> tiles, std::span<const EnvSound> sounds, std::uint64_t seed)
    : pick_state(seed), vary_state(static_cast<std::uint32_t>(seed) ^ 12345678u) {
  std::uint64_t total = 0;
  std::map<std::uint16_t, std::pair<std::string_view, std::uint64_t>> grouped;
  for (const TileCount& tile : tiles) {
    total += tile.cells;
    auto [it, fresh] = grouped.try_emplace(tile.texture, tile.category, 0);
    it->second.second += tile.cells;
  }
  for (const auto& [texture, group] : grouped) {
    const auto& [category, count] = group;
    Node node;
    node.category = std::string(category);
    node.texture = texture;
    node.share = total == 0 ? 0.0f : static_cast<float>(count) * 100.0f / static_cast<float>(total);
    for (const EnvSound& sound : sounds) {
      if (equals_ignoring_case(sound.texture, category) && sound.name.find("_loop_") == std::string::npos) {
        node.sounds.push_back(sound);
      }
    }
    if (node.share > 0.0f && !node.sounds.empty()) nodes.push_back(std::move(node));
  }
}

std::vector<EnvOneShot> AmbienceNodes::tick(bool night, float seconds) {
  std::vector<EnvOneShot> out;
  if (!std::isfinite(seconds) || seconds <= 0.0f) return out;
  accumulator += seconds;
  while (accumulator >= kStep) {
    accumulator -= kStep;
    for (const Node& node : nodes) {
      auto low = static_cast<std::uint32_t>(pick_state);
      auto high = static_cast<std::uint32_t>(pick_state >> 32);
      low = lcg(low);
      high = lcg(high);
      pick_state = (static_cast<std::uint64_t>(high) << 32) | low;
      const EnvSound& sound = node.sounds[roll(low) % node.sounds.size()];
      const float chance_roll = static_cast<float>(roll(high)) / 32767.0f * 100.0f;
      if (!(sound.chance * node.share > chance_roll)) continue;
      if ((sound.flags & EnvSound::NightOnly) && !night) continue;
      float level = 2.0f;
      if (sound.flags & EnvSound::RandomLevel) {
        vary_state = lcg(vary_state);
        level = static_cast<float>(roll(vary_state)) / 32768.0f * 2.0f;
      }
      float pan = 0.0f;
      if (sound.flags & EnvSound::RandomPan) {
        vary_state = lcg(vary_state);
        pan = static_cast<float>(roll(vary_state)) / 32768.0f * 2.0f - 1.0f;
      }
      out.push_back(EnvOneShot{sound.name, node.share / 70.0f * (level * sound.volume), pan});
    }
  }
  return out;
}

std::size_t AmbienceNodes::sources() const {
  std::size_t n = 0;
  for (const Node& node : nodes) n += node.sounds.size();
  return n;
}

float AmbienceNodes::share_of(std::string_view category) const {
  const std::string_view key = rw_core::trim_unicode_space(category);
  float sum = 0.0f;
  for (const Node& node : nodes) {
    if (equals_ignoring_case(node.category, key)) sum += node.share;
  }
  return sum;
}

}  // namespace rw_sound
