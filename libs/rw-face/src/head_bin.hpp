// The buffer of a head file under construction: its bytes, buffer views and
// accessors, each view starting at a multiple of 4.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json.hpp"

namespace rw_face::head_asset {

// A single-precision value widened to double, so that its JSON text is the
// shortest that gives the float back.
inline util::Json json_number(float f) { return static_cast<double>(f); }

// Little-endian words appended to a byte list.
inline void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A vertex and its three delta components.
using Delta = std::pair<std::uint32_t, std::array<float, 3>>;

struct Bin {
  std::vector<std::uint8_t> data;
  std::vector<util::Json> views;
  std::vector<util::Json> accessors;

  // Appends the bytes as a new view; returns its index.
  std::size_t view(std::span<const std::uint8_t> bytes);
  // Single-precision values; with bounds, `min` and `max` over the triples.
  std::size_t floats(std::span<const float> values, std::string_view type, std::size_t count, bool bounds);
  // Integers of an unsigned component type, values past its top stored as the top.
  std::size_t uints(std::span<const std::uint32_t> values, std::uint32_t component_type, std::string_view type,
                    std::size_t count);
  // Normalised integers of the component type (range 1).
  std::size_t normalised(std::span<const float> values, std::uint32_t component_type, std::string_view type,
                         std::size_t count);
  // Float deltas of n vertices, listing the given vertices only.
  std::size_t sparse_vec3(std::size_t n, std::span<const Delta> list);
  // Quantised deltas of n vertices, listing the given vertices only.
  std::size_t sparse_vec3_packed(std::size_t n, std::span<const Delta> list, std::uint32_t component_type, float range);

 private:
  std::size_t start_view();
  std::size_t end_view(std::size_t start);
  std::size_t add_accessor(util::Json accessor);
};

}  // namespace rw_face::head_asset
