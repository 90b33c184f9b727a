// The timing probe of the tick: each timed stage of `world::step` reports its
// start and end to the calling thread's hook, when one is installed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace rw_game::probe {

enum class Stage : std::uint8_t {
  Creatures = 0,
  AiPlayers = 1,  // reserved for the computer players; the tick never reports it
  Formations = 2,
  Sight = 3,
  Figures = 4,
  Battle = 5,  // inside a figure's step
  Path = 6,    // inside a figure's route planning
  Spells = 7,
  Regen = 8,
  Projectiles = 9,
  Rest = 10,
};

// The name the timing report prints: "creatures", "ai_players", ...
std::string_view name(Stage stage) noexcept;

// Called with (stage, true) before a stage and (stage, false) after it.
using Hook = std::function<void(Stage, bool)>;

// Installs (or with none removes) the calling thread's hook.
void set_hook(std::optional<Hook> hook);

// Reports one stage: reads the calling thread's hook once when it starts and
// reports its end to that same hook, even if the hook changes meanwhile.
class Scope {
 public:
  explicit Scope(Stage stage);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  Stage stage_;
  std::optional<Hook> hook_;
};

// Runs `body` as the stage.
template <typename F>
void timed(Stage stage, F&& body) {
  Scope scope(stage);
  body();
}

}  // namespace rw_game::probe
