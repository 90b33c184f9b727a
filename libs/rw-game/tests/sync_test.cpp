#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <set>
#include <string>

#include "rw/core/debug.hpp"
#include "rw/core/fnv.hpp"
#include "rw/game/direction.hpp"
#include "rw/game/sync.hpp"

using rw_game::world::World;
using rw_game::world::sync::SyncHasher;
namespace wsync = rw_game::world::sync;

namespace {

constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
std::uint64_t step(std::uint64_t state, std::uint64_t v) { return (std::rotl(state, 23) ^ v) * K; }

World small_world() { return World(rw_game::map::MapGrid::flat(8), rw_game::job::JobTable{}); }

}  // namespace

TEST(SyncHasher, ElementaryFeeds) {
  SyncHasher fresh;
  EXPECT_EQ(fresh.finish(), 0xCBF29CE484222325ull);

  SyncHasher empty;
  empty.bytes(std::string_view{});
  EXPECT_EQ(empty.finish(), step(0xCBF29CE484222325ull, 0xA5A5000000000000ull));

  // Text carries no length and ends with its length in the top byte.
  SyncHasher text;
  text.write_str("ab");
  text.flush();
  SyncHasher bytes;
  bytes.bytes(std::string_view("ab"));
  EXPECT_NE(text.state, bytes.state);
  EXPECT_EQ(text.state, step(0xCBF29CE484222325ull, (2ull << 56) ^ 0x6261));
  EXPECT_EQ(bytes.state, step(step(0xCBF29CE484222325ull, 0xA5A5000000000002ull), (2ull << 56) ^ 0x6261));

  // Eight text bytes leave nothing pending; the flush changes nothing.
  SyncHasher eight;
  eight.write_str("abcdefgh");
  EXPECT_EQ(eight.pending_len, 0);
  const std::uint64_t before = eight.state;
  eight.flush();
  EXPECT_EQ(eight.state, before);

  // Pieces of any size mix as one text.
  SyncHasher whole, pieces;
  whole.write_str("Cell { x: 3, y: 7 } and more");
  for (std::string_view p : {"Ce", "ll { x: 3, y", ": 7 } and", " more"}) pieces.write_str(p);
  EXPECT_EQ(whole.finish(), pieces.finish());

  // word and length differ by the length tag.
  SyncHasher w, l;
  w.word(3);
  l.length(3);
  EXPECT_NE(w.state, l.state);
}

TEST(SyncHasher, DebugTextOfWorldValues) {
  using rw_core::debug::to_debug;
  EXPECT_EQ(to_debug(rw_game::rng::GameRng{}), "GameRng { a: 43821, b: 44821, c: 45821 }");
  EXPECT_EQ(to_debug(rw_view::vocab::Cell{3, 7}), "Cell { x: 3, y: 7 }");
  EXPECT_EQ(to_debug(rw_game::direction::PathCode{5}), "PathCode(5)");
  EXPECT_EQ(to_debug(std::optional<rw_view::vocab::Cell>{}), "None");
  EXPECT_EQ(to_debug(5.0), "5.0");
  EXPECT_EQ(to_debug(1e16), "1e16");
  EXPECT_EQ(to_debug(rw_game::world::AutoAttack{}), "AutoAttack { avatar: 0, hero: 2 }");
  EXPECT_EQ(to_debug(rw_game::campaign::MapChange{4, 2}), "MapChange { portal_id: 4, player: 2 }");
  rw_game::effects::VisualEffect fx;
  fx.source = rw_game::effects::effect_end::Figure{9};
  fx.stopped = 40;
  EXPECT_EQ(to_debug(fx),
            "VisualEffect { kind: 0, line: 0, spell: 0, slot: 0, source: Figure(9), target: Nothing, start: 0, "
            "length: 0, stopped: Some(40) }");

  // The hasher takes the text as streamed pieces: the same state as the text written whole.
  SyncHasher streamed, whole;
  streamed.text(rw_game::world::WeatherScheduler{});
  whole.write_str(to_debug(rw_game::world::WeatherScheduler{}));
  whole.flush();
  EXPECT_EQ(streamed.finish(), whole.finish());
}

TEST(SyncReport, FreshWorldFoldsSixteenSections) {
  const World w = small_world();
  const auto report = wsync::sync_report(w);
  EXPECT_EQ(report.tick, 0u);
  std::uint64_t h = 0x7242111192E5F94Eull;
  for (std::size_t i = 0; i < 16; ++i) h = (i == 0 ? h : std::rotl(h, 23)) ^ report.sections[i], h *= K;
  EXPECT_EQ(wsync::sync_hash(w), wsync::fmix64(h));
  // Sections are told apart by their names even when their content is alike.
  std::set<std::uint64_t> distinct(report.sections.begin(), report.sections.end());
  EXPECT_EQ(distinct.size(), 17u);
}

TEST(SyncReport, InsertionOrderOutputsAndPlanQueue) {
  World a = small_world();
  World b = small_world();
  a.player_clans[3] = 1;
  a.player_clans[1] = 2;
  b.player_clans[1] = 2;
  b.player_clans[3] = 1;
  a.objects.used = {5, 1};
  b.objects.used = {1, 5};
  EXPECT_EQ(wsync::sync_report(a), wsync::sync_report(b));

  // Outputs alone change the report's outputs but not the folded hash.
  World c = small_world();
  const auto before = wsync::sync_report(c);
  c.respawn_heartbeats.push_back(2);
  c.handlers.game_events.push_back(rw_game::handlers::game_event::Died{4, 5});
  const auto after = wsync::sync_report(c);
  EXPECT_NE(before.sections[16], after.sections[16]);
  EXPECT_EQ(wsync::fold(before), wsync::fold(after));

  // The plan queue counts only while staggering is on.
  World d = small_world();
  const auto plain = wsync::sync_report(d).sections[2];
  d.plan_queue = {7, 3, 9};
  EXPECT_EQ(wsync::sync_report(d).sections[2], plain);
  d.order_stagger = true;
  const auto staggered = wsync::sync_report(d).sections[2];
  EXPECT_NE(staggered, plain);
  d.plan_queue = {3, 7, 9};
  EXPECT_NE(wsync::sync_report(d).sections[2], staggered);

  // The shots count only while they are hashed.
  World e = small_world();
  const auto spells = wsync::sync_report(e).sections[7];
  e.shots.push_back({});
  EXPECT_EQ(wsync::sync_report(e).sections[7], spells);
  e.shots_hashed = true;
  EXPECT_NE(wsync::sync_report(e).sections[7], spells);
}

TEST(StateHash, FiguresOutOfPlayAreSkipped) {
  World w = small_world();
  w.tick = 12;
  std::uint8_t tick_le[8] = {12, 0, 0, 0, 0, 0, 0, 0};
  const std::uint64_t tick_alone = rw_core::fnv1a64(tick_le);
  EXPECT_EQ(wsync::state_hash(w), tick_alone);
  rw_game::figure::Figure gone;
  gone.owner = rw_game::figure::kOwnerNone;
  gone.cell = {3, 4};
  w.figures[1] = gone;
  w.figures[7] = gone;
  EXPECT_EQ(wsync::state_hash(w), tick_alone);
  rw_game::figure::Figure placed;
  placed.owner = 2;
  w.figures[9] = placed;
  EXPECT_NE(wsync::state_hash(w), tick_alone);
}
