// Spell jobs and handler kinds: which job runs a spell line, and which of the
// 68 handler kinds, with which fixed settings, runs a job. Pure lookups in
// fixed tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>

namespace rw_game::spells {

// The spell job that runs the line; 0 for a line of no entry.
std::uint16_t spell_job(std::uint16_t line) noexcept;

// One entry of the line-to-job table: a job and the lines it runs.
struct JobLines {
  std::uint16_t job = 0;
  std::span<const std::uint16_t> lines;
};
// The line-to-job table in its order (163 entries).
std::span<const JobLines> spell_job_table() noexcept;

namespace kinds {

enum class Kind : std::uint8_t {
  Finish = 0,
  Bolt,
  Burn,
  IceStrike,
  FrostBolt,
  Heal,
  HealArea,
  SentinelHealing,
  Regenerate,
  ManaMove,
  ManaDrain,  // 10
  Modifier,
  AreaModifier,
  AreaStrike,
  AcidCloud,
  Rain,
  Missile,
  RockBullet,
  Hold,
  Freeze,
  ThornShield,  // 20
  Thorns,
  Cure,
  Summon,
  Aura,
  Petrify,
  FreezeArea,
  Ability,
  Wave,
  AreaPulse,
  Hypnotize,  // 30
  Confuse,
  Amok,
  Control,
  Befriend,
  Forget,
  Disrupt,
  Distract,
  Invisibility,
  FeignDeath,
  Illusion,  // 40
  RaiseDead,
  Pestilence,
  Hallow,
  Revenge,
  Torture,
  Roots,
  FeetOfClay,
  Spark,
  TowerArrow,
  Chain,  // 50
  Dispel,
  Disenchant,
  Meditation,
  Conservation,
  ShiftMana,
  ShiftLife,
  Reinforcement,
  Detect,
  GroupAbility,
  Benefactions,  // 60
  Boons,
  Leech,
  Sanctify,
  MindEssence,
  ElementalEssence,
  Mutation,
  FakeHit,  // 67
};
inline constexpr std::size_t kKindCount = 68;

// Settings of the kinds that have them. An index names one of the ten
// parameter words of the slot's spell row (10 or more reads as 0); an empty
// optional marks a value the handler does not read for that job, or, where
// the kind says so, an absent one.

struct BoltSettings {  // kind 1, direct damage
  bool curve = false;  // damage from the intelligence curve of Params[0] to Params[3]
  std::uint8_t damage_index = 0;
  bool valid_target = false;  // the target must also be a valid spell target
  bool aggro = false;         // a resisted cast still raises aggro
  bool self_damage = false;
  std::optional<std::uint8_t> self_damage_index;
  bool drain = false;  // the caster drains life
  bool operator==(const BoltSettings&) const = default;
};

struct BurnSettings {  // kind 2, damage in pulses
  std::uint32_t start_value = 0;
  std::uint8_t first_damage_index = 0;
  std::uint8_t pulse_damage_index = 0;
  std::uint8_t pulse_count_index = 0;
  std::uint8_t pulse_interval_index = 0;  // milliseconds
  bool inclusive = false;  // pulses while the count is at most the limit; an extra effect at the start
  bool valid_target = false;
  bool operator==(const BurnSettings&) const = default;
};

struct HealSettings {  // kind 5
  bool friends_only = false;
  std::uint8_t amount_mode = 0;  // 0 the parameter scaled by the caster, 1 the parameter, 2 the missing life
  std::uint8_t amount_index = 0;
  bool operator==(const HealSettings&) const = default;
};

struct ManaMoveSettings {  // kind 9
  std::uint8_t mode = 0;   // 0 takes from the target, 1 gives to it, 2 the caster gains
  bool operator==(const ManaMoveSettings&) const = default;
};

// One stat a modifier changes.
struct StatChange {
  std::uint8_t stat = 0;
  bool scaled = false;  // scaled by the caster and kept in the slot's extra data
  std::uint8_t amount_index = 0;
  std::uint8_t key = 0;  // the extra-data key, when scaled
  bool operator==(const StatChange&) const = default;
};

struct ModifierSettings {  // kind 11, stat modifier on the target
  std::optional<std::uint32_t> resist;  // present: the target may resist; the value goes with the effect
  std::span<const StatChange> stats;
  bool lowers = false;   // 1 lowers the stats, 0 raises them
  bool product = false;  // the duration is Params[duration] × Params[second] ms
  std::uint8_t duration_index = 0;
  std::uint8_t second_index = 0;
  bool refresh = false;
  bool extend = false;  // a new duration adds to the remaining one
  std::uint8_t aggro_mode = 0;
};

struct AreaModifierSettings {  // kind 12, stat modifier over an area
  std::optional<std::uint32_t> resist;
  std::span<const std::uint8_t> stats;
  bool lowers = false;
  bool hostile = false;   // valid targets only; raises aggro, may be resisted
  bool friendly = false;  // friends of the caster only
  std::uint8_t amount_index = 0;  // the low 8 bits of the parameter
  std::uint8_t radius_index = 0;
  std::uint8_t duration_index = 0;  // milliseconds
  std::uint8_t last = 0;
};

struct AreaStrikeSettings {  // kind 13
  std::uint8_t mode = 0;      // 1 raises a wind gust in the presentation
  bool operator==(const AreaStrikeSettings&) const = default;
};

struct RainSettings {  // kind 15, waves of falls
  std::uint16_t effect_kind = 0;
  std::uint16_t follow_up = 0;  // the follow-up of each fall's delivery
  bool physical = false;        // each fall's payload is physical, not a sub-spell
  bool operator==(const RainSettings&) const = default;
};

struct MissileSettings {  // kind 16
  std::uint8_t sub_spell_index = 0;
  bool operator==(const MissileSettings&) const = default;
};

struct HoldSettings {  // kinds 18 and 27
  std::optional<std::uint8_t> first;
  std::optional<std::pair<std::uint16_t, std::uint32_t>> pair;
  std::uint32_t hold_mask = 0;  // of 0x20, 0x40 and 0x100
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  std::optional<std::uint8_t> c;
  std::uint8_t d = 0;
  std::uint8_t e = 0;
  std::uint8_t f = 0;
  std::uint8_t g = 0;
  std::uint8_t h = 0;
  std::uint8_t i = 0;
  std::uint8_t release_mode = 0;
  bool operator==(const HoldSettings&) const = default;
};

struct CureSettings {  // kind 22
  bool any = false;
  std::uint16_t value = 0;
  bool operator==(const CureSettings&) const = default;
};

struct AreaPulseSettings {  // kind 29, freezing over an area
  bool hold = false;  // the slot also records state bit 4 for the figures it freezes
  std::uint8_t radius_index = 0;
  std::uint8_t interval_index = 0;  // milliseconds between runs
  std::uint8_t runs_index = 0;
  bool operator==(const AreaPulseSettings&) const = default;
};

struct HypnotizeSettings {  // kind 30
  bool area = false;
  std::optional<std::uint8_t> value;  // for the single-target form
  bool operator==(const HypnotizeSettings&) const = default;
};

struct ConfuseSettings {  // kind 31
  bool area = false;
  bool operator==(const ConfuseSettings&) const = default;
};

struct ControlSettings {  // kind 33, mind control
  std::uint16_t value = 0;
  std::uint8_t mode = 0;  // 0 to 2
  std::optional<bool> x;
  bool y = false;
  bool z = false;
  bool operator==(const ControlSettings&) const = default;
};

struct IllusionSettings {  // kind 40
  bool flag = false;
  bool operator==(const IllusionSettings&) const = default;
};

struct RootsSettings {  // kind 46
  bool area = false;
  bool operator==(const RootsSettings&) const = default;
};

struct DispelSettings {  // kind 51
  bool flag = false;
  bool operator==(const DispelSettings&) const = default;
};

struct DetectSettings {  // kind 58
  bool flag = false;
  bool operator==(const DetectSettings&) const = default;
};

struct GroupAbilitySettings {  // kind 59, marking friends around
  std::uint16_t line = 0;  // a friend that carries a slot of this line is passed over
  bool valid_target = false;
  bool operator==(const GroupAbilitySettings&) const = default;
};

using Settings =
    std::variant<std::monostate, BoltSettings, BurnSettings, HealSettings, ManaMoveSettings, ModifierSettings,
                 AreaModifierSettings, AreaStrikeSettings, RainSettings, MissileSettings, HoldSettings,
                 CureSettings, AreaPulseSettings, HypnotizeSettings, ConfuseSettings, ControlSettings,
                 IllusionSettings, RootsSettings, DispelSettings, DetectSettings, GroupAbilitySettings>;

struct HandlerKind {
  Kind kind = Kind::Finish;
  Settings settings;  // monostate for a kind without settings
};

// The kind of a vanilla job (0 to 166) with its settings; none for jobs 10,
// 53, 54, 125 and every job above 166.
std::optional<HandlerKind> handler_kind(std::uint16_t job) noexcept;

// One entry of the kind table: a kind and the jobs it runs.
struct KindJobs {
  Kind kind = Kind::Finish;
  std::span<const std::uint16_t> jobs;
};
// The kind table in kind order (68 entries).
std::span<const KindJobs> kind_table() noexcept;

}  // namespace kinds
}  // namespace rw_game::spells
