// KTX2 textures of BC7, BC5 or BC4 blocks, each level one zstd frame, with the
// converter's keys: the alpha class (ELAlpha) and two verdicts (ELVerdicts).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/image/block.hpp"
#include "rw/image/pixel.hpp"

namespace rw_image {

// The three block formats a converted texture may hold.
struct Ktx2Format {
  enum Value : std::uint8_t { Bc7Srgb = 0, Bc5 = 1, Bc4 = 2 };
  Value value = Bc7Srgb;

  constexpr Ktx2Format() = default;
  constexpr Ktx2Format(Value v) : value(v) {}

  PixelFormat pixel_format() const;
  std::uint32_t vk_format() const;
  std::uint32_t block_size() const;
  // ceil(w/4) * ceil(h/4) * block size; nothing on overflow.
  std::optional<std::uint64_t> level_bytes(std::uint32_t width, std::uint32_t height) const;
  bool operator==(const Ktx2Format&) const = default;
};

// What the alpha of a texture's texels is, as the ELAlpha key stores it.
struct AlphaClass {
  enum Value : std::uint8_t { Opaque = 0, Cutout = 1, Translucent = 2, Sheet = 3 };
  Value value = Opaque;

  constexpr AlphaClass() = default;
  constexpr AlphaClass(Value v) : value(v) {}

  // "opaque", "cutout", "translucent", "sheet"
  std::string_view text() const;
  // The class of RGBA8 texels (every fourth byte is alpha).
  static AlphaClass of_rgba(ByteView rgba);
  // The class whose texels give these alpha flags.
  static AlphaClass of_flags(bool transparent, bool opaque, bool partial);
  bool operator==(const AlphaClass&) const = default;
};

struct KeyVerdicts {
  bool opaque = false;
  bool sheet = false;
  bool cutout = false;
  bool ground_decal_sheet = false;
  bool black_sheet = false;
  bool operator==(const KeyVerdicts&) const = default;
};

struct Ktx2Shape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Ktx2Format format;
  AlphaClass alpha;
};

inline constexpr std::uint32_t kKtx2MaxDimension = 16384;
inline constexpr std::uint32_t kKtx2MaxLevels = 16;

struct Ktx2Image {
  std::vector<Bytes> levels;  // uncompressed blocks, level 0 first
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // (black sheet, ground-decal sheet), each 0 or 1.
  std::optional<std::pair<std::uint8_t, std::uint8_t>> verdicts;
  Ktx2Format format;
  AlphaClass alpha;

  static bool is_ktx2(ByteView bytes);
  static Result<Ktx2Image> parse(ByteView bytes);
  static Result<Ktx2Image> parse_mip0(ByteView bytes);
  static Result<Ktx2Shape> shape_with_alpha(ByteView bytes);
  BlockImage into_block_image() &&;
  Result<Bytes> write(int zstd_level) const;
};

AlphaClass alpha_of(ByteView file);
std::optional<KeyVerdicts> verdicts_of(ByteView file);

}  // namespace rw_image
