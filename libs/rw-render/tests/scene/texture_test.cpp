#include "rw/render/scene/texture.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "rw/assets/msb.hpp"
#include "rw/image/block.hpp"
#include "rw/image/pixel.hpp"
#include "support.hpp"

using namespace rw_render::scene;
using rw_core::ErrorKind;
using support::alpha_texture;
using support::TempDir;
namespace fs = std::filesystem;

namespace {

// A 4 × 4 BC1 image of one block: colour 0 below colour 1 selects the mode
// whose index 3 is transparent black; index 1 is white.
rw_image::BlockImage bc1_image(bool transparent_texels) {
  rw_image::BlockImage img;
  const std::uint32_t indices = transparent_texels ? 0xFFFF5555u : 0x55555555u;
  rw_image::Bytes block{0x00, 0x00, 0xFF, 0xFF};
  for (int i = 0; i < 4; ++i) block.push_back(static_cast<std::uint8_t>(indices >> (8 * i)));
  img.levels.push_back({block, 4, 4});
  img.format = rw_image::PixelFormat::bc1();
  img.width = 4;
  img.height = 4;
  img.has_transparent = transparent_texels;
  img.has_opaque = true;
  return img;
}

// A small picture file of `w` × 1 texels with these alphas.
void picture(const fs::path& path, const std::vector<std::uint8_t>& alphas = {255}) {
  support::write_file(path, support::tga(static_cast<std::uint16_t>(alphas.size()), 1,
                                         support::texels_with_alphas(alphas, 200)));
}

}  // namespace

TEST(Texture, VerdictsFromTexels) {
  struct Case {
    std::vector<std::uint8_t> alphas;
    TexelVerdicts expected;
  };
  const Case cases[] = {
      {{0, 255, 128}, {false, false, false}},
      {{0, 0, 255}, {false, false, true}},
      {{10, 20, 0}, {false, true, false}},
      {{255, 255}, {true, false, false}},
      {{}, {true, false, false}},
  };
  // Bright texels, so that no case is also a ground-decal sheet.
  for (const Case& c : cases) {
    const auto v = TexelVerdicts::from_texels(alpha_texture(c.alphas, 200));
    EXPECT_EQ(v, c.expected) << c.alphas.size() << " texels";
  }

  // A trailing part of a texel does not count.
  auto ragged = alpha_texture({255});
  ragged.pixels = TexturePixels::rgba({1, 2, 3, 255, 9, 9, 0});
  EXPECT_TRUE(TexelVerdicts::from_texels(ragged).opaque);

  // Supplied opaque and blended flags stay; cut_out is derived again.
  auto supplied = alpha_texture({0, 255});
  supplied.verdicts = TexelVerdicts{true, true, false, false, false};
  EXPECT_EQ(TexelVerdicts::from_texels(supplied), (TexelVerdicts{true, true, true, false, false}));

  // Block pixels take theirs from the alpha summary.
  const auto blocks = TextureData::from_blocks("b", bc1_image(true)).value();
  EXPECT_EQ(TexelVerdicts::from_texels(blocks), (TexelVerdicts{false, false, true, false, false}));
}

TEST(Texture, ConstructionChecksSizesAndLevels) {
  rw_image::DecodedImage empty;
  const auto none = TextureData::from_decoded("e", empty);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->bytes(), 0u);
  EXPECT_FALSE(none->verdicts);

  rw_image::DecodedImage short_image;
  short_image.width = 2;
  short_image.height = 2;
  short_image.rgba.assign(15, 0);
  const auto bad = TextureData::from_decoded("s", short_image);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), rw_core::Error(ErrorKind::Schema, "decoded image 2x2 has 15 bytes, expected 16"));

  // A product past 64 bits never matches and is named exactly.
  rw_image::DecodedImage huge;
  huge.width = 0xFFFFFFFFu;
  huge.height = 0xFFFFFFFFu;
  EXPECT_EQ(TextureData::from_decoded("h", huge).error().context().at(0),
            "decoded image 4294967295x4294967295 has 0 bytes, expected 73786976260478468100");

  rw_image::BlockImage no_levels = bc1_image(false);
  no_levels.levels.clear();
  EXPECT_EQ(TextureData::from_blocks("n", no_levels).error(),
            rw_core::Error(ErrorKind::Schema, "the block image has no mip level"));
  rw_image::BlockImage sized = bc1_image(false);
  sized.levels[0].width = 8;  // the first level gives the size
  const auto from_blocks = TextureData::from_blocks("b", sized).value();
  EXPECT_EQ(from_blocks.width, 8u);
  EXPECT_FALSE(from_blocks.verdicts);
  EXPECT_EQ(from_blocks.bytes(), 8u);

  EXPECT_FALSE(TextureData::streamed_with_alpha("z", 0, 4, rw_image::PixelFormat::bc7(), {}));
  const auto streamed =
      TextureData::streamed_with_alpha("s", 4, 2, rw_image::PixelFormat::bc7(), {false, false, true}).value();
  EXPECT_EQ(streamed.verdicts, (TexelVerdicts{false, true, false, false, false}));
  EXPECT_EQ(streamed.bytes(), 0u);
  EXPECT_EQ((*streamed.pixels.block_image())->format, rw_image::PixelFormat::bc7());
  EXPECT_EQ(streamed.height, 2u);
}

TEST(Texture, TexelsShareRgbaAndDecodeBlocks) {
  const auto rgba = alpha_texture({1, 2});
  EXPECT_EQ(rgba.texels().value().get(), rgba.pixels.rgba_bytes()->get());

  const auto blocks = TextureData::from_blocks("b", bc1_image(true)).value();
  const auto texels = blocks.texels().value();
  ASSERT_EQ(texels->size(), 64u);
  EXPECT_EQ((*texels)[3], 255);   // texel 0: white
  EXPECT_EQ((*texels)[63], 0);    // texel 15: transparent

  rw_image::BlockImage cut = bc1_image(true);
  cut.levels[0].bytes.resize(4);
  const auto broken = TextureData::from_blocks("broken", cut).value().texels();
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().kind(), ErrorKind::Parse);
  EXPECT_EQ(broken.error().context().size(), 1u);
  EXPECT_TRUE(broken.error().context()[0].starts_with("texture 'broken': rw error [")) << broken.error().display();
}

TEST(Texture, ReleaseKeepsSizeAndVerdicts) {
  auto face = support::rgba_texture("facehead:hero", 1, 1, {1, 2, 3, 4});
  EXPECT_EQ(face.release_pixels(), 0u);
  EXPECT_EQ(face.bytes(), 4u);
  EXPECT_FALSE(face.verdicts);

  std::vector<std::uint8_t> rgba(64 * 64 * 4, 255);
  rgba[3] = 0;
  auto big = support::rgba_texture("big", 64, 64, rgba);
  EXPECT_EQ(big.release_pixels(), 16384u);
  EXPECT_EQ(big.width, 64u);
  EXPECT_EQ(big.height, 64u);
  EXPECT_EQ(big.verdicts, (TexelVerdicts{false, false, true, false, false}));
  EXPECT_EQ(big.bytes(), 0u);
  EXPECT_EQ(big.release_pixels(), 0u);
  EXPECT_EQ(big.verdicts->cut_out, true);  // computed once, kept after

  auto blocks = TextureData::from_blocks("b", bc1_image(true)).value();
  EXPECT_EQ(blocks.release_pixels(), 8u);
  const auto& image = **blocks.pixels.block_image();
  EXPECT_TRUE(image.levels.empty());
  EXPECT_EQ(image.format, rw_image::PixelFormat::bc1());
  EXPECT_TRUE(image.has_transparent && image.has_opaque && !image.has_partial);
  EXPECT_EQ(blocks.width, 4u);
  EXPECT_TRUE(blocks.verdicts->cut_out);
}

TEST(Texture, WeakHandlesNeverReviveReleasedPixels) {
  auto texture = alpha_texture({0, 255});
  const WeakTexture weak = texture.downgrade();
  EXPECT_EQ(weak.name(), "t");
  EXPECT_TRUE(weak.is_rgba());
  {
    const auto again = weak.upgrade();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixels.rgba_bytes()->get(), texture.pixels.rgba_bytes()->get());
  }
  {
    const TextureData copy = texture;  // holds the old pixels through the release
    texture.release_pixels();
    const auto while_copied = weak.upgrade();
    ASSERT_TRUE(while_copied);
    EXPECT_EQ(while_copied->bytes(), 8u);
    EXPECT_FALSE(while_copied->verdicts);  // the handle keeps what it was made with
  }
  EXPECT_FALSE(weak.upgrade());
  // A handle taken after the release upgrades to the released (empty) pixels.
  EXPECT_EQ(texture.downgrade().upgrade()->bytes(), 0u);
}

TEST(Texture, LoadNamesThePathInItsErrors) {
  TempDir dir;
  const auto missing = TextureData::load(dir / "none.tga");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), rw_core::Error(ErrorKind::Io, {(dir / "none.tga").string(),
                                                            "No such file or directory (os error 2)"}));

  support::write_file(dir / "junk.dds", {1, 2, 3});
  const auto junk = TextureData::load(dir / "junk.dds");
  ASSERT_FALSE(junk.ok());
  EXPECT_EQ(junk.error().kind(), ErrorKind::Parse);
  ASSERT_EQ(junk.error().context().size(), 2u);
  EXPECT_EQ(junk.error().context()[0], (dir / "junk.dds").string());
  EXPECT_TRUE(junk.error().context()[1].starts_with("rw error [parse]")) << junk.error().display();

  picture(dir / "Grass.TGA", {0, 128, 255});
  const auto grass = TextureData::load(dir / "Grass.TGA").value();
  EXPECT_EQ(grass.name, "Grass.TGA");
  EXPECT_EQ(grass.width, 3u);
  EXPECT_EQ(grass.height, 1u);
  EXPECT_EQ(*grass.texels().value(), support::texels_with_alphas({0, 128, 255}, 200));
}

TEST(TextureSet, AddFileLoadsEachPathOnce) {
  TempDir dir;
  picture(dir / "a" / "b.dds");
  TextureSet set;
  EXPECT_EQ(set.add_file(dir / "a" / "b.dds").value(), 0u);
  fs::remove(dir / "a" / "b.dds");  // a second load would fail now
  EXPECT_EQ(set.add_file(dir.path().string() + "/a/./b.dds").value(), 0u);
  EXPECT_EQ(set.add_file(dir.path().string() + "//a//b.dds").value(), 0u);
  EXPECT_EQ(set.textures.size(), 1u);

  EXPECT_FALSE(set.add_file(dir / "a" / "c.dds").ok());
  EXPECT_EQ(set.textures.size(), 1u);
  EXPECT_EQ(set.paths.size(), 1u);
}

TEST(TextureSet, ResolvePrefersThePlainStemThenTheHighestLevel) {
  TempDir dir;
  const fs::path root = dir / "art";
  picture(root / "a" / "rock_l7.dds");
  picture(root / "b" / "c" / "rock_l9.tga");
  picture(root / "d" / "e" / "f" / "ROCK.DDS");
  picture(root / "rock_l12.png.dds");  // no level name
  picture(root / "stone.dds");

  const auto chosen = [&](std::string_view stem) -> std::string {
    TextureSet set;
    const auto index = set.resolve(root, stem).value();
    return index ? fs::relative(set.paths[*index], root).string() : "none";
  };
  EXPECT_EQ(chosen("Rock"), "d/e/f/ROCK.DDS");
  fs::remove(root / "d" / "e" / "f" / "ROCK.DDS");
  EXPECT_EQ(chosen("rock"), "b/c/rock_l9.tga");
  picture(root / "rock_l9.dds");  // the same level, met first (the root is read before its folders)
  EXPECT_EQ(chosen("rock"), "rock_l9.dds");
  EXPECT_EQ(chosen("grass"), "none");

  // The walk returns the set's index of the chosen file, loading it once.
  TextureSet set;
  EXPECT_EQ(set.resolve(root, "stone").value(), 0u);
  EXPECT_EQ(set.resolve(root, "rock").value(), 1u);
  EXPECT_EQ(set.resolve(root, "STONE").value(), 0u);
  EXPECT_EQ(set.textures.size(), 2u);

  // A chosen file that does not load is an error.
  support::write_file(root / "broken.tga", {0, 0, 0});
  EXPECT_FALSE(set.resolve(root, "broken").ok());
  EXPECT_EQ(TextureSet{}.resolve(dir / "missing", "rock").value(), std::nullopt);
}

TEST(TextureSet, ResolveWalksEightLevelsDeepAndSkipsLinks) {
  TempDir dir;
  const fs::path root = dir / "art";
  fs::path eight = root;
  for (int i = 1; i <= 8; ++i) eight /= std::to_string(i);
  picture(eight / "deep.dds");
  picture(eight / "9" / "deeper.dds");
  picture(dir / "outside" / "linked.dds");
  fs::create_directories(root);
  fs::create_symlink(dir / "outside" / "linked.dds", root / "linked.dds");
  fs::create_directory_symlink(dir / "outside", root / "folder_link");

  TextureSet set;
  EXPECT_TRUE(set.resolve(root, "deep").value());
  EXPECT_FALSE(set.resolve(root, "deeper").value());
  EXPECT_FALSE(set.resolve(root, "linked").value());
}

TEST(TextureSet, ResolveStopsAfterFortyThousandEntries) {
  TempDir dir;
  const fs::path root = dir / "art";
  picture(root / "sub" / "rock.dds");
  // The root's entries are all visited before the folder "sub" is read; with
  // 39,998 others, rock.dds is visit 40,000.
  for (int i = 0; i < 39998; ++i) {
    const int fd = ::open((root / ("junk" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  EXPECT_TRUE(TextureSet{}.resolve(root, "rock").value());
  const int fd = ::open((root / "one_more").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ::close(fd);
  EXPECT_FALSE(TextureSet{}.resolve(root, "rock").value());
}

TEST(Texture, FigureTexturesBuildOneMaterialPerSubmesh) {
  TempDir dir;
  const fs::path root = dir / "art";
  picture(root / "skin.tga");
  picture(root / "x" / "cloth_l3.dds");
  picture(dir / "override.tga");

  const auto block = [](std::string_view name, std::string_view texture, std::string_view second, float tiling,
                        float second_tiling, std::uint8_t blend, std::uint8_t flags) {
    std::vector<std::uint8_t> b(206, 0);
    std::copy(name.begin(), name.end(), b.begin());
    std::copy(texture.begin(), texture.end(), b.begin() + 0x12);
    std::copy(second.begin(), second.end(), b.begin() + 0x62);
    const auto put_f32 = [&](std::size_t at, float v) {
      const auto bits = std::bit_cast<std::uint32_t>(v);
      for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    };
    put_f32(0x0E, tiling);
    put_f32(0x5E, second_tiling);
    b[0x0A] = blend;
    b[0x0B] = 10;
    b[0x0C] = flags;
    b[0xA8] = 255;  // a glow the figure materials drop
    return b;
  };
  std::vector<rw_assets::SubMesh> subs(3);
  subs[0].material = block("body", "skin", "cloth", 2.0f, 0.0f, 0, 0);
  subs[1].material = block("gear", "missing", "", -1.0f, 3.0f, 4, 1);
  subs[2].material = std::vector<std::uint8_t>(8, 0);
  const std::array<float, 4> colour{0.75f, 0.72f, 0.68f, 1.0f};

  auto [materials, set] = figure_textures(subs, "nature_tree", std::nullopt, root, colour).value();
  ASSERT_EQ(materials.size(), 3u);
  EXPECT_EQ(set.textures.size(), 2u);
  EXPECT_EQ(materials[0].texture, 0u);
  EXPECT_EQ(materials[0].second_texture, 1u);
  EXPECT_EQ(materials[0].name, "body");
  EXPECT_EQ(materials[0].uv_scale, (std::array<float, 2>{2, 2}));
  EXPECT_EQ(materials[0].second_uv_scale, (std::array<float, 2>{1, 1}));
  EXPECT_FALSE(materials[0].depth_write);
  EXPECT_EQ(materials[0].color, colour);
  EXPECT_EQ(materials[0].self_illumination, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(materials[0].sway, 1.0f);  // classified by the mesh name
  EXPECT_FALSE(materials[1].texture);
  EXPECT_FALSE(materials[1].second_texture);
  EXPECT_EQ(materials[1].uv_scale, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(materials[1].second_uv_scale, (std::array<float, 2>{3, 3}));
  EXPECT_EQ(materials[1].blend.value, 4);
  EXPECT_EQ(materials[1].color, colour);  // not the block's alpha
  EXPECT_TRUE(materials[2].depth_write);
  EXPECT_FALSE(materials[2].name);

  // The override names every first texture; second stages still resolve.
  auto overridden = figure_textures(subs, "m", dir / "override.tga", root, colour).value();
  EXPECT_EQ(overridden.first[0].texture, 0u);
  EXPECT_EQ(overridden.first[1].texture, 0u);
  EXPECT_EQ(overridden.first[0].second_texture, 1u);
  EXPECT_EQ(overridden.second.paths[0], dir / "override.tga");

  // Without a root nothing is resolved.
  const auto bare = figure_textures(subs, "m", std::nullopt, std::nullopt, colour).value();
  EXPECT_FALSE(bare.first[0].texture || bare.first[0].second_texture);
  EXPECT_TRUE(bare.second.textures.empty());

  // Tilings that are not finite leave the scale at 1.
  const std::vector<rw_assets::SubMesh> endless{
      {.material = block("far", "", "", std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(), 0, 0)}};
  const auto far = figure_textures(endless, "m", std::nullopt, std::nullopt, colour).value();
  EXPECT_EQ(far.first[0].uv_scale, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(far.first[0].second_uv_scale, (std::array<float, 2>{1, 1}));

  EXPECT_EQ(figure_textures(subs, "m", dir / "nope.tga", root, colour).error().kind(), ErrorKind::Io);
  support::write_file(root / "skin.tga", {1});
  EXPECT_EQ(figure_textures(subs, "m", std::nullopt, root, colour).error().kind(), ErrorKind::Parse);
}

TEST(Texture, FileStems) {
  const std::pair<fs::path, std::string> cases[] = {
      {"a/b/rock.dds", "rock"},   {"rock.tar.gz", "rock.tar"}, {".hidden", ".hidden"}, {"dir/name.", "name"},
      {"plain", "plain"},         {"a/b/", "b"},               {"..", ".."},           {"/", "/"},
      {"bad\xFF.tga", "bad\xEF\xBF\xBD"},
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(file_stem(path), stem) << path;
}
