// The read-only interfaces through which the renderer, the interface, the
// minimap and the computer players look at a world (and at one player's fog)
// without touching its insides. All are called on the thread that owns the
// world, between ticks.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rw/view/snap.hpp"
#include "rw/view/vocab.hpp"

namespace rw_view::traits {

// Walk-grid cells. Outside the grid, tile/flags/height give 0 and contains
// gives false.
class TerrainView {
 public:
  virtual ~TerrainView() = default;
  virtual std::uint8_t tile(std::uint16_t x, std::uint16_t y) const = 0;
  virtual std::uint16_t flags(std::uint16_t x, std::uint16_t y) const = 0;
  virtual std::uint16_t height(std::uint16_t x, std::uint16_t y) const = 0;
  virtual bool contains(std::uint16_t x, std::uint16_t y) const = 0;
};

// One cell of an object's footprint around its anchor.
struct FootprintCell {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint8_t value = 0;
  bool operator==(const FootprintCell&) const = default;
};

// Deposits, footprints and buildings.
class PlacedView {
 public:
  virtual ~PlacedView() = default;
  virtual std::optional<snap::DepositSnap> deposit_at(std::uint16_t x, std::uint16_t y) const = 0;
  virtual std::optional<std::vector<FootprintCell>> footprint_of(std::uint32_t kind, std::uint16_t angle) const = 0;
  virtual std::optional<std::uint64_t> demolition_due(std::uint32_t building) const = 0;
  virtual std::pair<float, float> building_mesh_offset(std::uint32_t kind, std::uint16_t angle) const = 0;
  virtual std::optional<std::uint16_t> unlisted_deposit_amount(std::uint32_t kind) const = 0;
  // One snap per building record, ascending id.
  virtual std::vector<snap::BuildingSnap> buildings() const = 0;
  // One snap per resource object, ascending id.
  virtual std::vector<snap::DepositSnap> deposits() const = 0;
};

// Colours and engine ids for models.
class RenderWorld {
 public:
  virtual ~RenderWorld() = default;
  virtual std::uint8_t body_colour(std::uint16_t player) const = 0;
  virtual std::uint8_t engine_race(std::uint8_t race) const = 0;
  virtual std::uint8_t engine_building(std::uint8_t kind) const = 0;
};

// One player's fog of war; held as an interface object, slots in this order.
class FogView {
 public:
  virtual ~FogView() = default;
  virtual vocab::FogState state(std::uint16_t x, std::uint16_t y) const = 0;
  // A copy of the light plane at the moment of the call.
  virtual std::vector<std::uint8_t> light_plane() const = 0;
};

}  // namespace rw_view::traits
