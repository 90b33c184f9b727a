// Ground layers written into GPU array slices on the device and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "rw/gpu/gpu.hpp"
#include "rw/image/bc7_encoder.hpp"
#include "rw/image/bc_encode.hpp"
#include "rw/image/block.hpp"
#include "rw/render/scene/texture.hpp"
#include "rw/render/terrain/ground_array.hpp"
#include "rw/render/terrain/ground_bc7.hpp"

using namespace rw_render::ground_array;
using rw_render::scene::TextureData;
using rw_render::scene::TexturePixels;
namespace gpu = rw_gpu;

namespace {

class GroundWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    auto instance = gpu::Instance::create();
    ASSERT_TRUE(instance.ok()) << instance.error().display();
    instance_ = *instance;
    auto adapter = instance_.request_adapter();
    if (!adapter) {
      const char* required = std::getenv("EMBERLANE_GPU_REQUIRED");
      if (required != nullptr && std::string(required) == "1") FAIL() << "no GPU adapter found";
      GTEST_SKIP() << "no GPU adapter";
    }
    if (!adapter->features().texture_compression_bc) GTEST_SKIP() << "no BC textures";
    gpu::DeviceDescriptor d;
    d.label = "ground-write";
    d.required_features.texture_compression_bc = true;
    auto device = adapter->request_device(d);
    ASSERT_TRUE(device.ok()) << device.error().display();
    device_ = *device;
    queue_ = device_.queue();
  }

  gpu::Texture array(gpu::TextureFormat format, std::uint32_t side, std::uint32_t levels, std::uint32_t slices) {
    gpu::TextureDescriptor d;
    d.label = "ground";
    d.size = {side, side, slices};
    d.mip_level_count = levels;
    d.format = format;
    d.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding;
    return device_.create_texture(d);
  }

  // One level of one slice, tightly packed (block rows for block formats).
  std::vector<std::uint8_t> read(const gpu::Texture& t, std::uint32_t level, std::uint32_t slice,
                                 std::uint32_t block) {
    const std::uint32_t s = std::max(1u, t.descriptor().size.width >> level);
    const std::uint32_t row = block ? ((s + 3) / 4) * block : s * 4;
    const std::uint32_t rows = block ? (s + 3) / 4 : s;
    const std::uint32_t padded = (row + 255) / 256 * 256;
    gpu::Buffer buf = device_.create_buffer(
        {"read back", std::uint64_t{padded} * rows, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst, false});
    auto enc = device_.create_command_encoder();
    enc.copy_texture_to_buffer({t, level, {0, 0, slice}, gpu::TextureAspect::All}, {buf, 0, padded, rows},
                               {s, s, 1});
    queue_.submit(enc.finish());
    bool mapped = false;
    buf.map_async(gpu::MapMode::Read, 0, buf.size(), [&](gpu::MapStatus st) { mapped = st == gpu::MapStatus::Success; });
    device_.poll(true);
    EXPECT_TRUE(mapped);
    std::vector<std::uint8_t> out;
    auto bytes = buf.mapped_range(0, buf.size());
    for (std::uint32_t y = 0; y < rows && !bytes.empty(); ++y)
      out.insert(out.end(), bytes.begin() + std::ptrdiff_t{y} * padded,
                 bytes.begin() + std::ptrdiff_t{y} * padded + row);
    buf.unmap();
    return out;
  }

  gpu::Instance instance_;
  gpu::Device device_;
  gpu::Queue queue_;
};

TextureData block_layer(std::string name, rw_image::PixelFormat format, std::vector<rw_image::BlockSurface> levels) {
  rw_image::BlockImage image;
  image.format = format;
  image.width = image.height = levels.empty() ? 4 : levels[0].width;
  image.levels = std::move(levels);
  TextureData t;
  t.name = std::move(name);
  t.width = t.height = image.width;
  t.pixels = TexturePixels::blocks(std::make_shared<const rw_image::BlockImage>(std::move(image)));
  return t;
}

TextureData rgba_layer(std::string name, std::uint32_t side, std::vector<std::uint8_t> bytes) {
  TextureData t;
  t.name = std::move(name);
  t.width = t.height = side;
  t.pixels = TexturePixels::rgba(std::move(bytes));
  return t;
}

std::vector<std::uint8_t> repeat(const std::vector<std::uint8_t>& block, std::size_t n) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < n; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}

// A DXT1 block with c0 < c1 and a transparent texel, written by hand.
const std::vector<std::uint8_t> kThreeColour{0x1F, 0x00, 0x00, 0xF8, 0x0C, 0x00, 0x00, 0x00};
const std::vector<std::uint8_t> kFourColour{0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};

}  // namespace

TEST_F(GroundWrite, DxtLayersGoUpAsTheyAreOrConvertedBlockByBlock) {
  const std::vector<rw_image::BlockSurface> dxt1{{repeat(kThreeColour, 4), 8, 8}, {kFourColour, 4, 4}};
  const TextureData layer = block_layer("dxt1", rw_image::PixelFormat::bc1(), dxt1);

  auto plain = array(gpu::TextureFormat::Bc1RgbaUnormSrgb, 8, 2, 2);
  ASSERT_TRUE(write_layer(queue_, plain, 1, layer));
  EXPECT_EQ(read(plain, 0, 1, 8), dxt1[0].bytes);
  EXPECT_EQ(read(plain, 1, 1, 8), dxt1[1].bytes);

  for (auto [format, explicit_alpha] : {std::pair{gpu::TextureFormat::Bc2RgbaUnormSrgb, true},
                                        std::pair{gpu::TextureFormat::Bc3RgbaUnormSrgb, false}}) {
    auto wide = array(format, 8, 2, 1);
    ASSERT_TRUE(write_layer(queue_, wide, 0, layer));
    const auto convert = [&](const std::vector<std::uint8_t>& b) {
      rw_render::ground_bc7::Block8 in;
      std::copy(b.begin(), b.end(), in.begin());
      const auto out = rw_render::ground_bc7::bc1_in_16(in, explicit_alpha);
      return std::vector<std::uint8_t>(out.begin(), out.end());
    };
    EXPECT_EQ(read(wide, 0, 0, 16), repeat(convert(kThreeColour), 4));
    EXPECT_EQ(read(wide, 1, 0, 16), convert(kFourColour));
  }

  // DXT3 into DXT5.
  std::vector<std::uint8_t> dxt3(16, 0x88);
  std::copy(kFourColour.begin(), kFourColour.end(), dxt3.begin() + 8);
  auto five = array(gpu::TextureFormat::Bc3RgbaUnormSrgb, 4, 1, 1);
  ASSERT_TRUE(write_layer(queue_, five, 0, block_layer("dxt3", rw_image::PixelFormat::bc2(), {{dxt3, 4, 4}})));
  rw_render::ground_bc7::Block16 in;
  std::copy(dxt3.begin(), dxt3.end(), in.begin());
  const auto want = rw_render::ground_bc7::bc2_in_bc3(in);
  EXPECT_EQ(read(five, 0, 0, 16), std::vector<std::uint8_t>(want.begin(), want.end()));
}

TEST_F(GroundWrite, NeutralNormalsAndBc7LayersFillTheirSlices) {
  auto normals = array(gpu::TextureFormat::Bc5RgUnorm, 16, 3, 1);
  ASSERT_TRUE(write_layer(queue_, normals, 0, neutral_normal("n")));
  const std::vector<std::uint8_t> neutral{128, 128, 0, 0, 0, 0, 0, 0, 128, 128, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(read(normals, 0, 0, 16), repeat(neutral, 16)) << "mean colour fill above the 4 x 4 level";
  EXPECT_EQ(read(normals, 2, 0, 16), neutral);

  std::vector<std::uint8_t> rgba;
  for (std::uint32_t i = 0; i < 8 * 8; ++i) rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 4), 80, 160, 255});
  const auto encoded = rw_render::ground_bc7::encode(rgba, 8, 8);
  ASSERT_TRUE(encoded);
  auto bc7 = array(gpu::TextureFormat::Bc7RgbaUnormSrgb, 8, 2, 1);
  ASSERT_TRUE(write_layer(queue_, bc7, 0, rgba_layer("rgba", 8, rgba)));
  EXPECT_EQ(read(bc7, 0, 0, 16), encoded->levels[0].bytes);
  EXPECT_EQ(read(bc7, 1, 0, 16), encoded->levels[1].bytes);

}

TEST_F(GroundWrite, FlatRgbaLayerFillsEveryBc7LevelWithItsExactBlock) {
  // A BC7 plan (a varied RGBA layer beside a DXT1 one) places the flat red
  // layer at level 0 and the write repeats the red block on every level.
  std::vector<std::uint8_t> varied;
  for (std::uint32_t i = 0; i < 8 * 8; ++i) varied.insert(varied.end(), {static_cast<std::uint8_t>(i * 4), 80, 160, 255});
  const std::vector<std::uint8_t> red_texels = repeat({255, 0, 0, 255}, 16);
  const std::vector<TextureData> layers{
      block_layer("dxt1", rw_image::PixelFormat::bc1(), {{repeat(kFourColour, 4), 8, 8}, {kFourColour, 4, 4}}),
      rgba_layer("varied", 8, varied), rgba_layer("red", 4, red_texels)};
  const auto stage = Stage::plan(layers, true, 8192);
  ASSERT_TRUE(stage) << stage.error().display();
  ASSERT_EQ(stage->form, Form::Bc7);
  ASSERT_EQ(stage->size, 8u);
  ASSERT_EQ(stage->levels, 2u);
  EXPECT_EQ(stage->placements[2], (Placement{2, 0}));
  EXPECT_EQ(table(*stage, *stage, {})[2], (TableEntry{2, 2, 0, 0}));

  auto bc7 = array(gpu::TextureFormat::Bc7RgbaUnormSrgb, stage->size, stage->levels, stage->slices);
  ASSERT_TRUE(write_layer(queue_, bc7, stage->placements[2].slice, layers[2]));
  const rw_image::Bytes red_block = rw_image::bc_encode::encode_bc7(red_texels, 4, 4, false,
                                                                    rw_image::bc7_encoder::compressor(1));
  rw_image::BlockImage check;
  check.format = rw_image::PixelFormat::bc7();
  check.width = check.height = 4;
  check.levels.push_back({red_block, 4, 4});
  ASSERT_EQ(check.decode_mip0()->rgba, red_texels) << "the red block decodes as pure red";
  EXPECT_EQ(read(bc7, 0, 2, 16), repeat(red_block, 4));
  EXPECT_EQ(read(bc7, 1, 2, 16), red_block);
}

TEST_F(GroundWrite, SmallerLayersStartLowerAndTakeTheirMeanColourAbove) {
  // Layers of 1024, 512 and 256 in one 1024 array: each starts at the level
  // of its own side and the levels above it hold its mean colour.
  const auto checker = [](std::uint32_t side) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t{side} * side * 4);
    for (std::uint32_t y = 0; y < side; ++y)
      for (std::uint32_t x = 0; x < side; ++x)
        bytes.insert(bytes.end(), (x + y) % 2 ? std::initializer_list<std::uint8_t>{30, 40, 50, 255}
                                              : std::initializer_list<std::uint8_t>{10, 20, 30, 255});
    return bytes;
  };
  const std::vector<TextureData> layers{rgba_layer("big", 1024, checker(1024)), rgba_layer("mid", 512, checker(512)),
                                        rgba_layer("small", 256, checker(256))};
  const auto stage = Stage::plan(layers, false, 8192);
  ASSERT_TRUE(stage) << stage.error().display();
  ASSERT_EQ(stage->form, std::nullopt);
  ASSERT_EQ(stage->size, 1024u);
  ASSERT_EQ(stage->levels, 11u);
  const std::vector<Placement> want{{0, 0}, {1, 1}, {2, 2}};
  ASSERT_EQ(stage->placements, want);

  auto rgba = array(gpu::TextureFormat::Rgba8UnormSrgb, stage->size, stage->levels, stage->slices);
  for (std::size_t i = 0; i < layers.size(); ++i)
    ASSERT_TRUE(write_layer(queue_, rgba, stage->placements[i].slice, layers[i]));
  const std::vector<std::uint8_t> mean{20, 30, 40, 255};
  EXPECT_EQ(read(rgba, 0, 2, 0), repeat(mean, 1024 * 1024));
  EXPECT_EQ(read(rgba, 1, 2, 0), repeat(mean, 512 * 512));
  EXPECT_EQ(read(rgba, 2, 2, 0), checker(256)) << "the small layer's own top level";
  EXPECT_EQ(read(rgba, 1, 1, 0), checker(512));
  EXPECT_EQ(read(rgba, 0, 1, 0), repeat(mean, 1024 * 1024));
  EXPECT_EQ(read(rgba, 0, 0, 0), checker(1024));
}

TEST_F(GroundWrite, RgbaArraysTakeOwnLevelsBelowTheMeanColour) {
  auto plain = array(gpu::TextureFormat::Rgba8UnormSrgb, 4, 3, 1);
  const std::vector<std::uint8_t> rgba{10, 20, 30, 255, 20, 20, 30, 255, 10, 20, 30, 255, 21, 20, 31, 255};
  ASSERT_TRUE(write_layer(queue_, plain, 0, rgba_layer("small", 2, rgba)));
  EXPECT_EQ(read(plain, 1, 0, 0), rgba);
  EXPECT_EQ(read(plain, 2, 0, 0), (std::vector<std::uint8_t>{15, 20, 30, 255}));
  EXPECT_EQ(read(plain, 0, 0, 0), repeat({15, 20, 30, 255}, 16)) << "mean colour, rounded half up";
}

TEST_F(GroundWrite, LayersWithoutAFormInTheArrayFail) {
  std::vector<std::uint8_t> varied;
  for (int i = 0; i < 16; ++i) varied.insert(varied.end(), {static_cast<std::uint8_t>(i), 0, 0, 255});
  auto dxt1 = array(gpu::TextureFormat::Bc1RgbaUnormSrgb, 4, 1, 1);
  auto r = write_layer(queue_, dxt1, 0, rgba_layer("grass", 4, varied));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), rw_core::ErrorKind::Schema);
  EXPECT_EQ(r.error().context(), (std::vector<std::string>{"ground layer 'grass' has no DXT1 form"}));

  auto bc7 = array(gpu::TextureFormat::Bc7RgbaUnormSrgb, 4, 1, 1);
  auto small = write_layer(queue_, bc7, 0, rgba_layer("tiny", 2, std::vector<std::uint8_t>(varied.begin(), varied.begin() + 16)));
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error().context(), (std::vector<std::string>{"ground layer 'tiny' (2x2) has no BC7 form"}));
}

TEST_F(GroundWrite, BlockLayerWithoutLevelsHasNoLevel) {
  // No level means no texels to upload and no colour to fill with; the write
  // refuses it before touching the array.
  const TextureData bare = block_layer("bare", rw_image::PixelFormat::bc1(), {});
  for (auto format : {gpu::TextureFormat::Bc1RgbaUnormSrgb, gpu::TextureFormat::Bc7RgbaUnormSrgb,
                      gpu::TextureFormat::Rgba8UnormSrgb}) {
    auto target = array(format, 4, 1, 1);
    auto r = write_layer(queue_, target, 0, bare);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), rw_core::ErrorKind::Schema);
    EXPECT_EQ(r.error().context(), (std::vector<std::string>{"ground layer 'bare' has no level"}));
  }
}
