// Block-compressed textures sampled on the device decode as the picture
// library decodes the same blocks on the CPU.
#include <random>

#include "gpu_fixture.hpp"
#include "rw/image/bcn.hpp"
#include "rw/image/dds.hpp"

using namespace gpu_test;

namespace {

constexpr std::uint32_t kSide = 16;  // 16 blocks
constexpr std::uint32_t kBlocks = (kSide / 4) * (kSide / 4);

struct Format {
  TextureFormat format;
  std::uint32_t block_bytes;
  int tolerance;   // the device may round interpolated palette entries differently
  int channels;    // channels the format carries
};

// CPU texels of the whole picture, RGBA8, row-major.
std::vector<std::uint8_t> cpu_decode(TextureFormat f, const std::vector<std::uint8_t>& blocks) {
  std::vector<std::uint8_t> out(kSide * kSide * 4);
  auto put = [&](std::uint32_t b, std::uint32_t i, const std::array<std::uint8_t, 4>& t) {
    const std::uint32_t x = (b % (kSide / 4)) * 4 + i % 4, y = (b / (kSide / 4)) * 4 + i / 4;
    std::copy(t.begin(), t.end(), out.begin() + (y * kSide + x) * 4);
  };
  if (f == TextureFormat::Bc4RUnorm || f == TextureFormat::Bc5RgUnorm || f == TextureFormat::Bc7RgbaUnorm) {
    std::vector<std::uint32_t> argb(kSide * kSide);
    auto fail = f == TextureFormat::Bc4RUnorm   ? rw_image::bcn::decode_bc4(blocks, kSide, kSide, argb)
                : f == TextureFormat::Bc5RgUnorm ? rw_image::bcn::decode_bc5(blocks, kSide, kSide, argb)
                                                 : rw_image::bcn::decode_bc7(blocks, kSide, kSide, argb);
    EXPECT_FALSE(fail.has_value()) << *fail;
    for (std::size_t i = 0; i < argb.size(); ++i) {
      const std::uint32_t v = argb[i];
      out[i * 4 + 0] = static_cast<std::uint8_t>(v >> 16);
      out[i * 4 + 1] = static_cast<std::uint8_t>(v >> 8);
      out[i * 4 + 2] = static_cast<std::uint8_t>(v);
      out[i * 4 + 3] = static_cast<std::uint8_t>(v >> 24);
    }
    return out;
  }
  const auto decoder = f == TextureFormat::Bc1RgbaUnorm   ? rw_image::bc1_block
                       : f == TextureFormat::Bc2RgbaUnorm ? rw_image::bc2_block
                                                          : rw_image::bc3_block;
  const std::uint32_t size = f == TextureFormat::Bc1RgbaUnorm ? 8 : 16;
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    auto block = decoder(rw_image::ByteView(blocks.data() + b * size, size));
    EXPECT_TRUE(block.has_value());
    for (std::uint32_t i = 0; i < 16; ++i) put(b, i, (*block)[i]);
  }
  return out;
}

}  // namespace

using GpuBlocks = GpuTest;

TEST_F(GpuBlocks, DeviceDecodingMatchesTheCpuDecoders) {
  if (!device_.features().texture_compression_bc) GTEST_SKIP() << "no BC formats";
  const Format formats[] = {
      {TextureFormat::Bc1RgbaUnorm, 8, 1, 4}, {TextureFormat::Bc2RgbaUnorm, 16, 1, 4},
      {TextureFormat::Bc3RgbaUnorm, 16, 1, 4}, {TextureFormat::Bc4RUnorm, 8, 2, 1},
      {TextureFormat::Bc5RgUnorm, 16, 2, 2},   {TextureFormat::Bc7RgbaUnorm, 16, 0, 4},
  };
  std::mt19937 random(20261217);
  for (const auto& f : formats) {
    SCOPED_TRACE(format_name(f.format));
    for (int round = 0; round < 4; ++round) {
      std::vector<std::uint8_t> blocks(kBlocks * f.block_bytes);
      for (auto& b : blocks) b = static_cast<std::uint8_t>(random());
      TextureDescriptor td;
      td.size = {kSide, kSide, 1};
      td.format = f.format;
      td.usage = TextureUsage::TextureBinding | TextureUsage::CopyDst;
      Texture texture = device_.create_texture(td);
      device_.queue().write_texture({texture}, blocks, {0, (kSide / 4) * f.block_bytes, 0}, {kSide, kSide, 1});
      const auto gpu = fetch_texels(texture);
      const auto cpu = cpu_decode(f.format, blocks);
      int worst = 0;
      for (std::size_t i = 0; i < gpu.size(); ++i) {
        if (static_cast<int>(i % 4) >= f.channels && i % 4 != 3) continue;  // absent channels read as 0 on the device
        if (i % 4 == 3 && f.channels < 4) continue;
        worst = std::max(worst, std::abs(int{gpu[i]} - int{cpu[i]}));
      }
      EXPECT_LE(worst, f.tolerance) << "round " << round;
    }
  }
}
