// The simulation's tuning rules: 28 integer settings read from the layered
// tuning values, each with a built-in default.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "rw/config/keys.hpp"
#include "rw/core/debug.hpp"

namespace rw_config::values {
class Config;
}

namespace rw_game::rules {

struct Rules {
  std::uint32_t candidate_radius = 35;
  std::uint32_t chase_limit = 40;
  std::uint16_t engaged_aggro = 10000;
  std::uint16_t provoked_aggro = 12000;
  std::uint32_t talk_reach = 3;
  std::uint64_t dialog_delay_ticks = 3;
  std::uint32_t cast_windup_constant = 6;
  std::uint32_t missile_flight_numerator = 1400;
  std::uint32_t missile_flight_denominator = 3000;  // at least 1
  std::uint16_t shoot_from = 2;
  std::uint32_t flee_view = 20;
  std::uint16_t flee_nudge = 2;
  std::uint64_t loot_flag_delay_ticks = 2;
  std::uint64_t max_drop_items = 6;
  std::uint32_t loot_reach = 3;
  std::uint16_t bind_search_radius = 10;
  std::uint64_t respawn_heartbeat_ticks = 200;  // at least 1
  std::uint32_t decay_period_ticks = 60;        // 1..65535: the saved fog timer is 16 bits
  std::uint16_t work_needed = 1000;             // at least 1
  std::uint16_t claim_range = 10;
  std::uint64_t power_regen_period = 60;  // at least 1
  std::uint16_t slot_timer = 60;
  std::uint32_t food_per_pulse = 7281;
  std::uint64_t sight_stride = 16;  // 1..65535: the sight pass counts it in 16 bits
  std::uint16_t collision_wait_ticks = 4;
  std::uint64_t ai_period = 10;  // at least 1
  bool ai_knowledge = false;
  bool allied_auras = false;

  // Reads every rule from the resolved tuning values; out-of-range values
  // fall back to the default. Never fails.
  static Rules from_config(const rw_config::values::Config& config);
  // As from_config, with the integer of each key taken from `lookup`.
  static Rules from_lookup(const std::function<std::int64_t(const rw_config::keys::Key&)>& lookup);

  bool is_default() const;
  // FNV-1a 64 over image().
  std::uint64_t hash() const;
  // The packed image: u32 rules, u16 rules, u64 rules, then the flags.
  std::vector<std::uint8_t> image() const;

  bool operator==(const Rules&) const = default;
};
RW_DEBUG_RECORD(Rules, candidate_radius, chase_limit, engaged_aggro, provoked_aggro, talk_reach, dialog_delay_ticks,
                cast_windup_constant, missile_flight_numerator, missile_flight_denominator, shoot_from, flee_view,
                flee_nudge, loot_flag_delay_ticks, max_drop_items, loot_reach, bind_search_radius,
                respawn_heartbeat_ticks, decay_period_ticks, work_needed, claim_range, power_regen_period, slot_timer,
                food_per_pulse, sight_stride, collision_wait_ticks, ai_period, ai_knowledge, allied_auras)

}  // namespace rw_game::rules
