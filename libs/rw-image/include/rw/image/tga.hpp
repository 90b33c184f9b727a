// TGA pictures: uncompressed and run-length-encoded true colour (24 and 32
// bits) and 8-bit greyscale, bottom-up or top-down.
#pragma once

#include <cstdint>
#include <optional>

#include "rw/image/pixel.hpp"

namespace rw_image {

struct TgaHeader {
  std::uint8_t id_length = 0;
  std::uint8_t colour_map_type = 0;
  std::uint8_t image_type = 0;
  std::uint16_t colour_map_first = 0;
  std::uint16_t colour_map_length = 0;
  std::uint8_t colour_map_entry_bits = 0;
  std::uint16_t x_origin = 0;
  std::uint16_t y_origin = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t bits_per_pixel = 0;
  std::uint8_t descriptor = 0;

  // The 18 header bytes.
  Bytes encode() const;
  bool operator==(const TgaHeader&) const = default;
};

inline constexpr std::uint8_t kTgaRightToLeft = 0x10;
inline constexpr std::uint8_t kTgaTopDown = 0x20;

// A parsed TGA file; borrows the caller's bytes.
struct Tga {
  ByteView file;
  TgaHeader header;
  ByteView id;
  std::optional<ByteView> colour_map;
  ByteView pixels;
  std::optional<ByteView> tail;

  static Result<Tga> parse(ByteView bytes);
  Result<DecodedImage> decode() const;
  PixelFormat format() const;
  bool greyscale() const { return header.image_type == 3 || header.image_type == 11; }
  bool run_length() const { return header.image_type == 10 || header.image_type == 11; }
  std::uint32_t bytes_per_texel() const { return greyscale() ? 1u : header.bits_per_pixel / 8u; }
};

// The TGA test of picture detection.
bool looks_like_tga(ByteView bytes);

}  // namespace rw_image
