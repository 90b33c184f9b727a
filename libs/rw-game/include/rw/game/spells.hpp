// Spell state the world holds: the spell catalogue, the spell table, recast
// stamps, modded spell jobs and the visual effects' shared end type.
// Data only; the spell passes live with the spell modules.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "rw/core/debug.hpp"

namespace rw_game::spells {

struct SpellRow {
  std::uint16_t spell = 0;
  std::uint16_t line = 0;  // the `action` of a cast job
  std::uint16_t mana = 0;
  std::uint16_t reach = 0;  // cells
  std::uint32_t cast_time = 0;
  std::uint32_t recast_time = 0;
  std::uint32_t ability_time = 0;
  std::uint16_t min_range = 0;
  std::uint16_t max_range = 0;
  std::array<std::uint32_t, 10> params{};  // the spell's parameter words
  bool operator==(const SpellRow&) const = default;
};
RW_DEBUG_RECORD(SpellRow, spell, line, mana, reach, cast_time, recast_time, ability_time, min_range, max_range,
                params)

// The spell rows by spell id, and per line the flag byte that mana costs read.
struct SpellCatalog {
  std::map<std::uint16_t, SpellRow> rows;
  std::map<std::uint16_t, std::uint8_t> line_flags;
};

// One active spell slot.
struct SpellSlot {
  std::uint16_t line = 0;
  bool operator==(const SpellSlot&) const = default;
};
RW_DEBUG_RECORD(SpellSlot, line)

// The running spells. Fields past `slots` and `lists` arrive with the spell
// table's own issue; they are declared here so the debug text keeps its shape.
struct SpellTable {
  std::map<std::uint16_t, SpellSlot> slots;
  std::uint16_t max_used = 0;
  std::map<std::uint16_t, std::vector<std::uint16_t>> lists;  // per figure: slot ids active on it
  std::vector<std::uint16_t> deliveries;
  std::vector<std::uint16_t> building_hits;
  bool notes_on = false;
  std::vector<std::uint16_t> notes;
  std::vector<std::uint16_t> raised;
  std::vector<std::uint16_t> chains;
  std::vector<std::uint16_t> detections;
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
