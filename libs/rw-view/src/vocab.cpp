#include "rw/view/vocab.hpp"

#include <cmath>

#include "rw/core/debug.hpp"

namespace rw_view::vocab {

void debug_fmt(std::string& out, Standing standing) {
  switch (standing) {
    case Standing::Friendly: out += "Friendly"; return;
    case Standing::Neutral: out += "Neutral"; return;
    case Standing::Hostile: out += "Hostile"; return;
  }
}

void debug_fmt(std::string& out, FogState state) {
  switch (state) {
    case FogState::Unexplored: out += "Unexplored"; return;
    case FogState::Explored: out += "Explored"; return;
    case FogState::Visible: out += "Visible"; return;
  }
}

float day_fraction_between(std::uint64_t tick, float fraction) noexcept {
  const std::uint64_t d = (tick + kDayStartOffset) % kTicksPerDay;  // wraps in unsigned
  float f = fraction;
  if (f < 0.0f) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  const double v = (static_cast<double>(d) + static_cast<double>(f)) / static_cast<double>(kTicksPerDay);
  return static_cast<float>(v - std::trunc(v));
}

}  // namespace rw_view::vocab
