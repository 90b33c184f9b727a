// The tuning schema's vocabulary: sections, value kinds and static keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rw_config::keys {

enum class Section : std::uint8_t {
  Camera = 0,
  Input,
  Audio,
  Weather,
  Effects,
  Render,
  Combat,
  Loot,
  Campaign,
  Fog,
  Rts,
  Sim,
  Light,
  Net,
};
inline constexpr std::size_t kSectionCount = 14;

std::string_view section_name(Section s);
std::string_view section_title(Section s);
// The section whose name equals the trimmed text, ASCII case ignored.
std::optional<Section> parse_section(std::string_view text);

// The variant number of a value.
enum class Kind : std::uint8_t { F32 = 0, F32List = 1, Int = 2, Bool = 3, Text = 4 };

// A key's built-in default in static form.
struct Default {
  Kind kind;
  float f32 = 0;
  std::span<const float> list{};
  std::int64_t integer = 0;
  bool boolean = false;
  std::string_view text{};
};
constexpr Default f32_default(float v) { return {Kind::F32, v}; }
constexpr Default list_default(std::span<const float> v) { return {Kind::F32List, 0, v}; }
constexpr Default int_default(std::int64_t v) { return {Kind::Int, 0, {}, v}; }
constexpr Default bool_default(bool v) { return {Kind::Bool, 0, {}, 0, v}; }
constexpr Default text_default(std::string_view v) { return {Kind::Text, 0, {}, 0, false, v}; }

// The values a number key accepts: a divisor, a stride, a period, a list
// index or a power of two must not be set to something that breaks the code
// that reads it.
struct Range {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool above_min = false;  // min itself is refused
  bool power_of_two = false;
};

struct Key {
  std::string_view name;
  std::string_view help;
  Default default_value;
  Section section;
  Kind kind;
  bool rule;  // a game rule: only a mod may set it
  Range range{};

  // "section.key"
  std::string path() const;
};

using KeyList = std::span<const Key* const>;

// The schema's 14 key lists in section order.
std::span<const KeyList> schema();
// The first key of the lists whose section and name (byte for byte) match.
const Key* find_in(std::span<const KeyList> lists, Section section, std::string_view name);

// The user's own tuning file under the per-user folder, or none.
std::optional<std::filesystem::path> user_path();

}  // namespace rw_config::keys
