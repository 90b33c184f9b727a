#include "rw/game/rules.hpp"

#include <limits>

#include "rw/config/schema.hpp"
#include "rw/config/values.hpp"
#include "rw/core/fnv.hpp"

namespace rw_game::rules {
namespace {

namespace schema = rw_config::keys;
using Lookup = std::function<std::int64_t(const rw_config::keys::Key&)>;

// v when 0 <= v <= max, else the default; then at least `min` and at most
// `clamp_max`.
template <class T>
void read(T& field, const Lookup& lookup, const rw_config::keys::Key& key, T min = 0,
          std::uint64_t clamp_max = std::numeric_limits<T>::max()) {
  const std::int64_t v = lookup(key);
  if (v >= 0 && static_cast<std::uint64_t>(v) <= std::numeric_limits<T>::max()) field = static_cast<T>(v);
  if (field < min) field = min;
  if (field > clamp_max) field = static_cast<T>(clamp_max);
}

void read_flag(bool& field, const Lookup& lookup, const rw_config::keys::Key& key) { field = lookup(key) != 0; }

template <class T>
void put_le(std::vector<std::uint8_t>& out, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
}

}  // namespace

Rules Rules::from_lookup(const Lookup& lookup) {
  namespace c = schema::combat;
  Rules r;
  read(r.candidate_radius, lookup, c::candidate_radius);
  read(r.chase_limit, lookup, c::chase_limit);
  read(r.engaged_aggro, lookup, c::engaged_aggro);
  read(r.provoked_aggro, lookup, c::provoked_aggro);
  read(r.talk_reach, lookup, c::talk_reach);
  read(r.dialog_delay_ticks, lookup, c::dialog_delay_ticks);
  read(r.cast_windup_constant, lookup, c::cast_windup_constant);
  read(r.missile_flight_numerator, lookup, c::missile_flight_numerator);
  read(r.missile_flight_denominator, lookup, c::missile_flight_denominator, 1u);
  read(r.shoot_from, lookup, c::shoot_from);
  read(r.flee_view, lookup, c::flee_view);
  read(r.flee_nudge, lookup, c::flee_nudge);
  read(r.loot_flag_delay_ticks, lookup, schema::loot::loot_flag_delay_ticks);
  read(r.max_drop_items, lookup, schema::loot::max_drop_items);
  read(r.loot_reach, lookup, schema::loot::loot_reach);
  read(r.bind_search_radius, lookup, schema::campaign::bind_search_radius);
  read(r.respawn_heartbeat_ticks, lookup, schema::campaign::respawn_heartbeat_ticks, std::uint64_t{1});
  // The fog keeps its decay timer in 16 bits in saves: a longer period
  // would come back different after a load.
  read(r.decay_period_ticks, lookup, schema::fog::decay_period_ticks, 1u, 0xFFFF);
  read(r.work_needed, lookup, schema::rts::work_needed, std::uint16_t{1});
  read(r.claim_range, lookup, schema::rts::claim_range);
  read(r.power_regen_period, lookup, schema::rts::power_regen_period, std::uint64_t{1});
  read(r.slot_timer, lookup, schema::rts::slot_timer);
  read(r.food_per_pulse, lookup, schema::sim::food_per_pulse);
  // The sight pass counts the stride in 16 bits: 65,536 would be a stride
  // of 0 and divide by zero.
  read(r.sight_stride, lookup, schema::sim::sight_stride, std::uint64_t{1}, 0xFFFF);
  read(r.collision_wait_ticks, lookup, schema::sim::collision_wait_ticks);
  read(r.ai_period, lookup, schema::sim::ai_period, std::uint64_t{1});
  read_flag(r.ai_knowledge, lookup, schema::sim::ai_knowledge);
  read_flag(r.allied_auras, lookup, schema::sim::allied_auras);
  return r;
}

Rules Rules::from_config(const rw_config::values::Config& config) {
  return from_lookup([&](const rw_config::keys::Key& key) { return config.integer(key); });
}

bool Rules::is_default() const { return *this == Rules{}; }

std::vector<std::uint8_t> Rules::image() const {
  std::vector<std::uint8_t> out;
  out.reserve(116);
  for (std::uint32_t v : {candidate_radius, chase_limit, talk_reach, cast_windup_constant, missile_flight_numerator,
                          missile_flight_denominator, flee_view, loot_reach, decay_period_ticks, food_per_pulse})
    put_le(out, v);
  for (std::uint16_t v : {engaged_aggro, provoked_aggro, shoot_from, flee_nudge, bind_search_radius, work_needed,
                          claim_range, slot_timer, collision_wait_ticks})
    put_le(out, v);
  for (std::uint64_t v : {dialog_delay_ticks, loot_flag_delay_ticks, respawn_heartbeat_ticks, power_regen_period,
                          sight_stride, ai_period, max_drop_items})
    put_le(out, v);
  out.push_back(ai_knowledge ? 1 : 0);
  if (allied_auras) out.push_back(1);
  return out;
}

std::uint64_t Rules::hash() const { return rw_core::fnv1a64(image()); }

}  // namespace rw_game::rules
