#include "rw/render/terrain/ground_bc7.hpp"

#include <algorithm>
#include <cstring>

#include "rw/image/bc7_encoder.hpp"
#include "rw/image/bc_encode.hpp"
#include "rw/image/ktx2.hpp"
#include "rw/render/texprep/texprep.hpp"

namespace rw_render::ground_bc7 {

namespace {

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void set_alpha_facts(rw_image::BlockImage& image, std::span<const std::uint8_t> rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    const std::uint8_t a = rgba[i];
    image.has_transparent |= a == 0;
    image.has_opaque |= a == 255;
    image.has_partial |= a != 0 && a != 255;
  }
}

}  // namespace

Block16 bc1_in_16(const Block8& bc1, bool explicit_alpha) {
  Block8 colour = bc1;
  std::array<std::uint8_t, 16> alphas;
  alphas.fill(255);
  const std::uint16_t c0 = le16(&bc1[0]);
  const std::uint16_t c1 = le16(&bc1[2]);
  if (c0 <= c1) {
    // Three colours and a transparent index: swap the endpoints so the block
    // reads as four colours, and remap the indices onto the swapped ends.
    static constexpr std::uint32_t kRemap[4] = {1, 0, 2, 0};
    const std::uint32_t old = le32(&bc1[4]);
    std::uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t idx = (old >> (2 * i)) & 3u;
      if (idx == 3) alphas[static_cast<std::size_t>(i)] = 0;
      if (c0 != c1) indices |= kRemap[idx] << (2 * i);
    }
    colour[0] = bc1[2];
    colour[1] = bc1[3];
    colour[2] = bc1[0];
    colour[3] = bc1[1];
    put32(&colour[4], indices);
  }
  Block16 out{};
  if (explicit_alpha) {
    for (std::size_t k = 0; k < 8; ++k) {
      const std::uint8_t lo = alphas[2 * k] ? 0x0F : 0x00;
      const std::uint8_t hi = alphas[2 * k + 1] ? 0xF0 : 0x00;
      out[k] = static_cast<std::uint8_t>(lo | hi);
    }
  } else {
    const Block8 a = alpha8(alphas);
    std::copy(a.begin(), a.end(), out.begin());
  }
  std::copy(colour.begin(), colour.end(), out.begin() + 8);
  return out;
}

Block16 bc2_in_bc3(const Block16& bc2) {
  std::array<std::uint8_t, 16> alphas{};
  for (std::size_t k = 0; k < 8; ++k) {
    alphas[2 * k] = static_cast<std::uint8_t>((bc2[k] & 0x0F) * 17);
    alphas[2 * k + 1] = static_cast<std::uint8_t>((bc2[k] >> 4) * 17);
  }
  Block16 out{};
  const Block8 a = alpha8(alphas);
  std::copy(a.begin(), a.end(), out.begin());
  std::copy(bc2.begin() + 8, bc2.end(), out.begin() + 8);
  return out;
}

Block8 alpha8(const std::array<std::uint8_t, 16>& alphas) {
  const std::uint8_t max = *std::max_element(alphas.begin(), alphas.end());
  const std::uint8_t min = *std::min_element(alphas.begin(), alphas.end());
  Block8 out{max, min, 0, 0, 0, 0, 0, 0};
  if (max == min) return out;
  const std::uint32_t range = std::uint32_t{max} - min;
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t q = (7 * (std::uint32_t{max} - alphas[i]) + range / 2) / range;
    const std::uint64_t index = q == 0 ? 0 : q == 7 ? 1 : q + 1;
    bits |= index << (3 * i);
  }
  for (std::size_t b = 0; b < 6; ++b) out[2 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  return out;
}

std::optional<rw_image::BlockImage> encode(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                           std::uint32_t height) {
  if (width < 4 || height < 4 || std::uint64_t{width} * height * 4 != rgba.size()) return std::nullopt;
  const bool alpha = rw_image::AlphaClass::of_rgba(rgba).value != rw_image::AlphaClass::Opaque;
  const auto compress = rw_image::bc7_encoder::compressor();
  rw_image::BlockImage image;
  image.format = rw_image::PixelFormat::bc7();
  image.width = width;
  image.height = height;
  image.levels.push_back({rw_image::bc_encode::encode_bc7(rgba, width, height, alpha, compress), width, height});
  for (const texprep::MipLevel& level : texprep::mip_chain_plain(rgba, width, height)) {
    if (level.width < 4 || level.height < 4) break;
    image.levels.push_back(
        {rw_image::bc_encode::encode_bc7(level.rgba, level.width, level.height, alpha, compress), level.width,
         level.height});
  }
  set_alpha_facts(image, rgba);
  return image;
}

std::optional<rw_image::BlockImage> flat(std::uint32_t colour, std::uint32_t side) {
  const std::array<std::uint8_t, 4> texel{static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                          static_cast<std::uint8_t>(colour >> 16),
                                          static_cast<std::uint8_t>(colour >> 24)};
  rw_image::Bytes picture;
  for (int i = 0; i < 16; ++i) picture.insert(picture.end(), texel.begin(), texel.end());
  const rw_image::Bytes block = rw_image::bc_encode::encode_bc7(picture, 4, 4, texel[3] < 255,
                                                               rw_image::bc7_encoder::compressor(1));
  rw_image::BlockImage check;
  check.format = rw_image::PixelFormat::bc7();
  check.width = 4;
  check.height = 4;
  check.levels.push_back({block, 4, 4});
  const auto decoded = check.decode_mip0();
  if (!decoded || decoded->rgba != picture) return std::nullopt;

  rw_image::BlockImage image;
  image.format = rw_image::PixelFormat::bc7();
  image.width = side;
  image.height = side;
  for (std::uint32_t s = side; s >= 4; s /= 2) {
    const std::size_t copies = std::size_t{s / 4} * (s / 4);
    rw_image::Bytes bytes;
    bytes.reserve(copies * block.size());
    for (std::size_t i = 0; i < copies; ++i) bytes.insert(bytes.end(), block.begin(), block.end());
    image.levels.push_back({std::move(bytes), s, s});
  }
  set_alpha_facts(image, texel);
  return image;
}

}  // namespace rw_render::ground_bc7
