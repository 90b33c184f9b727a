// Test kit of the simulation (test-only): worlds built from text art and
// hand-placed figures, twin worlds run side by side, a draw counter for the
// random source, and the golden per-tick hash sequence of a fixed scenario.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/game/sync.hpp"
#include "rw/game/world.hpp"

namespace rw_game::testkit {

// A square world from text art, one line per row: '.' open ground, '#'
// blocked, '~' water. Every line must be as long as there are lines.
class WorldBuilder {
 public:
  explicit WorldBuilder(std::vector<std::string_view> rows) : rows_(std::move(rows)) {}

  // Places a figure of the owner and race at (x, y) under the id.
  WorldBuilder& figure(std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint16_t owner, std::uint8_t race = 1);
  // Places a figure as given.
  WorldBuilder& figure(std::uint16_t id, figure::Figure f);

  world::World build() const;

 private:
  std::vector<std::string_view> rows_;
  std::vector<std::pair<std::uint16_t, figure::Figure>> figures_;
};

// Records the calls of the stand-ins of modules not built yet (their name and
// arguments in debug text), and installs the answers they give instead of
// their neutral one, while it lives.
struct CallLog {
  std::vector<std::string> calls;
  std::map<std::string, std::uint64_t, std::less<>> answers;
  CallLog();
  ~CallLog();
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;
  bool has(std::string_view call) const;
};

// One step of a scenario: advances the world by one tick.
using Step = std::function<void(world::World&)>;

// Where two worlds first differ.
struct Divergence {
  std::uint64_t tick = 0;
  std::string section;  // a report section's name
};

// Steps both worlds `ticks` times, taking their tick outputs and comparing
// them and the sync reports after each tick (and the reports before the
// first); the first tick and section ("outputs" for the tick outputs) that
// differ.
std::optional<Divergence> run_twins(world::World& a, world::World& b, const Step& step, std::uint64_t ticks);

// How many draws take the generator from `before` to `after` (the bound of a
// draw does not change the second and third words), or none within `limit`.
std::optional<std::size_t> count_draws(const rng::GameRng& before, const rng::GameRng& after, std::size_t limit = 100000);

// The fixed scenario of the golden sequence: its world and its step.
world::World golden_world();
void golden_step(world::World& w);
// The per-tick sync hashes of the scenario, one line per tick:
// "<tick> <sync hash in 16 hex digits> <state hash in 16 hex digits>".
std::string golden_sequence(std::uint64_t ticks);

}  // namespace rw_game::testkit
