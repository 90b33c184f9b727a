// Building files: a building kind described in one small JSON object (its
// numbers, collision polygons and resource costs), read strictly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rw/mod/text_result.hpp"

namespace rw_mod {

struct FootprintPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const FootprintPoint&) const = default;
};

struct CollisionPoly {
  std::vector<FootprintPoint> points;  // at most 255
  bool shadow = false;
  bool operator==(const CollisionPoly&) const = default;
};

struct ResourceCost {
  std::string type;  // trimmed, lower case, 1 to 31 bytes
  std::uint16_t amount = 0;
  bool operator==(const ResourceCost&) const = default;
};

inline constexpr std::size_t kFootprintMaxCollisions = 5;
inline constexpr std::size_t kFootprintMaxPoints = 255;
inline constexpr std::size_t kFootprintMaxResources = 5;
inline constexpr std::size_t kResourceTypeMaxBytes = 31;

struct BuildingFootprint {
  std::uint16_t id = 0;
  std::uint32_t name_id = 0;         // 0..=65535
  std::uint32_t description_id = 0;  // 0..=65535
  std::uint8_t race = 0;
  std::uint32_t flags = 0;   // 0..=255
  std::uint32_t health = 0;  // 0..=65535
  std::uint8_t slot_count = 0;
  bool can_enter = false;
  std::uint16_t building_required = 0;
  std::int32_t center_x = 0;  // -32768..=32767
  std::int32_t center_y = 0;  // -32768..=32767
  std::vector<CollisionPoly> collisions;
  std::vector<ResourceCost> resources;

  // The whole file (UTF-8 JSON); the first problem as one line.
  static TextResult<BuildingFootprint> parse(std::span<const std::uint8_t> bytes);

  bool operator==(const BuildingFootprint&) const = default;
};

}  // namespace rw_mod
