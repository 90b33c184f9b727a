#include "rw/game/spells/rules.hpp"

#include <algorithm>
#include <vector>

#include "rw/game/figure.hpp"
#include "rw/game/spells.hpp"

namespace rw_game::spells {

bool is_self_cast(std::uint16_t line) noexcept {
  if ((line >= 148 && line <= 158) || (line >= 220 && line <= 222)) return true;
  static constexpr std::uint16_t kLines[] = {88,  89,  91,  94,  95,  97,  98,  102, 103, 104,
                                             107, 110, 111, 113, 114, 115, 127, 129, 131, 192};
  return std::find(std::begin(kLines), std::end(kLines), line) != std::end(kLines);
}

bool valid_spell_target(std::uint16_t job, std::uint8_t figure_class) noexcept {
  switch (figure_class) {
    case 6:
    case 7:
    case 22:
    case 23:
    case 24:
    case 30:
      return false;
    case 15:
      return job != 68 && job != 69 && job != 134 && job != 135;
    default:
      return true;
  }
}

bool cell_in_cast_range(const SpellRow& row, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
                        std::uint16_t y2) noexcept {
  // Squares summed in 64 bits: a far cell must not wrap back into range.
  const std::uint64_t dx = x1 > x2 ? x1 - x2 : x2 - x1;
  const std::uint64_t dy = y1 > y2 ? y1 - y2 : y2 - y1;
  const std::uint64_t d = dx * dx + dy * dy;
  const std::uint64_t lo = std::uint64_t{row.min_range} * row.min_range;
  const std::uint64_t hi = std::uint64_t{row.max_range} * row.max_range;
  return lo <= d && d <= hi;
}

namespace {

std::uint32_t resistance_of(const figure::Figure& f, std::uint8_t school) noexcept {
  const auto value = [&](figure::Stat s) -> std::uint32_t { return f.stats[s].effective(); };
  switch (school) {
    case 1:
      return value(figure::kFireResistance);
    case 2:
      return value(figure::kIceResistance);
    case 3:
      return value(figure::kBlackResistance);
    case 4:
      return value(figure::kMindResistance);
    case 5:
      return std::min(value(figure::kFireResistance), value(figure::kIceResistance));
    default:
      return 0;
  }
}

}  // namespace

std::uint8_t resist_chance(const figure::Figure* caster, const figure::Figure& target, std::uint8_t school,
                           std::uint8_t mode, bool scaled, std::uint32_t percent) noexcept {
  const std::uint32_t r = resistance_of(target, school);
  std::uint64_t d = r >= 16 ? r : 15;
  if (scaled) d = std::min<std::uint64_t>(std::uint64_t{percent} * d / 100, 65535);

  const bool owned = target.owner != 0;
  std::uint64_t e = 15;
  if (mode == 2) e = owned ? 5 : 15;
  if (mode == 1) e = owned ? 50 : 0;

  const std::uint64_t tc = caster != nullptr ? caster->level : 0;
  const std::uint64_t tt = target.level;
  std::uint64_t h = 0;
  if (tt >= tc) {
    h = (tt - tc) * 5 + e;
  } else {
    h = e > tc - tt ? e - (tc - tt) : 0;
  }

  std::uint64_t chance = 100;
  if (d <= 30) {
    chance = h * d / 30;
  } else if (d <= 70) {
    chance = h * d / 35;
  } else if (d <= 120) {
    chance = h * d / 40;
  } else if (d <= 180) {
    chance = h * d / 45;
  } else if (d <= 250) {
    chance = h * d / 50;
  } else if (d <= 500) {
    chance = 5 * h;
  }
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(chance, 100));
}

namespace {

// The spiral: the origin, then 2,500 times the unused point (a, b) of the
// 85 × 85 candidates (a = 1..85, b = 0..84) with the least a² + b² (ties to
// the least index (a − 1) × 85 + b) in its four quarter turns. Taking the
// candidates in (key, index) order is the same as picking the least each time.
std::array<Offset, kSpiralSize> build_spiral() {
  constexpr int kSide = 85;
  struct Candidate {
    int key;
    int index;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(kSide * kSide);
  for (int a = 1; a <= kSide; ++a) {
    for (int b = 0; b < kSide; ++b) candidates.push_back({a * a + b * b, (a - 1) * kSide + b});
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& l, const Candidate& r) {
    return l.key != r.key ? l.key < r.key : l.index < r.index;
  });
  std::array<Offset, kSpiralSize> out{};
  std::size_t n = 1;  // out[0] is (0, 0)
  for (std::size_t i = 0; n < kSpiralSize; ++i) {
    const auto a = static_cast<std::int16_t>(candidates[i].index / kSide + 1);
    const auto b = static_cast<std::int16_t>(candidates[i].index % kSide);
    out[n++] = {a, b};
    out[n++] = {static_cast<std::int16_t>(-b), a};
    out[n++] = {static_cast<std::int16_t>(-a), static_cast<std::int16_t>(-b)};
    out[n++] = {b, static_cast<std::int16_t>(-a)};
  }
  return out;
}

}  // namespace

std::span<const Offset> spiral() {
  // A function-local static is initialised exactly once, whichever thread
  // comes first; the others wait for it.
  static const std::array<Offset, kSpiralSize> table = build_spiral();
  return table;
}

std::span<const Offset> spiral_prefix(std::uint64_t count) {
  const std::span<const Offset> all = spiral();
  return all.first(static_cast<std::size_t>(std::min<std::uint64_t>(count, all.size())));
}

namespace mind {

std::uint16_t control_strength(std::uint32_t a, std::uint32_t b) noexcept {
  // In 64 bits the divisor never wraps to 0. The strength is (k + 0.1) × 1000
  // cut to 16 bits, written as k × 1000 + 100 so that no floating point
  // enters the simulation.
  const std::uint64_t k = std::uint64_t{a} / (2 * std::uint64_t{b} + 40);
  const auto x = static_cast<std::uint16_t>(k * 1000 + 100);
  return std::clamp<std::uint16_t>(x, 600, 1100);
}

}  // namespace mind

namespace magic {

bool dispel_bands(rng::GameRng& rng, const std::array<std::uint32_t, 3>& bands, std::uint32_t level) noexcept {
  if (level <= bands[0]) return true;
  std::uint16_t threshold = 0;
  if (level <= bands[1]) {
    threshold = 46069;
  } else if (level <= bands[2]) {
    threshold = 59047;
  } else {
    return false;
  }
  return rng.draw_unscaled(100) > threshold;
}

}  // namespace magic

namespace abilities {

std::optional<std::uint16_t> combat_art_item(std::uint8_t kind, std::uint8_t index) noexcept {
  static constexpr std::array<std::uint8_t, 6> kIndices = {1, 2, 4, 6, 14, 17};
  static constexpr std::array<std::array<std::uint16_t, 6>, 3> kItems = {{
      {3211, 3212, 3213, 3214, 7315, 7316},
      {3207, 3208, 3209, 3210, 7315, 7314},
      {3215, 3212, 3216, 3217, 7315, 7316},
  }};
  if (kind < 1 || kind > 3) return std::nullopt;
  const auto* at = std::find(kIndices.begin(), kIndices.end(), index);
  if (at == kIndices.end()) return std::nullopt;
  return kItems[kind - 1][static_cast<std::size_t>(at - kIndices.begin())];
}

}  // namespace abilities

}  // namespace rw_game::spells
