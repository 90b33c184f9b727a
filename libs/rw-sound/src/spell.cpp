// Spell schools and the cast and impact cue names of a spell.
#include "rw/sound/spell.hpp"

#include <string>

#include "rw/core/text.hpp"

namespace rw_sound {

SpellSchool school_of(std::string_view spell) {
  std::string name = rw_core::ascii_lower(spell);
  auto has = [&](std::string_view part) { return name.find(part) != std::string::npos; };
  if (has("em_fire")) return SpellSchool::Fire;
  if (has("em_ice")) return SpellSchool::Ice;
  if (has("em_earth")) return SpellSchool::Earth;
  if (has("em_air")) return SpellSchool::Air;
  if (has("wm_") || has("white")) return SpellSchool::White;
  if (has("bm_") || has("black")) return SpellSchool::Black;
  if (has("mm_") || has("mental")) return SpellSchool::Mental;
  return SpellSchool::None;
}

std::string_view cast_cue(std::string_view spell) {
  switch (school_of(spell)) {
    case SpellSchool::Fire: return "spell_cast_fire";
    case SpellSchool::Ice: return "spell_cast_ice";
    case SpellSchool::Earth: return "spell_cast_earth";
    case SpellSchool::Air: return "spell_cast_air";
    case SpellSchool::White: return "spell_cast_white";
    case SpellSchool::Black: return "spell_cast_black";
    case SpellSchool::Mental: return "spell_cast_mental";
    case SpellSchool::None: break;
  }
  return "spell_cast";
}

namespace {

struct ImpactWord {
  std::string_view word;
  std::string_view cue;
};

constexpr ImpactWord kImpactWords[] = {
    {"fog", "spell_hit_fog"},
    {"pain", "spell_hit_pain"},
    {"shock", "spell_hit_shock"},
    {"guard", "spell_hit_guard"},
    {"hallow", "spell_hit_guard"},
    {"death", "spell_hit_death"},
    {"deathtouch", "spell_hit_death"},
    {"vodoo", "spell_hit_vodoo"},
    {"voodoo", "spell_hit_vodoo"},
    {"decay", "spell_hit_decay"},
    {"freeze", "spell_hit_freeze"},
    {"iceblock", "spell_hit_freeze"},
    {"poison", "spell_hit_poison"},
    {"weaken", "spell_hit_weaken"},
    {"weakness", "spell_hit_weaken"},
    {"plague", "spell_hit_pestilence"},
    {"pestilence", "spell_hit_pestilence"},
    {"lifetap", "spell_hit_lifetap"},
    {"healing", "spell_hit_healing"},
    {"greaterhealing", "spell_hit_healing"},
    {"petrify", "spell_hit_petrify"},
    {"petryfy", "spell_hit_petrify"},
    {"manatap", "spell_hit_manatap"},
    {"manadrain", "spell_hit_manadrain"},
    {"fireball", "spell_hit_fireball"},
    {"fireburst", "spell_hit_fireburst"},
    {"fireshield", "spell_hit_fireshield"},
    {"iceburst", "spell_hit_iceburst"},
    {"iceshield", "spell_hit_iceshield"},
    {"areapain", "spell_hit_painarea"},
    {"painarea", "spell_hit_painarea"},
    {"slowness", "spell_hit_slowness"},
    {"quickness", "spell_hit_quickness"},
    {"blizzard", "spell_hit_blizzard"},
    {"mutation", "spell_hit_mutation"},
    {"hypnotize", "spell_hit_hypnotize"},
    {"spanghost", "spell_hit_spanghost"},
    {"remediless", "spell_hit_remediless"},
    {"strengthen", "spell_hit_strengthen"},
    {"regenerate", "spell_hit_regenerate"},
    {"curepoison", "spell_hit_curepoison"},
    {"curedisease", "spell_hit_curedisease"},
    {"illuminate", "spell_hit_illuminate"},
    {"rainoffire", "spell_hit_rainoffire"},
    {"flexibility", "spell_hit_flexibility"},
    {"inflexibility", "spell_hit_inflexibility"},
    {"darkbanishing", "spell_hit_darkbanishing"},
    {"summondemon", "spell_hit_summondemon"},
    {"summongoblin", "spell_hit_summongoblin"},
    {"summonskeleton", "spell_hit_summonskeleton"},
};

}  // namespace

std::string_view impact_cue(std::string_view spell) {
  std::size_t bar = spell.rfind('_');
  std::string word = rw_core::ascii_lower(bar == std::string_view::npos ? spell : spell.substr(bar + 1));
  if (!word.empty()) {
    for (const ImpactWord& entry : kImpactWords) {
      if (entry.word == word) return entry.cue;
    }
  }
  switch (school_of(spell)) {
    case SpellSchool::Fire: return "spell_hit";
    case SpellSchool::Ice: return "spell_hit_freeze";
    case SpellSchool::Earth: return "spell_hit_petrify";
    case SpellSchool::Air: return "spell_hit_elektro";
    case SpellSchool::White: return "spell_hit_healing";
    case SpellSchool::Black: return "spell_hit_default_black";
    case SpellSchool::Mental: return "spell_hit_hypnotize";
    case SpellSchool::None: break;
  }
  return "spell_hit";
}

}  // namespace rw_sound
