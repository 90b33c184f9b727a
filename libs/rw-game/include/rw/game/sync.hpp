// Sync hashing of the world: the seventeen-section report peers compare, the
// single hash folded from it, and the small state hash of the placed figures.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "rw/game/sync_hasher.hpp"
#include "rw/game/world.hpp"

// Debug text of the figure companions and the job table that the report prints.
namespace rw_game::figure {
RW_DEBUG_RECORD(Route, points, next, patrol)
RW_DEBUG_RECORD(CorpsePose, start, slide, push, rest, roll, yaw, fall, settle)
}  // namespace rw_game::figure
namespace rw_game::job {
RW_DEBUG_RECORD(JobTable, rows)
}  // namespace rw_game::job

namespace rw_game::world::sync {

inline constexpr std::size_t kSectionCount = 17;
inline constexpr std::array<std::string_view, kSectionCount> kSectionNames = {
    "core", "grid", "figures", "buildings", "rts", "players", "ai", "spells", "effects",
    "loot", "trade", "xp", "heroes", "formations", "visibility", "script", "outputs"};

struct SyncReport {
  std::uint64_t tick = 0;
  // core, grid, figures, ..., script, outputs (kSectionNames order)
  std::array<std::uint64_t, kSectionCount> sections{};

  bool operator==(const SyncReport&) const = default;
};

SyncReport sync_report(const World& w);
// The report folded: every section but `outputs`, without the tick.
std::uint64_t fold(const SyncReport& report);
std::uint64_t sync_hash(const World& w);
// FNV-1a 64 over the tick and each placed figure's id, cell, owner, job and flags.
std::uint64_t state_hash(const World& w);
// Feeds one figure.
void hash_figure(SyncHasher& h, const figure::Figure& f);

}  // namespace rw_game::world::sync
