// Figure motion and clip-name lookups, each beside a plain reference measured
// in the same run:
// - one frame of FigureMotion::update for 8,191 walking figures (half walking
//   straight, half turning at every cell), against a loop that only lerps
//   each figure between its previous and current cell;
// - walk_cycles::walk_cycle and ClipKind::candidates_for over animation-set
//   names of the tables and as many misses, against a lookup of the same
//   names in a std::unordered_map<std::string, …>.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rw/render/figures/figure_anim.hpp"
#include "rw/render/figures/figure_motion.hpp"
#include "rw/render/figures/walk_cycles.hpp"

namespace {

using rw_render::figure_anim::ClipKind;
using rw_render::figure_motion::FigureMotion;
using rw_render::figure_motion::MotionInput;
using rw_render::figure_motion::Point;

constexpr std::size_t kFigures = 8191;
constexpr std::uint16_t kStepTicks = 4;
constexpr int kFramesPerTick = 3;

// Where figure i stands after n steps, and the direction of step n: straight
// walkers go east, the others alternate east and north, turning at each cell.
struct Route {
  std::uint16_t x0, y0;
  bool turns;
  std::array<std::uint16_t, 2> cell(std::uint64_t n) const {
    if (!turns) return {static_cast<std::uint16_t>(x0 + n % 4096), y0};
    const auto east = static_cast<std::uint16_t>((n + 1) / 2 % 4096);
    const auto north = static_cast<std::uint16_t>(n / 2 % 4096);
    return {static_cast<std::uint16_t>(x0 + east), static_cast<std::uint16_t>(y0 + 4096 - north)};
  }
  std::uint8_t direction(std::uint64_t n) const { return turns && n % 2 == 0 ? 2 : 0; }
};

struct Crowd {
  std::vector<Route> routes;
  std::vector<std::uint64_t> phase;  // ticks each figure's steps are offset by
  std::uint64_t frame = 0;

  Crowd() {
    for (std::size_t i = 0; i < kFigures; ++i) {
      routes.push_back({static_cast<std::uint16_t>(i % 128 * 8), static_cast<std::uint16_t>(i / 128 * 8), i % 2 == 1});
      phase.push_back(i % kStepTicks);
    }
  }
  // The step figure i is making at this frame, how far into it (ticks) and
  // the tick fraction.
  struct Moment {
    std::uint64_t step, tick;
    std::uint16_t elapsed;
    float fraction;
  };
  Moment moment(std::size_t i) const {
    const std::uint64_t tick = frame / kFramesPerTick + phase[i];
    return {tick / kStepTicks + 1, tick, static_cast<std::uint16_t>(tick % kStepTicks),
            static_cast<float>(frame % kFramesPerTick) / kFramesPerTick};
  }
};

void BM_FigureMotionUpdate(benchmark::State& state) {
  Crowd crowd;
  std::vector<FigureMotion> motions;
  for (const Route& r : crowd.routes) motions.push_back(FigureMotion::at(r.x0, r.y0, 0));
  for (auto _ : state) {
    for (std::size_t i = 0; i < kFigures; ++i) {
      const Crowd::Moment m = crowd.moment(i);
      const Route& r = crowd.routes[i];
      const auto cell = r.cell(m.step);
      MotionInput in;
      in.stance = 0;
      in.cell_x = cell[0];
      in.cell_y = cell[1];
      in.ticks_total = kStepTicks;
      in.ticks_remaining = static_cast<std::uint16_t>(kStepTicks - m.elapsed);
      in.came_from = r.direction(m.step);
      in.facing = in.came_from;
      motions[i].update(in, m.tick, m.fraction, 1.0f / 30.0f);
    }
    benchmark::DoNotOptimize(motions.data());
    benchmark::ClobberMemory();
    ++crowd.frame;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFigures));
}

// The reference: each figure drawn on the straight line between its
// previous and current cell.
void BM_LerpBetweenCells(benchmark::State& state) {
  Crowd crowd;
  std::vector<Point> drawn(kFigures);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kFigures; ++i) {
      const Crowd::Moment m = crowd.moment(i);
      const Route& r = crowd.routes[i];
      const auto from = r.cell(m.step - 1);
      const auto to = r.cell(m.step);
      const float t = (m.fraction + m.elapsed) / kStepTicks;
      drawn[i] = {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t};
    }
    benchmark::DoNotOptimize(drawn.data());
    benchmark::ClobberMemory();
    ++crowd.frame;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFigures));
}

// Animation sets that the walk-cycle, war-run, retreat, hit, talk, carry and
// work tables hold, then as many misses: each name with its last letter
// changed (same length, the hardest miss) or with more text after a '+'.
std::vector<std::string> lookup_names() {
  static constexpr std::string_view kHits[] = {
      "figure_animal_bear", "figure_animal_buffalo", "figure_animal_cattle_normal", "figure_animal_deer_old",
      "figure_animal_deer_young", "figure_animal_moose_normal", "figure_animal_rabbit",
      "figure_animal_wildboar_normal", "figure_animal_wolf", "figure_darkelf", "figure_darkelf_siege",
      "figure_darkelf_swarm_bat", "figure_darkelf_worker", "figure_dwarf", "figure_dwarf_battlepriest",
      "figure_dwarf_demolisher", "figure_dwarf_elder", "figure_dwarf_siege", "figure_dwarf_swarm_ram", "figure_elf",
      "figure_elf_bow", "figure_elf_siege", "figure_elf_swarm_pixie", "figure_hero_female", "figure_hero_male",
      "figure_human", "figure_human_siege_mage", "figure_human_swarm_dog", "figure_npc_basilisk",
      "figure_npc_beastman", "figure_npc_blade_minion", "figure_npc_blade_principal", "figure_npc_blade_weaver",
      "figure_npc_demon_lesser", "figure_npc_dervish", "figure_npc_elemental", "figure_npc_gargoyle",
      "figure_npc_gargoyle_normal", "figure_npc_gargoyle_sitting", "figure_npc_ghoul", "figure_npc_giant",
      "figure_npc_giantape", "figure_npc_giantbeetle", "figure_npc_giantspider", "figure_npc_gladiator",
      "figure_npc_goblin", "figure_npc_golem", "figure_npc_headtoucher", "figure_npc_manticore",
      "figure_npc_mantis", "figure_npc_medusa", "figure_npc_minotaur", "figure_npc_mumie", "figure_npc_muscleman",
      "figure_npc_ogre", "figure_npc_reptileman", "figure_npc_sabretooth", "figure_npc_saurian_undead",
      "figure_npc_scorpionblade", "figure_npc_screamer", "figure_npc_skeleton", "figure_npc_sleepingdwarf",
      "figure_npc_sleepingelf", "figure_npc_sleepinggiant", "figure_npc_smalldragon", "figure_npc_spectre_normal",
      "figure_npc_succubus_normal", "figure_npc_toad", "figure_npc_vadav", "figure_npc_werewolf",
      "figure_npc_zhuul", "figure_npc_zombie", "figure_orc", "figure_orc_drummer", "figure_orc_hornblower",
      "figure_orc_siege", "figure_orc_swarm_wildboar", "figure_titan_darkelf", "figure_titan_dwarf",
      "figure_titan_elf", "figure_titan_human", "figure_titan_orc", "figure_titan_troll", "figure_troll",
      "figure_troll_siege", "figure_troll_swarm_vulture", "wing_test",
  };
  std::vector<std::string> names(std::begin(kHits), std::end(kHits));
  for (std::size_t i = 0; i < std::size(kHits); ++i) {
    std::string miss(kHits[i]);
    if (i % 2 == 0) {
      miss.back() = '#';
    } else {
      miss += "+rider";
    }
    names.push_back(std::move(miss));
  }
  return names;
}

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

void BM_WalkCycle(benchmark::State& state) {
  const std::vector<std::string> names = lookup_names();
  const ClipKind kinds[] = {ClipKind::Walk, ClipKind::Run, ClipKind::CarryFront, ClipKind::Retreat};
  for (auto _ : state) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < names.size(); ++i)
      sum += rw_render::walk_cycles::walk_cycle(names[i], kinds[i % std::size(kinds)]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

void BM_CandidatesFor(benchmark::State& state) {
  const std::vector<std::string> names = lookup_names();
  const ClipKind kinds[] = {ClipKind::War, ClipKind::Hit, ClipKind::Retreat, ClipKind::Talk, ClipKind::CarryFront,
                            ClipKind::work(26)};
  for (auto _ : state) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
      total += ClipKind::candidates_for(kinds[i % std::size(kinds)], names[i]).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

// The reference: one lookup of each name in a hash map of the hit names.
void BM_UnorderedMapLookup(benchmark::State& state) {
  const std::vector<std::string> names = lookup_names();
  NameMap<float> map;
  for (std::size_t i = 0; i < names.size() / 2; ++i) map.emplace(names[i], static_cast<float>(i));
  for (auto _ : state) {
    float sum = 0.0f;
    for (const std::string& n : names) {
      const auto it = map.find(std::string_view(n));
      sum += it == map.end() ? 1.3f : it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

}  // namespace

BENCHMARK(BM_LerpBetweenCells);
BENCHMARK(BM_FigureMotionUpdate);
BENCHMARK(BM_UnorderedMapLookup);
BENCHMARK(BM_WalkCycle);
BENCHMARK(BM_CandidatesFor);
