// The figure record: one avatar, hero, unit, creature, worker or scripted
// character in play, with its stats, weapons, hate slots and jobs, and its
// conversion to and from the engine's fixed 691-byte figure record.
//
// Data-only types; the world keeps figures in an ordered map keyed by the
// 16-bit figure id (1 to 8191; 0 is never an id).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "rw/view/vocab.hpp"

namespace rw_game::figure {

using rw_view::vocab::Cell;

// The owner of a figure that is no longer in play; its id goes to the next spawn.
inline constexpr std::uint16_t kOwnerNone = 0xFFFF;

// One of a figure's 17 stats.
struct Attribute {
  std::int16_t base = 0;
  std::int16_t bonus = 0;   // saturating sum of the worn items' modifiers
  std::int16_t spent = 0;   // life lost, mana used, stamina used; 0 for the other stats
  std::int8_t percent = 0;  // a percentage change
  std::uint8_t extra = 0;   // carried unchanged

  // (base + bonus) × (100 + percent) / 100 in unsigned 32-bit arithmetic, cut
  // to 16 bits, when base + bonus is positive; else 0.
  std::uint16_t effective() const noexcept;
  // effective − spent (current life or mana; negative past exhaustion).
  std::int32_t current() const noexcept;
  // (effective − spent) × 100 / effective, rounded toward zero; 0 when the
  // effective value is 0.
  std::int32_t percent_left() const noexcept;

  bool operator==(const Attribute&) const = default;
};

// Index of a stat in `Figure::stats`.
enum Stat : std::uint8_t {
  kArmour = 0,
  kAgility = 1,
  kCharisma = 2,
  kDexterity = 3,
  kLife = 4,
  kIntelligence = 5,
  kMana = 6,
  kStamina = 7,
  kStrength = 8,
  kWisdom = 9,
  kFireResistance = 10,
  kIceResistance = 11,
  kMindResistance = 12,
  kBlackResistance = 13,
  kWalkSpeed = 14,
  kFightSpeed = 15,
  kCastSpeed = 16,
};
inline constexpr std::size_t kStatCount = 17;

// Equipment slots with a fixed meaning.
inline constexpr std::size_t kSlotWeaponHand = 1;
inline constexpr std::size_t kSlotBodyArmour = 2;
inline constexpr std::size_t kSlotRanged = 3;
inline constexpr std::size_t kEquipmentSlots = 16;

struct Weapon {
  std::uint16_t damage_min = 0;
  std::uint16_t damage_max = 0;
  std::uint16_t range_min = 0;
  std::uint16_t range_max = 0;
  std::uint16_t speed = 0;
  std::uint16_t weapon_type = 0;
  std::uint16_t material = 0;

  bool operator==(const Weapon&) const = default;
};

// One hate slot; `attacker` 0 marks a free slot.
struct HateEntry {
  std::uint16_t attacker = 0;
  std::uint16_t hate = 0;
  std::uint16_t harm = 0;  // share of the figure's life the attacker took, in 1/10,000

  bool operator==(const HateEntry&) const = default;
};
inline constexpr std::size_t kHateSlots = 10;

// What a job's `target` indexes.
enum TargetKind : std::uint8_t {
  kTargetNone = 0,
  kTargetFigure = 1,
  kTargetBuilding = 2,
  kTargetObject = 3,
};

// Job codes named by the figure code.
inline constexpr std::uint16_t kJobIdle = 42;
inline constexpr std::uint16_t kJobVanishing = 105;

// Abilities a job can use.
inline constexpr std::uint16_t kAbilityNone = 0xFFFF;
inline constexpr std::uint16_t kAbilityMeleeBlow = 10000;
inline constexpr std::uint16_t kAbilityShot = 10001;
inline constexpr std::uint16_t kAbilityRangedStance = 10002;

struct JobRecord {
  std::uint16_t target = 0;  // figure, object or building index
  std::uint16_t target_x = 0;
  std::uint16_t target_y = 0;
  std::uint8_t target_kind = 0;  // TargetKind
  std::uint16_t walk_x = 0;      // the cell walked to
  std::uint16_t walk_y = 0;
  std::uint16_t job = 0;  // job code
  std::uint16_t job_flags = 0;
  std::uint16_t ability = 0;
  std::uint16_t ability_level = 0;
  std::uint8_t kind = 0;  // in `Figure::job`: the figure kind
  std::uint8_t pathing_mode = 0;
  std::uint8_t arg = 0;

  bool operator==(const JobRecord&) const = default;
};

// A list of waypoints being walked: the cells, the index of the next one, and
// whether the list is walked as a patrol.
struct Route {
  std::vector<Cell> points;
  std::uint64_t next = 0;
  bool patrol = false;

  bool operator==(const Route&) const = default;
};

// An order given by a player: the figure to act on and the action to take.
struct ManualOrder {
  std::uint16_t target = 0;
  std::uint16_t action = 0;
  std::uint16_t sub = 0;

  bool operator==(const ManualOrder&) const = default;
};

// How a dead figure's body lies. Computed by the corpse code; the figure only
// carries it.
struct CorpsePose {
  std::uint64_t start = 0;  // tick at which the body began to fall
  std::array<std::int16_t, 2> slide{};
  std::array<std::int16_t, 2> push{};  // 1/1024 cell from the centre of the death cell
  Cell rest;
  std::int16_t roll = 0;
  std::int16_t yaw = 0;
  std::uint8_t fall = 0;  // direction 0 to 7
  std::uint8_t settle = 0;

  bool operator==(const CorpsePose&) const = default;
};

// Bits of `Figure::flags` named by the figure code; other bits belong to the
// code that sets them.
namespace flag {
inline constexpr std::uint32_t kRaceFlag0 = 1u << 0;
inline constexpr std::uint32_t kNoOccupy = 1u << 1;
inline constexpr std::uint32_t kHating = 1u << 2;
inline constexpr std::uint32_t kDead = 1u << 3;
inline constexpr std::uint32_t kHunting = 1u << 4;
inline constexpr std::uint32_t kSpellEffect = 1u << 6;
inline constexpr std::uint32_t kWaiting = 1u << 7;
inline constexpr std::uint32_t kFrozen = 1u << 8;
inline constexpr std::uint32_t kHasLoot = 1u << 9;
inline constexpr std::uint32_t kUnitFlag0 = 1u << 11;
inline constexpr std::uint32_t kEngaged = 1u << 12;
inline constexpr std::uint32_t kEngagementEnding = 1u << 13;
inline constexpr std::uint32_t kNoWay = 1u << 14;
inline constexpr std::uint32_t kStays = 1u << 17;
inline constexpr std::uint32_t kSwapping = 1u << 18;
inline constexpr std::uint32_t kNeverGivesWay = 1u << 19;  // also set while a dialog is open
inline constexpr std::uint32_t kUnitFlag1 = 1u << 24;
inline constexpr std::uint32_t kFollowsMaster = 1u << 25;
inline constexpr std::uint32_t kProtected = 1u << 28;
inline constexpr std::uint32_t kSpawned = 1u << 30;
}  // namespace flag

// Bits of a job record's `job_flags`.
namespace job_flag {
inline constexpr std::uint16_t kHoldsJob = 0x0001;
inline constexpr std::uint16_t kSkipJob = 0x0002;  // skip the job in the coming pass
inline constexpr std::uint16_t kOrderedAttack = 0x0004;
inline constexpr std::uint16_t kForced = 0x0008;
inline constexpr std::uint16_t kWalkStarted = 0x0010;
inline constexpr std::uint16_t kRun = 0x0020;
inline constexpr std::uint16_t kSawHated = 0x0040;  // the idle look-around found a hated figure in range
inline constexpr std::uint16_t kCheckBattle = 0x0080;
inline constexpr std::uint16_t kNeverGiveUp = 0x0200;  // a blocked walk waits forever
inline constexpr std::uint16_t kRegionRoute = 0x0400;  // a region route is kept
}  // namespace job_flag

inline constexpr std::size_t kEngineRecordSize = 691;

struct Figure {
  // Place and identity.
  Cell cell;
  Cell leash_cell;  // where a chase is measured from; (0, 0) unset
  std::uint32_t flags = 0;
  std::uint32_t npc = 0;
  std::uint16_t owner = 0;  // kOwnerNone: out of play
  std::uint16_t unit = 0;
  std::uint16_t master = 0;
  std::uint16_t guard_figure = 0;
  std::uint16_t building = 0;
  std::uint8_t race = 0;
  std::uint8_t level = 0;
  std::uint16_t head = 0;
  std::uint16_t scaling = 0;
  std::uint8_t good = 0;
  std::uint8_t activity = 0;
  std::uint8_t retreat_state = 0;
  std::uint8_t ai_flags = 0;
  std::uint8_t ai_group = 0;
  std::uint8_t facing = 0;       // 0 to 7
  std::uint8_t last_facing = 0;  // 0 to 7
  std::uint8_t turn = 0;         // 0 to 7
  std::uint8_t facing_extra = 0;
  // The walking code keeps its route word here.
  std::uint32_t step_wait = 0;
  std::uint8_t blocked_steps = 0;
  std::uint8_t attack_reach_min = 0;
  std::uint8_t attack_reach_max = 0;
  std::uint8_t set_bonus = 0;
  std::uint16_t formation = 0;
  std::int8_t pace_adjust = 0;
  std::uint32_t engine_long_a = 0;
  std::uint8_t engine_byte_a = 0;
  std::uint8_t engine_byte_b = 0;
  std::uint8_t engine_byte_c = 0;
  std::uint8_t hold = 0;         // runtime only
  std::uint8_t follow_role = 0;  // runtime only: 1 fights along, 2 passive

  // Stats, indexed by Stat.
  std::array<Attribute, kStatCount> stats{};

  // Equipment and weapons.
  std::array<std::uint16_t, kEquipmentSlots> equipment{};
  Weapon melee;
  Weapon ranged;
  bool ranged_type12 = false;
  bool ranged_type7 = false;

  std::array<HateEntry, kHateSlots> hate{};

  // Jobs and movement.
  JobRecord job;
  JobRecord next_job;
  JobRecord third_job;
  std::deque<JobRecord> queued_jobs;    // runtime only
  std::optional<JobRecord> saved_job;   // runtime only
  std::optional<Route> route;           // runtime only
  std::optional<ManualOrder> manual;    // runtime only
  // [0] whole ticks left of the job step, [1] its carried fraction (1/65536
  // tick), [2] the step's whole length, [3] the fraction of that length.
  std::array<std::uint16_t, 4> job_timer{};
  std::optional<CorpsePose> corpse;  // runtime only

  // An independent deep copy.
  Figure clone() const { return *this; }

  // Reads one engine record; nothing unless `record` is exactly 691 bytes.
  static std::optional<Figure> from_engine_record(std::span<const std::uint8_t> record);
  // Writes the engine fields into an existing record and keeps every other
  // byte; false, with nothing written, unless `record` is exactly 691 bytes.
  bool write_engine_record(std::span<std::uint8_t> record) const;

  bool operator==(const Figure&) const = default;
};

}  // namespace rw_game::figure
