// Copies of buildings and deposits that the world hands to its readers.
#pragma once

#include <cstdint>

#include "rw/view/vocab.hpp"

namespace rw_view::snap {

struct BuildingSnap {
  std::uint32_t id = 0;
  std::uint32_t kind = 0;
  vocab::Cell cell;
  std::uint16_t angle = 0;
  std::uint16_t owner = 0;
  std::uint16_t health = 0;
  std::uint16_t builders = 0;  // figures building it
  std::uint16_t life_current_max = 0;
  std::uint8_t flags = 0;
  std::uint8_t race = 0;
  std::uint8_t workers = 0;
  bool being_built = false;  // builders >= 1
  bool operator==(const BuildingSnap&) const = default;
};

struct DepositSnap {
  std::uint16_t id = 0;
  std::uint16_t kind = 0;
  vocab::Cell cell;
  std::uint16_t angle = 0;
  std::uint16_t amount = 0;
  std::uint8_t size = 0;
  bool exhausted = false;  // amount == 0
  bool operator==(const DepositSnap&) const = default;
};

}  // namespace rw_view::snap
