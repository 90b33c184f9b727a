#include "rw/game/sync.hpp"

#include <bit>

#include "rw/core/fnv.hpp"

namespace rw_game::world::sync {
namespace {

constexpr std::uint64_t kFoldStart = 0x7242111192E5F94Eull;

// Each section: a fresh hasher, the section's name, its content, fmix64.
template <class Feed>
std::uint64_t section(std::string_view name, Feed&& feed) {
  SyncHasher h;
  h.bytes(name);
  feed(h);
  return fmix64(h.finish());
}

void feed_core(const World& w, SyncHasher& h) {
  h.word(w.tick);
  h.word(w.rules.hash());
  h.length(w.mods.size());
  for (const auto& m : w.mods) h.bytes(m);
  h.bytes(w.mod_set);
  h.text(w.rng);
  h.word(w.weather_now);
  h.text(w.weather);
  h.text(w.info_text);
  h.text(w.jobs);
  h.word(w.platform);
  h.word(w.avatar_template);
  h.word(w.difficulty);
  h.text(w.auto_attack);
  h.length(w.chase_origins.size());
  for (const auto& [id, cell] : w.chase_origins) {
    h.word(id);
    h.word(cell.x);
    h.word(cell.y);
  }
  h.text(w.avatar_bind_points);
  h.text(w.bind_points);
  h.text(w.respawn_cell);
  h.text(w.pending_respawns);
  h.text(w.map_change);
}

void feed_figures(const World& w, SyncHasher& h) {
  h.length(w.figures.size());
  for (const auto& [id, f] : w.figures) {
    h.word(id);
    hash_figure(h, f);
  }
  h.length(w.routes.size());
  for (const auto& [id, route] : w.routes) {
    h.word(id);
    h.length(route.size());
    for (std::uint32_t step : route) h.word(step);
  }
  h.length(w.regen_food.size());
  for (const auto& [player, food] : w.regen_food) {
    h.word(player);
    h.word(food[0]);
    h.word(food[1]);
  }
  if (w.order_stagger) {
    h.word(1);
    h.length(w.plan_queue.size());
    for (std::uint16_t id : w.plan_queue) h.word(id);
  }
}

void feed_buildings(const World& w, SyncHasher& h) {
  h.text(w.buildings);
  h.length(w.portals.size());
  for (const auto& p : w.portals) h.text(p);
  h.text(w.objects);
}

void feed_players(const World& w, SyncHasher& h) {
  h.text(w.player_clans);
  h.text(w.battle_rules);
  h.text(w.player_stats);
  h.length(w.claimed_monuments.size());
  for (const auto& m : w.claimed_monuments) {
    h.word(m.player);
    h.word(m.cell.x);
    h.word(m.cell.y);
  }
}

void feed_spells(const World& w, SyncHasher& h) {
  handlers::sync_hash(w.handlers, h);
  if (w.shots_hashed) {
    h.word(1);
    h.text(w.shots);
  }
}

void feed_outputs(const World& w, SyncHasher& h) {
  handlers::sync_outputs(w.handlers, h);
  h.text(w.loot.events);
  h.text(w.trade.events);
  h.text(w.xp.events);
  h.text(w.heroes.events);
  h.text(w.rts.events);
  h.text(w.respawn_heartbeats);
  h.text(w.respawned);
}

}  // namespace

SyncReport sync_report(const World& w) {
  SyncReport r;
  r.tick = w.tick;
  auto& s = r.sections;
  s[0] = section("core", [&](SyncHasher& h) { feed_core(w, h); });
  s[1] = section("grid", [&](SyncHasher& h) { map::sync_hash(w.grid, h); });
  s[2] = section("figures", [&](SyncHasher& h) { feed_figures(w, h); });
  s[3] = section("buildings", [&](SyncHasher& h) { feed_buildings(w, h); });
  s[4] = section("rts", [&](SyncHasher& h) { rts::sync_hash(w.rts, h); });
  s[5] = section("players", [&](SyncHasher& h) { feed_players(w, h); });
  s[6] = section("ai", [&](SyncHasher& h) { ai::sync_hash(w.ai, h); });
  s[7] = section("spells", [&](SyncHasher& h) { feed_spells(w, h); });
  s[8] = section("effects", [&](SyncHasher& h) { h.text(w.effects); });
  s[9] = section("loot", [&](SyncHasher& h) { loot::sync_hash(w.loot, h); });
  s[10] = section("trade", [&](SyncHasher& h) { h.text(w.trade.stock); });
  s[11] = section("xp", [&](SyncHasher& h) { experience::sync_hash(w.xp, h); });
  s[12] = section("heroes", [&](SyncHasher& h) { heroes::sync_hash(w.heroes, h); });
  s[13] = section("formations", [&](SyncHasher& h) { h.text(w.formations); });
  s[14] = section("visibility", [&](SyncHasher& h) { visibility::sync_hash(w.visibility, h); });
  s[15] = section("script", [&](SyncHasher& h) { handlers::script_hash(w.handlers, h); });
  s[16] = section("outputs", [&](SyncHasher& h) { feed_outputs(w, h); });
  return r;
}

std::uint64_t fold(const SyncReport& report) {
  std::uint64_t h = kFoldStart;
  for (std::size_t i = 0; i + 1 < kSectionCount; ++i) {
    if (i != 0) h = std::rotl(h, 23);
    h = (h ^ report.sections[i]) * SyncHasher::K;
  }
  return fmix64(h);
}

std::uint64_t sync_hash(const World& w) { return fold(sync_report(w)); }

std::uint64_t state_hash(const World& w) {
  std::uint64_t h = rw_core::kFnv64OffsetBasis;
  const auto put = [&h](std::uint64_t v) {
    std::uint8_t le[8];
    for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(v >> (8 * i));
    h = rw_core::fnv1a64(le, h);
  };
  put(w.tick);
  for (const auto& [id, f] : w.figures) {
    if (f.owner == figure::kOwnerNone) continue;
    put(id);
    put(f.cell.x);
    put(f.cell.y);
    put(f.owner);
    put(f.job.job);
    put(f.flags);
  }
  return h;
}

}  // namespace rw_game::world::sync
