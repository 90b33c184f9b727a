// Reading the sound script's cue table by scanning its text, and the battle
// cue names.
#include "rw/sound/combat.hpp"

#include <charconv>
#include <limits>

#include "rw/core/text.hpp"

namespace rw_sound {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::size_t skip_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i;
}

// The value of a run of ASCII digits, or none when it does not fit.
template <typename T>
std::optional<T> digits_value(std::string_view digits) {
  T value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

namespace cue_script {

std::optional<std::string_view> balanced(std::string_view text, std::size_t open) {
  std::size_t depth = 1;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}') {
      if (depth == 1) return text.substr(open + 1, i - open - 1);
      --depth;
    }
  }
  return std::nullopt;
}

std::optional<float> number_after(std::string_view body, std::string_view key) {
  std::size_t at = body.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t i = skip_space(body, at + key.size());
  if (i >= body.size() || body[i] != '=') return std::nullopt;
  i = skip_space(body, i + 1);
  std::size_t end = i;
  while (end < body.size() && (is_ascii_digit(body[end]) || body[end] == '.' || body[end] == '-')) ++end;
  std::string_view run = body.substr(i, end - i);
  if (run.empty()) return std::nullopt;
  float value = 0.0f;
  auto [ptr, ec] = std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
  if (ptr != run.data() + run.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a float: infinity or zero keeps the sign.
    bool negative = run.front() == '-';
    bool large = false;
    for (char c : run) {
      if (c == '.') break;
      if (c >= '1' && c <= '9') large = true;
    }
    float magnitude = large ? std::numeric_limits<float>::infinity() : 0.0f;
    return negative ? -magnitude : magnitude;
  }
  if (ec != std::errc{}) return std::nullopt;
  return value;
}

std::vector<std::string> expand_ranges(std::string_view piece) {
  std::size_t dash = piece.rfind('-');
  if (dash != std::string_view::npos && dash + 1 < piece.size()) {
    std::string_view after = piece.substr(dash + 1);
    bool all_digits = true;
    for (char c : after) all_digits = all_digits && is_ascii_digit(c);
    std::size_t first = dash;
    while (first > 0 && is_ascii_digit(piece[first - 1])) --first;
    if (all_digits && first < dash) {
      auto start = digits_value<std::uint32_t>(piece.substr(first, dash - first));
      auto end = digits_value<std::uint32_t>(after);
      if (start && end && *start <= *end && *end - *start < 32) {
        std::string_view prefix = piece.substr(0, first);
        std::vector<std::string> names;
        for (std::uint32_t n = *start;; ++n) {
          names.push_back(rw_core::cat(prefix, n));
          if (n == *end) break;
        }
        return names;
      }
    }
  }
  return {std::string(piece)};
}

std::optional<CueDef> parse_cue(std::string_view body) {
  std::size_t at = body.find("File");
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t i = skip_space(body, at + 4);
  if (i >= body.size() || body[i] != '=') return std::nullopt;
  i = skip_space(body, i + 1);

  std::string_view value;
  if (i < body.size() && body[i] == '{') {
    auto inner = balanced(body, i);
    if (!inner) return std::nullopt;
    value = *inner;
  } else {
    std::string_view rest = body.substr(i);
    value = rest.substr(0, rest.find(','));
  }

  CueDef def;
  std::uint64_t weight = 1;
  for (std::size_t k = 0; k < value.size();) {
    char c = value[k];
    if (is_ascii_digit(c)) {
      std::size_t end = k;
      while (end < value.size() && is_ascii_digit(value[end])) ++end;
      auto n = digits_value<std::uint64_t>(value.substr(k, end - k));
      weight = (!n || *n == 0) ? 1 : std::min<std::uint64_t>(*n, 16);
      k = end;
    } else if (c == '"') {
      std::size_t close = value.find('"', k + 1);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view quoted = value.substr(k + 1, close - k - 1);
      std::size_t from = 0;
      while (from <= quoted.size()) {
        std::size_t comma = quoted.find(',', from);
        std::size_t to = comma == std::string_view::npos ? quoted.size() : comma;
        std::string_view piece = rw_core::trim(quoted.substr(from, to - from));
        if (!piece.empty()) {
          for (std::string& name : expand_ranges(piece)) {
            for (std::uint64_t w = 0; w < weight; ++w) def.files.push_back(name);
          }
        }
        if (comma == std::string_view::npos) break;
        from = comma + 1;
      }
      k = close + 1;
    } else {
      ++k;
    }
  }
  if (def.files.empty()) return std::nullopt;

  def.volume = number_after(body, "Volume").value_or(1.0f);
  def.fall_off_min = number_after(body, "FallOffMin").value_or(15.0f);
  def.fall_off_max = number_after(body, "FallOffMax").value_or(100.0f);
  auto atmo = number_after(body, "Atmo");
  def.atmo = atmo && *atmo != 0.0f;
  return def;
}

}  // namespace cue_script

CueTable CueTable::from_script(std::string_view text) {
  CueTable table;
  std::size_t start = text.find("local Data");
  if (start == std::string_view::npos) return table;
  std::size_t open = text.find('{', start);
  if (open == std::string_view::npos) return table;
  auto found = cue_script::balanced(text, open);
  if (!found || found->empty()) return table;
  std::string_view body = *found;

  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t i = pos;
    while (i < body.size() && body[i] != '_' && !is_ascii_letter(body[i])) ++i;
    if (i >= body.size()) break;
    std::size_t line = body.rfind('\n', i == 0 ? 0 : i - 1);
    line = (line == std::string_view::npos || i == 0) ? 0 : line + 1;
    if (body.substr(line, i - line).find("--") != std::string_view::npos) {
      pos = i + 1;
      continue;
    }
    std::size_t id_end = i + 1;
    while (id_end < body.size() && (is_ascii_letter(body[id_end]) || is_ascii_digit(body[id_end]) || body[id_end] == '_'))
      ++id_end;
    std::size_t k = skip_space(body, id_end);
    if (k >= body.size() || body[k] != '=') {
      pos = id_end;
      continue;
    }
    std::size_t after_eq = k + 1;
    k = skip_space(body, after_eq);
    if (k >= body.size() || body[k] != '{') {
      pos = after_eq;
      continue;
    }
    auto entry = cue_script::balanced(body, k);
    if (!entry) break;
    if (auto def = cue_script::parse_cue(*entry)) {
      table.entries_.insert_or_assign(rw_core::ascii_lower(body.substr(i, id_end - i)), std::move(*def));
    }
    pos = k + entry->size() + 2;
  }
  return table;
}

const CueDef* CueTable::get(std::string_view name) const {
  auto it = entries_.find(rw_core::ascii_lower(name));
  return it == entries_.end() ? nullptr : &it->second;
}

std::string_view voice_event_text(VoiceEvent event) {
  switch (event) {
    case VoiceEvent::Attack: return "attack";
    case VoiceEvent::Scream: return "scream";
    case VoiceEvent::Die: return "die";
  }
  return "attack";
}

std::vector<std::string> voice_cues(std::string_view figure, VoiceEvent event) {
  std::string_view name = figure.substr(0, figure.find('+'));
  std::string_view cut = name;
  if (name.starts_with("figure_")) name.remove_prefix(7);
  std::size_t bar = name.find('_');
  std::string_view cls = name.substr(0, bar);
  std::string_view sub;
  if (bar != std::string_view::npos) {
    std::string_view rest = name.substr(bar + 1);
    sub = rest.substr(0, rest.find('_'));
  }
  std::string_view e = voice_event_text(event);
  std::vector<std::string> out;
  if (cls == "orc" || cls == "elf" || cls == "human" || cls == "troll" || cls == "dwarf" || cls == "darkelf") {
    if (cut.find("swarm") != std::string_view::npos) out.push_back(rw_core::cat("battle_", cls, "_swarm_", e));
    out.push_back(rw_core::cat("battle_race_", cls, "_", e));
  } else if (cls == "npc" || cls == "boss" || cls == "animal") {
    out.push_back(rw_core::cat("battle_npc_", sub, "_", e));
    if (sub == "swine") out.push_back(rw_core::cat("battle_npc_wildboar_", e));
  } else if (cls == "hero") {
    out.push_back(rw_core::cat("battle_hero_", sub == "female" ? "f" : "m", "_", e));
  } else if (cls == "titan") {
    out.push_back(rw_core::cat("battle_titan_", sub, "_", e));
  }
  return out;
}

namespace {

struct WeaponCues {
  std::string_view hit;
  std::string_view miss;
};

// By weapon type 1 to 21; an empty text is no cue.
constexpr WeaponCues kWeaponCues[] = {
    {"battle_hit_fist", "battle_miss_fist"},             // default
    {"battle_hit_fist", "battle_miss_fist"},             // hand
    {"battle_hit_1hdagger", "battle_miss_sword"},        // one-handed dagger
    {"battle_hit_1hsword", "battle_miss_sword"},         // one-handed sword
    {"battle_hit_1haxe", "battle_miss_sword"},           // one-handed axe
    {"battle_hit_1hmacespiky", "battle_miss_hammer"},    // spiked mace
    {"battle_hit_1hhammer", "battle_miss_hammer"},       // one-handed hammer
    {"battle_hit_1hstaff", "battle_miss_staff"},         // one-handed staff
    {"battle_hit_2hsword", "battle_miss_sword"},         // two-handed sword
    {"battle_hit_2haxe", "battle_miss_sword"},           // two-handed axe
    {"battle_hit_2hmace", "battle_miss_hammer"},         // two-handed mace
    {"battle_hit_2hhammer", "battle_miss_hammer"},       // two-handed hammer
    {"battle_hit_2hstaff", "battle_miss_staff"},         // two-handed staff
    {"battle_hit_2hspear", "battle_miss_staff"},         // spear
    {"battle_hit_2hhalberd", "battle_miss_sword"},       // halberd
    {"battle_hit_2hbow", "battle_miss_staff"},           // bow
    {"battle_hit_2hcrossbow", "battle_miss_bow"},        // crossbow
    {"battle_hit_1hmaceblunt", "battle_miss_hammer"},    // blunt mace
    {"battle_hit_claw", ""},                             // claw
    {"battle_hit_mouth", "battle_hit_mouth"},            // bite
    {"", ""},                                            // thrown
};

std::optional<std::string_view> non_empty(std::string_view s) {
  if (s.empty()) return std::nullopt;
  return s;
}

}  // namespace

std::optional<std::string_view> hit_cue(std::uint16_t weapon_type) {
  if (weapon_type < 1 || weapon_type > std::size(kWeaponCues)) return std::nullopt;
  return non_empty(kWeaponCues[weapon_type - 1].hit);
}

std::optional<std::string_view> miss_cue(std::uint16_t weapon_type) {
  if (weapon_type < 1 || weapon_type > std::size(kWeaponCues)) return std::nullopt;
  return non_empty(kWeaponCues[weapon_type - 1].miss);
}

}  // namespace rw_sound
