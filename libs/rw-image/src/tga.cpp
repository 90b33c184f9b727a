#include "rw/image/tga.hpp"

#include <algorithm>
#include <cstring>

#include "internal.hpp"
#include "rw/core/text.hpp"
#include "rw/image/dds.hpp"

namespace rw_image {

using rw_core::cat;

namespace {

Error tga_error(ErrorKind kind, std::string line) { return internal::format_error("tga", kind, std::move(line)); }

Error tga_truncated(std::uint64_t need, std::uint64_t have) {
  return tga_error(ErrorKind::Parse, cat("truncated: need ", need, " bytes, have ", have));
}

constexpr char kFooter[] = "TRUEVISION-XFILE.";  // followed by one zero byte

}  // namespace

bool looks_like_tga(ByteView b) {
  if (b.size() < 18) return false;
  if (b[1] > 1) return false;
  const std::uint64_t width = b[12] | b[13] << 8, height = b[14] | b[15] << 8;
  if (width == 0 || height == 0) return false;
  switch (b[2]) {
    case 0: case 1: case 2: case 3: case 9: case 10: case 11: break;
    default: return false;
  }
  const std::uint8_t bits = b[16];
  if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
  if (b.size() - 18 >= std::uint64_t{bits / 8u} * width * height) return true;
  return b.size() >= 26 && std::memcmp(b.data() + b.size() - 18, kFooter, 17) == 0 && b[b.size() - 1] == 0;
}

Bytes TgaHeader::encode() const {
  return {id_length,
          colour_map_type,
          image_type,
          static_cast<std::uint8_t>(colour_map_first),
          static_cast<std::uint8_t>(colour_map_first >> 8),
          static_cast<std::uint8_t>(colour_map_length),
          static_cast<std::uint8_t>(colour_map_length >> 8),
          colour_map_entry_bits,
          static_cast<std::uint8_t>(x_origin),
          static_cast<std::uint8_t>(x_origin >> 8),
          static_cast<std::uint8_t>(y_origin),
          static_cast<std::uint8_t>(y_origin >> 8),
          static_cast<std::uint8_t>(width),
          static_cast<std::uint8_t>(width >> 8),
          static_cast<std::uint8_t>(height),
          static_cast<std::uint8_t>(height >> 8),
          bits_per_pixel,
          descriptor};
}

Result<Tga> Tga::parse(ByteView bytes) {
  if (bytes.size() < 18) return tga_truncated(18, bytes.size());
  Tga tga;
  tga.file = bytes;
  TgaHeader& h = tga.header;
  h.id_length = bytes[0];
  h.colour_map_type = bytes[1];
  h.image_type = bytes[2];
  h.colour_map_first = static_cast<std::uint16_t>(bytes[3] | bytes[4] << 8);
  Reader r(bytes, 5);
  RW_TRY_ASSIGN(h.colour_map_length, r.u16());
  RW_TRY_ASSIGN(h.colour_map_entry_bits, r.u8());
  RW_TRY_ASSIGN(h.x_origin, r.u16());
  RW_TRY_ASSIGN(h.y_origin, r.u16());
  RW_TRY_ASSIGN(h.width, r.u16());
  RW_TRY_ASSIGN(h.height, r.u16());
  RW_TRY_ASSIGN(h.bits_per_pixel, r.u8());
  RW_TRY_ASSIGN(h.descriptor, r.u8());

  if (h.colour_map_type >= 2) return tga_error(ErrorKind::Unsupported, cat("colour map type ", h.colour_map_type));
  if (h.width == 0 || h.height == 0) {
    return tga_error(ErrorKind::Unsupported, cat("zero dimension ", h.width, "x", h.height));
  }
  if ((h.descriptor & kTgaRightToLeft) != 0) return tga_error(ErrorKind::Unsupported, "right-to-left storage");
  const unsigned type = h.image_type, bits = h.bits_per_pixel;
  bool accepted = false;
  switch (type) {
    case 0: return tga_error(ErrorKind::Unsupported, "no image data");
    case 1:
    case 9:
      return tga_error(ErrorKind::Unsupported, cat("colour mapped (image type ", type, ") at ", bits, " bits per pixel"));
    case 2: case 10: accepted = bits == 24 || bits == 32; break;
    case 3: case 11: accepted = bits == 8; break;
    default: break;
  }
  if (!accepted) return tga_error(ErrorKind::Unsupported, cat("image type ", type, " at ", bits, " bits per pixel"));

  std::uint64_t at = 18 + std::uint64_t{h.id_length};
  if (bytes.size() < at) return tga_truncated(at, bytes.size());
  tga.id = bytes.subspan(18, h.id_length);
  if (h.colour_map_type == 1) {
    const std::uint64_t map_bytes = (std::uint64_t{h.colour_map_entry_bits} + 7) / 8 * h.colour_map_length;
    if (bytes.size() < at + map_bytes) return tga_truncated(at + map_bytes, bytes.size());
    tga.colour_map = bytes.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(map_bytes));
    at += map_bytes;
  }
  ByteView rest = bytes.subspan(static_cast<std::size_t>(at));
  if (tga.run_length()) {
    tga.pixels = rest;
  } else {
    const std::uint64_t size = std::uint64_t{tga.bytes_per_texel()} * h.width * h.height;
    if (rest.size() < size) {
      return tga_error(ErrorKind::Parse, cat("image data truncated: ", h.width, "x", h.height, " at ", bits,
                                             " bits needs ", size, " bytes, ", rest.size(), " present"));
    }
    tga.pixels = rest.first(static_cast<std::size_t>(size));
    tga.tail = rest.subspan(static_cast<std::size_t>(size));
  }
  return tga;
}

PixelFormat Tga::format() const {
  return greyscale() ? PixelFormat::tga_greyscale() : PixelFormat::tga_true_colour(header.bits_per_pixel);
}

Result<DecodedImage> Tga::decode() const {
  const std::uint32_t w = header.width, h = header.height;
  const std::uint64_t total = std::uint64_t{w} * h;
  // Same bound as the DDS decoder: a 16-bit header may declare up to 4 G texels.
  if (total > kDdsMaxTexels) return tga_error(ErrorKind::Limit, cat("surface ", w, "x", h, " exceeds the texel bound"));
  const std::uint32_t unit = bytes_per_texel();
  auto texel = [&](const std::uint8_t* p, std::uint8_t* out) {
    if (unit == 1) {
      out[0] = out[1] = out[2] = p[0];
      out[3] = 255;
    } else {
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
      out[3] = unit == 4 ? p[3] : 255;
    }
  };

  // Texels are gathered in stored order; the rows are turned afterwards.
  Bytes stored;
  if (!run_length()) {
    stored.resize(static_cast<std::size_t>(total) * 4);
    for (std::uint64_t k = 0; k < total; ++k) texel(pixels.data() + k * unit, stored.data() + k * 4);
  } else {
    // The output grows with the texels the stream really holds, so a short
    // file cannot make the decoder reserve what its header declares.
    auto more_than = [&] {
      return tga_error(ErrorKind::Parse, cat("image stream holds more than ", total, " texels for ", w, "x", h));
    };
    Reader r(pixels);
    std::uint64_t placed = 0;
    while (placed < total) {
      if (r.at_end()) {
        return tga_error(ErrorKind::Parse, cat("RLE stream ended after ", placed, " of ", total, " texels"));
      }
      const std::uint8_t head = pixels[r.pos()];
      RW_TRY(r.skip(1));
      const unsigned count = (head & 0x7Fu) + 1;
      if ((head & 0x80) != 0) {
        RW_TRY_ASSIGN(ByteView value, r.bytes(unit));
        std::uint8_t rgba[4];
        texel(value.data(), rgba);
        for (unsigned i = 0; i < count; ++i, ++placed) {
          if (placed >= total) return more_than();
          stored.insert(stored.end(), rgba, rgba + 4);
        }
      } else {
        for (unsigned i = 0; i < count; ++i, ++placed) {
          if (placed >= total) return more_than();
          RW_TRY_ASSIGN(ByteView value, r.bytes(unit));
          std::uint8_t rgba[4];
          texel(value.data(), rgba);
          stored.insert(stored.end(), rgba, rgba + 4);
        }
      }
    }
  }
  if ((header.descriptor & kTgaTopDown) == 0) {
    const std::size_t row = std::size_t{w} * 4;
    for (std::size_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
      std::swap_ranges(stored.begin() + static_cast<std::ptrdiff_t>(top * row),
                       stored.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                       stored.begin() + static_cast<std::ptrdiff_t>(bottom * row));
    }
  }
  DecodedImage img;
  img.rgba = std::move(stored);
  img.source.assign(file.begin(), file.end());
  img.format = format();
  img.width = w;
  img.height = h;
  return img;
}

}  // namespace rw_image
