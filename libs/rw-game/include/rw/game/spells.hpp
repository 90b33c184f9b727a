// Spell state the world holds: the spell catalogue, the spell table, recast
// stamps, modded spell jobs and their small record types. The operations that
// read the whole world live in the headers of rw/game/spells/.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/view/vocab.hpp"

namespace rw_data {
class Database;
}
namespace rw_game::figure {
struct Figure;
}

namespace rw_game::spells {

using rw_view::vocab::Cell;

// One level of one spell line: the 76-byte row of the spell table.
struct SpellRow {
  std::uint16_t spell = 0;  // the catalogue key
  std::uint16_t line = 0;   // the `action` of a cast job
  std::array<std::uint8_t, 12> skill_req{};
  std::uint16_t mana = 0;  // before discounts
  std::uint32_t cast_time = 0;
  std::uint32_t recast_time = 0;
  std::uint16_t min_range = 0;  // cells
  std::uint16_t max_range = 0;  // cells: the spell's reach
  std::uint8_t cast_type1 = 0;  // target type
  std::uint8_t cast_type2 = 0;
  std::array<std::uint32_t, 10> params{};  // the handler parameters
  std::uint16_t effect_power = 0;
  std::uint16_t effect_range = 0;  // effect radius

  static constexpr std::size_t kRecordSize = 76;

  // The row of a record as stored; none when it is shorter than 76 bytes.
  // Bytes past the 76th are ignored.
  static std::optional<SpellRow> from_bytes(std::span<const std::uint8_t> record);

  // Parameter word `index`; an index of 10 or more stands for 0.
  std::uint32_t param(std::size_t index) const noexcept { return index < params.size() ? params[index] : 0; }

  bool operator==(const SpellRow&) const = default;
};
RW_DEBUG_RECORD(SpellRow, spell, line, skill_req, mana, cast_time, recast_time, min_range, max_range, cast_type1,
                cast_type2, params, effect_power, effect_range)

// One spell line.
struct LineRow {
  std::uint16_t id = 0;
  std::uint16_t word = 0;   // kept, not read here
  bool discount = false;    // flag 0x04: the set-bonus discount of `mana_cost`
  bool portrait = false;    // flag 0x10: the line shows on portraits
  std::uint8_t school = 0;  // 0 none, 1 fire, 2 ice, 3 black magic, 4 mind magic, 5 fire and ice
  std::string name;         // UTF-8 of the stored Latin-1 bytes
  bool operator==(const LineRow&) const = default;
};
RW_DEBUG_RECORD(LineRow, id, word, discount, portrait, school, name)

// How much of a blunt and of a slashing blow a race takes, in percent.
struct Sensitivity {
  std::uint8_t blunt = 100;
  std::uint8_t slash = 100;
  bool operator==(const Sensitivity&) const = default;
};
RW_DEBUG_RECORD(Sensitivity, blunt, slash)

// The read-only spell catalogue, built once per game and shared.
struct SpellCatalog {
  std::map<std::uint16_t, SpellRow> rows;                        // spell id
  std::map<std::uint16_t, LineRow> lines;                        // line id
  std::map<std::uint16_t, std::uint16_t> item_spells;            // item -> spell
  std::map<std::uint16_t, std::uint16_t> inherited_item_spells;  // item -> spell of the item it becomes
  std::map<std::uint16_t, std::array<std::uint16_t, 3>> triples;
  std::map<std::uint16_t, std::vector<std::uint16_t>> units;  // unit type -> spells, in table order
  std::map<std::uint8_t, Sensitivity> sensitivities;          // race
  std::map<std::uint8_t, std::uint8_t> races;                 // race -> flags

  // The catalogue of the database's spell tables; a missing table leaves its
  // map empty. Never fails.
  static SpellCatalog from_database(const rw_data::Database& db);
  // One spell, spell 14 of line 18: the catalogue of a world made without game data.
  static SpellCatalog builtin();

  // Lookups by key; null or empty when there is no entry. None allocates.
  const SpellRow* row(std::uint16_t spell) const;
  const LineRow* line(std::uint16_t line) const;
  std::optional<std::uint16_t> spell_of_item(std::uint16_t item) const;
  std::span<const std::uint16_t> unit_spells(std::uint16_t unit) const;
  std::uint8_t race_flags(std::uint8_t race) const;
  // Every (item, spell) of the item spells, then of the inherited ones, each in item order.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> spell_items() const;

  // The mana the caster pays for the row's spell; at least 1.
  std::uint32_t mana_cost(const figure::Figure& caster, const SpellRow& row) const;
};

// What a spell comes from or is aimed at.
struct SpellTarget {
  std::uint8_t kind = 0;  // 1: the figure
  std::uint16_t figure = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bool operator==(const SpellTarget&) const = default;
};
RW_DEBUG_RECORD(SpellTarget, kind, figure, x, y)

inline constexpr std::uint8_t kTargetFigure = 1;

// State bits a slot holds on its figure, and the figure flags they stand for.
inline constexpr std::uint8_t kSlotHolds0x100 = 1;
inline constexpr std::uint8_t kSlotHolds0x20 = 2;
inline constexpr std::uint8_t kSlotHolds0x40 = 4;

// One running spell.
struct SpellSlot {
  std::uint16_t index = 0;  // its own id
  std::uint16_t to_do = 0;  // ticks until its handler runs again
  std::uint16_t spell = 0;  // 0: no spell
  std::uint16_t line = 0;
  std::uint16_t job = 0;  // 256 and above: a line registered by a mod
  SpellTarget source;
  SpellTarget target;
  std::map<std::uint8_t, std::uint32_t> xdata;
  std::uint8_t flags = 0;

  // The extra data under `key`, 0 when absent.
  std::uint32_t get(std::uint8_t key) const {
    auto it = xdata.find(key);
    return it == xdata.end() ? 0 : it->second;
  }

  bool operator==(const SpellSlot&) const = default;
};
RW_DEBUG_RECORD(SpellSlot, index, to_do, spell, line, job, source, target, xdata, flags)

// What a delivery brings where it lands.
namespace payload {
struct SubSpell {
  std::uint16_t spell = 0;
  bool operator==(const SubSpell&) const = default;
};
RW_DEBUG_TUPLE(SubSpell, spell)
struct Physical {
  std::uint16_t amount = 0;
  bool operator==(const Physical&) const = default;
};
RW_DEBUG_TUPLE(Physical, amount)
}  // namespace payload
using Payload = std::variant<payload::SubSpell, payload::Physical>;

// A spell effect in flight.
struct Delivery {
  std::uint64_t due = 0;
  std::uint16_t source = 0;
  std::uint16_t target = 0;
  Cell at;
  std::uint16_t spell = 0;
  Payload payload;
  bool direct = false;
  std::optional<std::uint16_t> follow_up;
  bool spell_damage = false;
  bool operator==(const Delivery&) const = default;
};
RW_DEBUG_RECORD(Delivery, due, source, target, at, spell, payload, direct, follow_up, spell_damage)

// Spell damage on its way to a building.
struct BuildingHit {
  std::uint64_t due = 0;
  std::uint16_t caster = 0;
  std::uint16_t building = 0;
  std::uint16_t damage = 0;
  bool operator==(const BuildingHit&) const = default;
};
RW_DEBUG_RECORD(BuildingHit, due, caster, building, damage)

// A diagnostic note of one value the spell handlers computed.
struct SpellNote {
  std::uint64_t tick = 0;
  std::uint16_t spell = 0;
  std::uint16_t line = 0;
  std::uint16_t figure = 0;
  std::string what;
  std::int64_t value = 0;
  std::string source;
  bool operator==(const SpellNote&) const = default;
};
RW_DEBUG_RECORD(SpellNote, tick, spell, line, figure, what, value, source)

// A detection ping for the interface.
struct Detection {
  std::uint64_t tick = 0;
  std::uint8_t ping = 0;
  std::uint16_t owner = 0;
  Cell cell;
  bool operator==(const Detection&) const = default;
};
RW_DEBUG_RECORD(Detection, tick, ping, owner, cell)

// The deliveries and building hits of one landing pass.
struct Landing {
  std::vector<Delivery> deliveries;
  std::vector<BuildingHit> building_hits;
};

// A saved slot and a saved figure list, as a save hands them back.
using SlotImage = std::pair<std::uint16_t, SpellSlot>;
using ListImage = std::pair<std::uint16_t, std::vector<std::uint16_t>>;

// Slot ids run from 1 to 798.
inline constexpr std::uint16_t kMaxSlotId = 798;

// The running spells. The field order is part of the sync hash.
struct SpellTable {
  std::map<std::uint16_t, SpellSlot> slots;
  std::uint16_t max_used = 0;
  // Per figure the slots linked to it, in link order, without repeats; a
  // figure never keeps an empty list.
  std::map<std::uint16_t, std::vector<std::uint16_t>> lists;
  std::vector<Delivery> deliveries;
  std::vector<BuildingHit> building_hits;
  bool notes_on = false;
  std::vector<SpellNote> notes;
  std::set<std::uint16_t> raised;                               // figures raised by spells
  std::map<std::uint16_t, std::vector<std::uint16_t>> chains;   // slot -> figures its chain hit
  std::vector<Detection> detections;

  const SpellSlot* get(std::uint16_t slot) const;
  SpellSlot* get_mut(std::uint16_t slot);
  // The figure's slots in link order; empty when it has none.
  std::span<const std::uint16_t> on_figure(std::uint16_t figure) const;
  // Every figure whose list holds the slot, in ascending id.
  std::vector<std::uint16_t> holders(std::uint16_t slot) const;
  // Appends the slot to the figure's list; true when it was there already
  // (nothing changes then).
  bool link(std::uint16_t figure, std::uint16_t slot);
  // Removes every occurrence of the slot from the figure's list, dropping an
  // emptied list; true when something was removed.
  bool unlink(std::uint16_t figure, std::uint16_t slot);
  // Takes out the deliveries and building hits due strictly before `limit`,
  // each group in queue order; the rest stay queued in theirs.
  Landing take_landing(std::uint64_t limit);
  // Replaces the slots and lists by a save's: slot ids 0 and above 798 are
  // dropped, later entries win, lists keep only restored slots and empty ones
  // go. `max_used` becomes at least the highest restored id.
  void restore_slots(std::uint16_t max_used, std::span<const SlotImage> slot_images,
                     std::span<const ListImage> list_images);

  bool operator==(const SpellTable&) const = default;
};
RW_DEBUG_RECORD(SpellTable, slots, max_used, lists, deliveries, building_hits, notes_on, notes, raised, chains,
                detections)

// Per figure: the tick of its last cast, and per spell the tick of the last.
struct RecastStamps {
  std::map<std::uint16_t, std::uint64_t> spells;
  std::uint64_t global = 0;
  bool operator==(const RecastStamps&) const = default;
};
RW_DEBUG_RECORD(RecastStamps, spells, global)

struct ModJob {
  std::uint16_t job = 0;
  std::uint16_t line = 0;
  std::uint16_t mod_id = 0;
  bool replaces_vanilla = false;
  std::uint16_t vanilla_job = 0;
  bool operator==(const ModJob&) const = default;
};
RW_DEBUG_RECORD(ModJob, job, line, mod_id, replaces_vanilla, vanilla_job)

// The scripting layer's callbacks for modded spell jobs.
class ModJobHook {
 public:
  virtual ~ModJobHook() = default;
  virtual void job_start(std::uint16_t figure, const ModJob& job) = 0;
  virtual void job_tick(std::uint16_t figure, const ModJob& job) = 0;
  virtual void job_ending(std::uint16_t figure, const ModJob& job) = 0;
};

struct ModJobs {
  std::map<std::uint16_t, ModJob> jobs;
  std::shared_ptr<ModJobHook> hook;  // not hashed
};

}  // namespace rw_game::spells
