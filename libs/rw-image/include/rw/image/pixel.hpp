// The vocabulary every picture reader shares: the pixel formats it reports,
// the RGBA8 picture every decoder returns, and the byte reader of the headers.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/cursor.hpp"

namespace rw_image {

using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;
using rw_core::Status;
using rw_io::ByteView;
using Bytes = std::vector<std::uint8_t>;

// The little-endian reader of the header readers and its short-read error.
using Reader = rw_io::Reader;
using rw_io::short_read;

struct PixelFormat {
  enum class Kind : std::uint8_t { Bc1, Bc2, Bc3, Bc4, Bc5, Bc7, Masked, TgaTrueColour, TgaGreyscale };

  Kind kind = Kind::Bc1;
  // Bits per texel; meaningful for Masked and TgaTrueColour only.
  std::uint32_t bits = 0;

  static constexpr PixelFormat bc1() { return {Kind::Bc1, 0}; }
  static constexpr PixelFormat bc2() { return {Kind::Bc2, 0}; }
  static constexpr PixelFormat bc3() { return {Kind::Bc3, 0}; }
  static constexpr PixelFormat bc4() { return {Kind::Bc4, 0}; }
  static constexpr PixelFormat bc5() { return {Kind::Bc5, 0}; }
  static constexpr PixelFormat bc7() { return {Kind::Bc7, 0}; }
  static constexpr PixelFormat masked(std::uint32_t b) { return {Kind::Masked, b}; }
  static constexpr PixelFormat tga_true_colour(std::uint32_t b) { return {Kind::TgaTrueColour, b}; }
  static constexpr PixelFormat tga_greyscale() { return {Kind::TgaGreyscale, 0}; }

  // The short text messages use ("DXT1", "RGBA8", "grey8", ...).
  std::string label() const;

  bool operator==(const PixelFormat& o) const {
    bool has_bits = kind == Kind::Masked || kind == Kind::TgaTrueColour;
    return kind == o.kind && (!has_bits || bits == o.bits);
  }
};

// Bc1 { } prints "Bc1"; Masked prints "Masked { bits: 16 }".
void debug_fmt(std::string& out, const PixelFormat& format);
void PrintTo(const PixelFormat& format, std::ostream* os);

// A decoded picture: the first level (and first face) of its source as RGBA8.
struct DecodedImage {
  Bytes rgba;    // width * height * 4 bytes, rows from the top, texels R, G, B, A
  Bytes source;  // the whole container file; empty when decoded from blocks
  PixelFormat format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mip_levels = 1;
  std::uint32_t faces = 1;
};

}  // namespace rw_image
