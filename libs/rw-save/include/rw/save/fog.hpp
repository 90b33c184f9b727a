// The explored-area raster of a map dump (chunk 0x0FA2): a header of fixed
// fields and five counted lists, then four planes of 1024 x 1024 bytes, one
// byte a cell in row order. The header's fields mean nothing to the codec and
// are written back exactly as read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "rw/save/text.hpp"

namespace rw_save {

inline constexpr std::uint16_t kFogChunk = 0x0FA2;
inline constexpr std::size_t kFogPlaneBytes = 1'048'576;
inline constexpr std::size_t kFogPlanes = 4;
inline constexpr std::size_t kFogBodyBytes = kFogPlaneBytes * kFogPlanes;
// The fixed fields before the first list.
inline constexpr std::size_t kFogHeaderFixed = 30;
inline constexpr std::size_t kFogHeaderMax = 1'048'576;

struct GdUnexploredHeader {
  std::uint8_t byte_00 = 0;
  std::uint32_t word_01 = 0;
  std::uint32_t word_05 = 0;
  std::uint32_t word_09 = 0;
  std::uint32_t word_0d = 0;
  std::uint8_t byte_11 = 0;
  std::uint32_t word_12 = 0;
  std::array<std::uint8_t, 8> bytes_16{};
  std::vector<std::uint16_t> list_a;
  std::vector<std::uint16_t> list_b;
  std::vector<std::uint16_t> list_c;
  std::vector<std::uint16_t> list_d;
  std::vector<std::array<std::uint16_t, 3>> triples;

  // Nothing unless the bytes are a header of 30 to 1,048,576 bytes that ends
  // exactly after its last triple.
  static std::optional<GdUnexploredHeader> parse(ByteView bytes);
  // The header's bytes; a parsed header gives back the bytes it came from.
  Bytes encode() const;

  bool operator==(const GdUnexploredHeader&) const = default;
};

struct GdUnexplored {
  GdUnexploredHeader header;
  Bytes header_bytes;                      // as read
  std::array<Bytes, kFogPlanes> planes;  // kFogPlaneBytes each

  // The payload split into header and planes; fails (parse) when it is
  // shorter than the planes or its header does not close.
  static Result<GdUnexplored> decode(ByteView payload);
};

}  // namespace rw_save
