// The pure spell rules that the spell code, the interface, the clan AI and
// the loot drops share: self-cast lines, spell targets, cast range,
// resistance, mind control strength, dispel bands, combat art items, and the
// spiral of cell offsets that every search for a nearby free cell walks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "rw/game/rng.hpp"

namespace rw_game::figure {
struct Figure;
}

namespace rw_game::spells {

struct SpellRow;

// Whether the line is cast on the caster without asking for a target.
bool is_self_cast(std::uint16_t line) noexcept;

// Whether a figure of the class byte, running the job, may be a spell target.
bool valid_spell_target(std::uint16_t job, std::uint8_t figure_class) noexcept;

// Whether (x2, y2) lies within the row's cast range of (x1, y1):
// MinRange² ≤ dx² + dy² ≤ MaxRange².
bool cell_in_cast_range(const SpellRow& row, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
                        std::uint16_t y2) noexcept;

// The chance in percent (0 to 100) that the target resists a spell of the
// school. `caster` may be null (level 0); `mode` is the game mode; when
// `scaled`, the resistance is first scaled by `percent` (the target's shelter).
std::uint8_t resist_chance(const figure::Figure* caster, const figure::Figure& target, std::uint8_t school,
                           std::uint8_t mode, bool scaled, std::uint32_t percent) noexcept;

// One cell offset of the spiral: added to a cell's x and y.
struct Offset {
  std::int16_t dx = 0;
  std::int16_t dy = 0;
  bool operator==(const Offset&) const = default;
};

inline constexpr std::size_t kSpiralSize = 10001;

// The shared spiral of 10,001 offsets, nearest first, starting at (0, 0).
// Built once on first use, by whichever thread asks first.
std::span<const Offset> spiral();
// The first `count` offsets of the spiral, or the whole table when it has
// fewer: a walk over it never reads past the table's end.
std::span<const Offset> spiral_prefix(std::uint64_t count);

namespace mind {
// The strength of a mind control, 600 to 1100.
std::uint16_t control_strength(std::uint32_t a, std::uint32_t b) noexcept;
}  // namespace mind

namespace magic {
// The dispel roll by level bands: true at or below the first band without a
// draw, false above the third without a draw, else one draw compared with the
// band's threshold.
bool dispel_bands(rng::GameRng& rng, const std::array<std::uint32_t, 3>& bands, std::uint32_t level) noexcept;
}  // namespace magic

namespace abilities {
// The item that stands for a combat art of the kind (1 to 3) and index.
std::optional<std::uint16_t> combat_art_item(std::uint8_t kind, std::uint8_t index) noexcept;
}  // namespace abilities

}  // namespace rw_game::spells
