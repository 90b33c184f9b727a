#include "rw/game/probe.hpp"

#include <array>
#include <utility>

namespace rw_game::probe {
namespace {

thread_local std::optional<Hook> tls_hook;

constexpr std::array<std::string_view, 11> kNames = {
    "creatures", "ai_players", "formations", "sight", "figures", "battle",
    "path",      "spells",     "regen",      "projectiles", "rest",
};

}  // namespace

std::string_view name(Stage stage) noexcept {
  const auto i = static_cast<std::size_t>(stage);
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

void set_hook(std::optional<Hook> hook) {
  if (hook && !*hook) hook.reset();
  tls_hook = std::move(hook);
}

Scope::Scope(Stage stage) : stage_(stage), hook_(tls_hook) {
  if (hook_) (*hook_)(stage_, true);
}

Scope::~Scope() {
  if (hook_) (*hook_)(stage_, false);
}

}  // namespace rw_game::probe
