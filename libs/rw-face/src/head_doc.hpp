// The reader's working view of one head file: the parsed JSON document and the
// binary buffer, with the accessor reads that turn both into numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "util/json.hpp"

namespace rw_face::head_asset {

using util::Json;

// Elements of one vertex attribute or target accessor, and vertices of all
// primitives together.
inline constexpr std::uint64_t kMaxElements = 0x100000;

// The bytes of one buffer view and its stride, when it names one.
struct View {
  std::span<const std::uint8_t> bytes;
  std::optional<std::uint64_t> stride;
};

struct Doc {
  const Json& root;
  std::span<const std::uint8_t> buffer;

  // The array `key` of `object`, or an empty array when it is absent or no array.
  static const Json& array(const Json& object, std::string_view key);
  static const Json& array(const Json* object, std::string_view key);

  rw_core::Result<View> view(std::uint64_t index) const;
  // width × count values of a float accessor of at most `most` elements.
  rw_core::Result<std::vector<float>> floats(std::uint64_t accessor, std::size_t width, std::uint64_t most) const;
  // The same into `values`, whose storage is reused from one call to the next.
  rw_core::Status floats_into(std::uint64_t accessor, std::size_t width, std::uint64_t most,
                              std::vector<float>& values) const;
  // Three-component deltas into `values`; integer accessors are scaled by the range.
  rw_core::Status scaled_floats(std::uint64_t accessor, float range, std::vector<float>& values) const;
  // width × count values of an integer accessor of at most `most` elements.
  rw_core::Result<std::vector<std::uint32_t>> uints(std::uint64_t accessor, std::size_t width,
                                                    std::uint64_t most) const;
};

// The component count of an accessor's `type`.
rw_core::Result<std::size_t> type_components(const Json& accessor);

// Reads `count` elements of `width` components from a view into `out`
// (width × count values), as floats or as unsigned integers.
rw_core::Status read_elements(std::span<const std::uint8_t> view, std::uint64_t offset,
                              std::optional<std::uint64_t> stride, std::uint64_t component_type, bool normalised,
                              std::size_t width, std::uint64_t count, float* out);
rw_core::Status read_uints(std::span<const std::uint8_t> view, std::uint64_t offset,
                           std::optional<std::uint64_t> stride, std::uint64_t component_type, std::size_t width,
                           std::uint64_t count, std::uint32_t* out);

}  // namespace rw_face::head_asset
