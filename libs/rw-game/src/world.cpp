#include "rw/game/world.hpp"

#include <algorithm>
#include <limits>

#include "rw/game/heroes/experience.hpp"

namespace rw_game::world {
namespace {

// The worker-housing building kinds of races 1 to 6 when no catalogue says.
constexpr std::array<std::array<std::uint8_t, 3>, 6> kWorkerHousing = {{
    {2, 1, 3},
    {41, 42, 43},
    {20, 21, 22},
    {73, 74, 76},
    {58, 59, 60},
    {85, 86, 87},
}};

constexpr std::array<std::uint16_t, 10> kArmyLimits = {10, 15, 20, 25, 30, 40, 50, 60, 70, 80};

std::optional<std::array<std::uint8_t, 3>> worker_housing(const World& w, std::uint8_t race) {
  if (w.rts.catalog) {
    auto it = w.rts.catalog->races.find(race);
    if (it != w.rts.catalog->races.end()) return it->second.worker_housing;
  }
  if (race >= 1 && race <= 6) return kWorkerHousing[race - 1];
  return std::nullopt;
}

bool owns_building_of(const World& w, std::uint16_t player, std::uint8_t kind) {
  return std::any_of(w.rts.buildings.begin(), w.rts.buildings.end(), [&](const auto& entry) {
    return entry.second.owner == player && entry.second.kind == kind;
  });
}

}  // namespace

World::World(map::MapGrid grid_in, const job::JobTable& jobs_in)
    : grid(std::move(grid_in)), quads(quad::QuadTree::build(grid)), jobs(jobs_in) {}

const figure::Figure* figure(const World& w, std::uint16_t id) {
  auto it = w.figures.find(id);
  return it == w.figures.end() ? nullptr : &it->second;
}

figure::Figure* figure_mut(World& w, std::uint16_t id) {
  auto it = w.figures.find(id);
  return it == w.figures.end() ? nullptr : &it->second;
}

void insert(World& w, std::uint16_t id, figure::Figure f) { w.figures.insert_or_assign(id, std::move(f)); }

void clear_figures(World& w) {
  w.figures.clear();
  w.routes.clear();
}

std::optional<std::uint8_t> player_race(const World& w, std::uint16_t player) {
  if (auto avatar = experience::avatar_of(w, 1)) {
    const figure::Figure* f = figure(w, *avatar);
    if (f != nullptr && f->owner == player && f->race != 0) return f->race;
  }
  for (const auto& [id, f] : w.figures) {
    if (f.owner == player && f.owner != figure::kOwnerNone && f.race != 0) return f.race;
  }
  return std::nullopt;
}

std::uint16_t unit_limit(const World& w, std::uint16_t player, std::uint8_t kind) {
  const auto race = player_race(w, player);
  if (!race || kind > 1) return 0;
  if (kind == 0) {
    const std::uint8_t side = (*race == 0 || *race >= 4) ? 1 : 0;
    auto it = w.rts.army_levels.find({player, side});
    const std::uint8_t level = it == w.rts.army_levels.end() ? 0 : it->second;
    return level < kArmyLimits.size() ? kArmyLimits[level] : kArmyLimits[0];
  }
  const auto housing = worker_housing(w, *race);
  if (!housing) return 20;
  if (owns_building_of(w, player, (*housing)[2])) return 50;
  if (owns_building_of(w, player, (*housing)[1])) return 40;
  if (owns_building_of(w, player, (*housing)[0])) return 30;
  return 20;
}

std::uint32_t stock_amount(const World& w, std::uint16_t player, std::uint8_t side, std::uint8_t good) {
  if (side > 1 || good > 19) return 0;
  auto it = w.rts.stocks.players.find(player);
  return it == w.rts.stocks.players.end() ? 0 : it->second.amounts[side][good];
}

std::uint32_t transfer_good(World& w, std::uint16_t player, std::uint8_t side, std::uint8_t good, std::uint32_t amount,
                            bool add) {
  auto& rows = w.rts.stocks.players[player].amounts;  // created all zero when missing
  const bool in_range = side <= 1 && good <= 19;
  if (add) {
    if (in_range) {
      std::uint32_t& v = rows[side][good];
      v = amount > std::numeric_limits<std::uint32_t>::max() - v ? std::numeric_limits<std::uint32_t>::max()
                                                                 : v + amount;
    }
    return amount;
  }
  if (!in_range) return 0;
  std::uint32_t& v = rows[side][good];
  const std::uint32_t moved = std::min(v, amount);
  v -= moved;
  return moved;
}

bool has_skill(const World& w, std::uint16_t figure_id, std::int8_t ability, std::uint8_t sub_kind,
               std::uint8_t minimum) {
  if (ability == -1) return false;
  // Abilities belong to players: the figure has them only as its player's avatar.
  const figure::Figure* f = figure(w, figure_id);
  if (f == nullptr || experience::avatar_of(w, f->owner) != figure_id) return false;
  const auto* entries = experience::abilities(w.xp, f->owner);
  if (entries == nullptr) return false;
  const auto wanted = static_cast<std::uint8_t>(ability);
  return std::any_of(entries->begin(), entries->end(), [&](const experience::AbilityEntry& e) {
    return e[0] == wanted && e[1] == sub_kind && e[2] >= minimum;
  });
}

void apply_tuning(World& w, rules::Rules rules, std::vector<std::string> mods, std::string mod_set) {
  w.rules = rules;
  w.mods = std::move(mods);
  w.mod_set = std::move(mod_set);
}

std::vector<std::uint16_t> plan_queue(const World& w) { return {w.plan_queue.begin(), w.plan_queue.end()}; }

void set_plan_queue(World& w, const std::vector<std::uint16_t>& ids) { w.plan_queue.assign(ids.begin(), ids.end()); }

void set_regen_food(World& w, std::map<std::uint16_t, std::array<std::uint32_t, 2>> food) {
  w.regen_food = std::move(food);
}

void set_weather_roulette(World& w, std::vector<std::uint8_t> roulette) { w.weather.roulette = std::move(roulette); }

void rebuild_quads(World& w) {
  w.uniform = quad::UniformCache{};
  w.quads = quad::QuadTree::build_with(w.grid, w.uniform);
}

}  // namespace rw_game::world
