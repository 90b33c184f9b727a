#include "rw/game/figure.hpp"

#include <bit>
#include <cstring>
#include <type_traits>

#include "rw/game/arith.hpp"
#include "rw/game/figure_record.hpp"

namespace rw_game::figure {

std::uint16_t Attribute::effective() const noexcept {
  const std::int32_t sum = std::int32_t{base} + std::int32_t{bonus};
  if (sum <= 0) return 0;
  const auto scale = arith::wrap_cast<std::uint32_t>(std::int32_t{100} + percent);
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(sum) * scale / 100u);
}

std::int32_t Attribute::current() const noexcept { return std::int32_t{effective()} - spent; }

std::int32_t Attribute::percent_left() const noexcept {
  const std::int32_t max = effective();
  if (max == 0) return 0;
  return current() * 100 / max;
}

namespace {

using Bytes = std::span<const std::uint8_t>;
using MutBytes = std::span<std::uint8_t>;

// Little-endian fields; on a little-endian host a plain copy.
template <class T>
void load(Bytes record, std::size_t at, T& field) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&field, record.data() + at, sizeof(T));
  } else {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<U>(v | (U{record[at + i]} << (8 * i)));
    field = static_cast<T>(v);
  }
}

template <class T>
void store(MutBytes record, std::size_t at, T field) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(record.data() + at, &field, sizeof(T));
  } else {
    const auto v = static_cast<std::make_unsigned_t<T>>(field);
    for (std::size_t i = 0; i < sizeof(T); ++i) record[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

}  // namespace

std::optional<Figure> Figure::from_engine_record(Bytes record) {
  if (record.size() != record::kSize) return std::nullopt;
  // Built in place: moving a figure would move (and reallocate) its queue.
  std::optional<Figure> out(std::in_place);
  Figure& fig = *out;
  record::visit(fig, [record](std::size_t at, auto& field) { load(record, at, field); });
  for (std::size_t i = 0; i < record::kAbilitySlotCount; ++i) {
    std::uint16_t id = 0;
    load(record, record::kAbilitySlots + record::kAbilitySlotSize * i, id);
    if (id == kAbilityRangedStance) fig.ranged_type12 = true;
    if (id == kAbilityShot) fig.ranged_type7 = true;
  }
  fig.facing &= 7;
  fig.last_facing &= 7;
  fig.turn &= 7;
  return out;
}

bool Figure::write_engine_record(MutBytes record) const {
  if (record.size() != record::kSize) return false;
  record::visit(*this, [record](std::size_t at, const auto& field) { store(record, at, field); });
  return true;
}

}  // namespace rw_game::figure
