// The layout of the engine's 691-byte figure record (little endian): the one
// table of which figure field lives at which byte offset. The reader, the
// writer and everything else that needs an offset walk this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "rw/game/figure.hpp"

namespace rw_game::figure::record {

inline constexpr std::size_t kSize = kEngineRecordSize;

// The 17 stat entries: base i16 at +0, bonus i16 at +2, percent i8 at +4,
// extra u8 at +5, and for life, mana and stamina spent i16 at +6.
inline constexpr std::array<std::uint16_t, kStatCount> kStatOffsets = {
    40, 46, 52, 58, 64, 72, 78, 86, 94, 100, 106, 112, 118, 124, 130, 136, 142};
constexpr bool keeps_spent(std::size_t stat) noexcept {
  return stat == kLife || stat == kMana || stat == kStamina;
}

inline constexpr std::size_t kEquipment = 148;
inline constexpr std::size_t kHead = 180;
// 15 ability slots of 12 bytes; each starts with a u16 ability id. Read only
// to derive `ranged_type12` / `ranged_type7`; never written.
inline constexpr std::size_t kAbilitySlots = 182;
inline constexpr std::size_t kAbilitySlotCount = 15;
inline constexpr std::size_t kAbilitySlotSize = 12;
inline constexpr std::size_t kMelee = 392;
inline constexpr std::size_t kRanged = 406;
inline constexpr std::size_t kFacing = 422;
inline constexpr std::size_t kLastFacing = 423;
inline constexpr std::size_t kTurn = 424;
inline constexpr std::size_t kStepWait = 426;
inline constexpr std::size_t kHate = 445;
inline constexpr std::size_t kHateEntrySize = 6;
// The three 52-byte job blocks: `job`, `next_job`, `third_job`.
inline constexpr std::array<std::uint16_t, 3> kJobBlocks = {521, 573, 625};
inline constexpr std::size_t kJobBlockSize = 52;

// Calls f(offset, field) for every field of one job block, in offset order.
template <class Job, class F>
constexpr void visit_job(Job& j, std::size_t at, F&& f) {
  f(at + 0, j.job);
  f(at + 2, j.kind);
  f(at + 4, j.job_flags);
  f(at + 6, j.pathing_mode);
  f(at + 7, j.target_kind);
  f(at + 8, j.target);
  f(at + 10, j.target_x);
  f(at + 12, j.target_y);
  f(at + 14, j.ability);
  f(at + 16, j.ability_level);
  f(at + 28, j.arg);
  f(at + 30, j.walk_x);
  f(at + 32, j.walk_y);
}

template <class W, class F>
constexpr void visit_weapon(W& w, std::size_t at, F&& f) {
  f(at + 0, w.damage_min);
  f(at + 2, w.damage_max);
  f(at + 4, w.range_min);
  f(at + 6, w.range_max);
  f(at + 8, w.speed);
  f(at + 10, w.weapon_type);
  f(at + 12, w.material);
}

// Calls f(offset, field) for every record field that a figure carries, in
// offset order. `field` is an integer lvalue (const when Fig is const) whose
// width is the field's width in the record. Bytes not visited (the ability
// slots, 362..391, 431..444, 505, 518..520, the uninterpreted parts of the job
// blocks, 677..688) belong to the engine and are never written.
template <class Fig, class F>
constexpr void visit(Fig& fig, F&& f) {
  f(0, fig.cell.x);
  f(2, fig.cell.y);
  f(4, fig.leash_cell.x);
  f(6, fig.leash_cell.y);
  for (std::size_t i = 0; i < fig.job_timer.size(); ++i) f(8 + 2 * i, fig.job_timer[i]);
  f(16, fig.activity);
  f(17, fig.retreat_state);
  f(18, fig.building);
  f(20, fig.flags);
  f(24, fig.race);
  f(25, fig.level);
  f(26, fig.owner);
  f(28, fig.attack_reach_min);
  f(29, fig.attack_reach_max);
  f(30, fig.master);
  f(32, fig.guard_figure);
  f(34, fig.npc);
  f(38, fig.unit);
  for (std::size_t i = 0; i < kStatCount; ++i) {
    auto& s = fig.stats[i];
    const std::size_t at = kStatOffsets[i];
    f(at + 0, s.base);
    f(at + 2, s.bonus);
    f(at + 4, s.percent);
    f(at + 5, s.extra);
    if (keeps_spent(i)) f(at + 6, s.spent);
  }
  for (std::size_t i = 0; i < kEquipmentSlots; ++i) f(kEquipment + 2 * i, fig.equipment[i]);
  f(kHead, fig.head);
  visit_weapon(fig.melee, kMelee, f);
  visit_weapon(fig.ranged, kRanged, f);
  f(420, fig.engine_byte_a);
  f(421, fig.good);
  f(kFacing, fig.facing);
  f(kLastFacing, fig.last_facing);
  f(kTurn, fig.turn);
  f(425, fig.facing_extra);
  f(kStepWait, fig.step_wait);
  f(430, fig.blocked_steps);
  for (std::size_t i = 0; i < kHateSlots; ++i) {
    const std::size_t at = kHate + kHateEntrySize * i;
    f(at + 0, fig.hate[i].attacker);
    f(at + 2, fig.hate[i].hate);
    f(at + 4, fig.hate[i].harm);
  }
  f(506, fig.engine_byte_b);
  f(507, fig.formation);
  f(509, fig.ai_group);
  f(510, fig.ai_flags);
  f(511, fig.engine_long_a);
  f(515, fig.scaling);
  f(517, fig.pace_adjust);
  visit_job(fig.job, kJobBlocks[0], f);
  visit_job(fig.next_job, kJobBlocks[1], f);
  visit_job(fig.third_job, kJobBlocks[2], f);
  f(689, fig.engine_byte_c);
  f(690, fig.set_bonus);
}

}  // namespace rw_game::figure::record
