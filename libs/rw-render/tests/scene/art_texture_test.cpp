// The art store's texture lookup by name and its streamed textures, over a
// synthetic game folder and converted-data folder.
#include <gtest/gtest.h>

#include <string>

#include "rw/image/dds_write.hpp"
#include "rw/image/ktx2.hpp"
#include "rw/render/scene/art.hpp"
#include "rw/render/scene/black_sheets.hpp"
#include "rw/render/scene/cutout.hpp"
#include "rw/render/scene/scene.hpp"
#include "scene/art_support.hpp"

namespace art = rw_render::art;
namespace cutout = rw_render::cutout;
using art_support::Bytes;
using art_support::ConvertedFolder;
using art_support::GameFolder;
using rw_render::scene::TexelVerdicts;
using rw_render::texture_source::Outcome;
using rw_render::texture_source::Prefetched;
using rw_render::texture_source::State;

namespace {

using rw_image::dds_write::DdsWriteFormat;

// A DDS of `width` × `height` texels of one RGBA value, the first `holes`
// texels fully transparent.
Bytes flat_dds(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba, std::size_t holes = 0,
               DdsWriteFormat format = DdsWriteFormat::Bgra8) {
  Bytes texels;
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    texels.insert(texels.end(), rgba.begin(), rgba.end());
    if (i < holes) texels.back() = 0;
  }
  return rw_image::dds_write::write_dds(texels, width, height, format, false).value();
}

// An alpha-free DXT1 DDS: stays in block form.
Bytes solid_dds(std::uint32_t width = 4, std::uint32_t height = 4) {
  return flat_dds(width, height, {90, 90, 90, 255}, 0, DdsWriteFormat::Dxt1);
}

// A converted copy of the given alpha class whose BC7 blocks are all zero
// (a reserved mode: every texel decodes to transparent black).
Bytes classed_ktx2(std::uint32_t width, std::uint32_t height, rw_image::AlphaClass alpha,
                   std::optional<std::pair<std::uint8_t, std::uint8_t>> verdicts = std::nullopt) {
  rw_image::Ktx2Image image;
  image.format = rw_image::Ktx2Format::Bc7Srgb;
  image.width = width;
  image.height = height;
  image.alpha = alpha;
  image.verdicts = verdicts;
  image.levels.emplace_back(*image.format.level_bytes(width, height), 0);
  return image.write(3).value();
}

// A read-ahead holding a ready outcome for each name.
std::shared_ptr<Prefetched> ready_read_ahead(std::vector<std::pair<std::string, Outcome>> answers) {
  std::vector<std::string> names;
  for (const auto& [name, outcome] : answers) names.push_back(name);
  auto ahead = std::make_shared<Prefetched>(names, 0);
  const std::lock_guard lock(ahead->mutex);
  for (auto& [name, outcome] : answers) {
    auto& slot = ahead->slots[ahead->index.at(name)];
    slot.state = State::Ready;
    slot.outcome = std::move(outcome);
  }
  return ahead;
}

struct Store {
  GameFolder game;
  ConvertedFolder converted;

  Store() { art_support::add_minimal_tables(game); }
  art::Art make() {
    auto store = art_support::make_art(game);
    store.curated = converted.index();
    return store;
  }
};

}  // namespace

TEST(TextureLookup, TransparencyDecodesAndAlphaFreeDdsStaysInBlocksThroughTheProbeNames) {
  Store s;
  s.game.add("texture/holed.dds", flat_dds(4, 4, {200, 200, 200, 255}, 1));
  s.game.add("texture/solid_l3.dds", solid_dds());
  auto store = s.make();

  const auto holed = store.texture("holed.dds");
  ASSERT_TRUE(holed);
  EXPECT_TRUE(holed->pixels.is_rgba());
  EXPECT_EQ(holed->name, "holed.dds");
  EXPECT_EQ(store.load_stats.decoded_textures, 1u);
  EXPECT_EQ(store.load_stats.block_textures, 0u);

  const auto solid = store.texture("solid.tga");  // found as the level-3 probe of the stem
  ASSERT_TRUE(solid);
  EXPECT_FALSE(solid->pixels.is_rgba());
  EXPECT_EQ(solid->name, "solid_l3.dds");
  EXPECT_EQ(store.load_stats.block_textures, 1u);
  EXPECT_EQ(store.load_stats.decoded_textures, 1u);
  EXPECT_FALSE(store.texture("nowhere"));
}

TEST(TextureLookup, TheNameCacheHoldsLiveTexturesOnlyAndNeverMisses) {
  Store s;
  s.game.add("texture/late.dds", solid_dds());
  auto store = s.make();
  EXPECT_FALSE(store.texture_named("never.dds"));
  EXPECT_TRUE(store.figures->lock()->named_textures.empty());  // misses are not cached
  auto first = store.texture_named("late.dds");
  ASSERT_TRUE(first);
  EXPECT_EQ(store.load_stats.block_textures, 1u);

  auto again = store.texture_named("late.dds");  // a live entry answers without loading
  ASSERT_TRUE(again);
  EXPECT_EQ(store.load_stats.block_textures, 1u);
  EXPECT_EQ(again->pixels.block_image()->get(), first->pixels.block_image()->get());

  first.reset();
  again.reset();  // the pixels are gone: the next request loads anew
  EXPECT_TRUE(store.texture_named("late.dds"));
  EXPECT_EQ(store.load_stats.block_textures, 2u);

  // Switching HD forgets the name; the next lookup loads again.
  const auto kept = store.texture("late.dds");
  store.set_hd_textures(true);
  EXPECT_TRUE(store.figures->lock()->named_textures.empty());
  EXPECT_TRUE(store.texture("late.dds"));
  EXPECT_EQ(store.load_stats.block_textures, 4u);
}

TEST(TextureLookup, CuratedCopiesCarryTheirKeyVerdictsAndCountAsCurated) {
  Store s;
  s.converted.add("textures/bark.ktx2", classed_ktx2(8, 8, rw_image::AlphaClass::Cutout, std::pair{0, 0}));
  s.converted.add("textures/moss.ktx2", classed_ktx2(8, 8, rw_image::AlphaClass::Opaque));
  s.game.add("texture/bark.dds", solid_dds());
  auto store = s.make();

  const auto bark = store.texture("bark.dds");
  ASSERT_TRUE(bark);
  EXPECT_EQ(bark->name, "bark.ktx2");  // the first probe name that the converted copy answers
  EXPECT_EQ(bark->width, 8u);
  ASSERT_TRUE(bark->verdicts);
  EXPECT_TRUE(bark->verdicts->cut_out);
  EXPECT_EQ(store.load_stats.curated_textures, 1u);
  EXPECT_EQ(store.load_stats.block_textures, 1u);

  const auto moss = store.texture_loaded("moss");  // no key verdicts and no HD copy: none computed
  ASSERT_TRUE(moss);
  EXPECT_FALSE(moss->verdicts);
  EXPECT_EQ(store.load_stats.curated_textures, 2u);
}

TEST(TextureLookup, NamesWithAPathSkipTheReadAheadAndTheCuratedIndex) {
  Store s;
  s.converted.add("textures/tree.ktx2", classed_ktx2(8, 8, rw_image::AlphaClass::Opaque));
  s.game.add("texture/sub/tree.dds", solid_dds(4, 8));
  auto store = s.make();
  const auto ahead = ready_read_ahead({{"sub/tree.dds", Outcome::failure("broken")}});
  store.prefetched.install(ahead);

  testing::internal::CaptureStderr();
  const auto tree = store.texture_loaded("sub/tree.dds");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->height, 8u);
  EXPECT_EQ(store.load_stats.curated_textures, 0u);
  EXPECT_EQ(ahead->slots[0].state, State::Ready);  // not taken
  store.prefetched.forget();
}

TEST(TextureLookup, AReadAheadFailureIsReportedOnceThenTheShippedTextureIsRead) {
  Store s;
  s.game.add("texture/rock.dds", solid_dds());
  s.game.add("texture/cliff.dds", solid_dds());
  auto store = s.make();
  store.prefetched.install(ready_read_ahead({{"rock.dds", Outcome::failure("bad head")},
                                             {"cliff.dds", Outcome::failure("bad head")},
                                             {"read.dds", {rw_render::texture_source::Fetched::bytes(solid_dds(8, 4))}}}));

  testing::internal::CaptureStderr();
  const auto rock = store.texture_loaded("rock.dds");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "curated: rock.dds unusable (bad head); reading the shipped texture\n");
  ASSERT_TRUE(rock);
  EXPECT_FALSE(rock->pixels.is_rgba());

  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.texture_from_source("cliff.dds"));  // meets the failure: no other source
  EXPECT_TRUE(store.texture_from_source("cliff.dds"));   // the slot is taken now: the shipped file
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  const auto ahead = store.texture_loaded("read.dds");  // bytes read ahead, no shipped file
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead->width, 8u);
  store.prefetched.forget();
}

TEST(TextureLookup, StreamingGivesPixelLessTexturesButTexturesWithPixelsAreDecoded) {
  Store s;
  s.game.add("texture/wall.dds", solid_dds(8, 4));
  s.game.add("texture/sub/gate.dds", solid_dds(4, 8));
  s.converted.add("textures/roof.ktx2", classed_ktx2(16, 8, rw_image::AlphaClass::Opaque));
  auto store = s.make();
  store.set_streaming(true);

  const auto wall = store.texture("wall");
  ASSERT_TRUE(wall);
  EXPECT_TRUE(wall->pixels.empty());
  EXPECT_EQ(wall->width, 8u);
  const auto decoded = store.texture_with_pixels("wall");
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->pixels.is_rgba());
  EXPECT_EQ(decoded->bytes(), 8u * 4u * 4u);
  EXPECT_EQ(decoded->name, "wall.dds");

  const auto roof = store.texture("roof.dds");
  ASSERT_TRUE(roof);
  EXPECT_TRUE(roof->pixels.empty());
  const auto roof_pixels = store.texture_with_pixels("roof.dds");
  ASSERT_TRUE(roof_pixels);
  EXPECT_EQ(roof_pixels->name, "roof.ktx2");
  EXPECT_EQ(roof_pixels->bytes(), 16u * 8u * 4u);
  EXPECT_TRUE(store.figures->lock()->named_textures.empty());  // streaming bypasses the name cache

  // A path below the texture folder is probed from its shipped file.
  const auto gate = store.texture("sub/gate.dds");
  ASSERT_TRUE(gate);
  EXPECT_TRUE(gate->pixels.empty());
  EXPECT_EQ(gate->height, 8u);
  ASSERT_TRUE(gate->verdicts);
  EXPECT_TRUE(gate->verdicts->opaque);
}

TEST(TextureLookup, NormalMapsNeedTheHdSwitch) {
  Store s;
  s.converted.add("textures_hd/wall_n.ktx2", classed_ktx2(8, 8, rw_image::AlphaClass::Opaque));
  s.game.add("texture/wall_n.dds", solid_dds());
  auto store = s.make();
  EXPECT_FALSE(store.normal_texture("wall.dds"));
  store.set_hd_textures(true);
  const auto normal = store.normal_texture("wall.dds");
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->width, 8u);
}

TEST(TextureLookup, HdCopiesThatMayBeTransparentNoteTheirShippedWidth) {
  Store s;
  // Converted standard copy 32 wide: its width is the shipped width.
  s.converted.add("textures_hd/fern.ktx2", classed_ktx2(64, 64, rw_image::AlphaClass::Cutout));
  s.converted.add("textures/fern.ktx2", classed_ktx2(32, 32, rw_image::AlphaClass::Cutout));
  // No standard copy: the shipped file's probed width.
  s.converted.add("textures_hd/vine.ktx2", classed_ktx2(64, 64, rw_image::AlphaClass::Cutout));
  s.game.add("texture/vine_l1.dds", solid_dds(16, 16));
  // Opaque by its key: nothing noted.
  s.converted.add("textures_hd/slab.ktx2", classed_ktx2(64, 64, rw_image::AlphaClass::Opaque, std::pair{0, 0}));
  s.converted.add("textures/slab.ktx2", classed_ktx2(32, 32, rw_image::AlphaClass::Opaque));
  auto store = s.make();
  store.set_hd_textures(true);

  ASSERT_TRUE(store.texture("fern.ktx2"));
  EXPECT_TRUE(cutout::shipped_width_known("fern.ktx2"));
  EXPECT_EQ(cutout::outline_level("fern.dds", 64), 1u);

  ASSERT_TRUE(store.texture("vine.ktx2"));
  EXPECT_EQ(cutout::outline_level("vine", 64), 2u);

  ASSERT_TRUE(store.texture("slab.ktx2"));
  EXPECT_FALSE(cutout::shipped_width_known("slab"));
}

TEST(StreamedTextures, HdOnlyTexturesAreProbedFromTheShippedFileWhileHdIsOff) {
  Store s;
  s.converted.add("textures_hd/tower.ktx2", classed_ktx2(64, 32, rw_image::AlphaClass::Opaque));
  s.game.add("texture/tower.dds", solid_dds(16, 8));
  auto store = s.make();
  store.streaming = true;
  const auto shipped = store.streamed("tower.dds");
  ASSERT_TRUE(shipped);
  EXPECT_EQ(shipped->width, 16u);
  ASSERT_TRUE(shipped->verdicts);
  EXPECT_TRUE(shipped->verdicts->opaque);

  store.set_hd_textures(true);  // forgets the cached answer
  const auto hd = store.streamed("tower.dds");
  ASSERT_TRUE(hd);
  EXPECT_EQ(hd->width, 64u);
  EXPECT_TRUE(hd->pixels.empty());

  store.streaming = false;
  EXPECT_FALSE(store.streamed("tower.dds"));
}

TEST(StreamedTextures, MissesAreCachedAndPathsAreNeverStreamed) {
  Store s;
  s.game.add("texture/sub/ghost.dds", solid_dds());
  s.game.add("texture/known.dds", solid_dds());
  auto store = s.make();
  store.streaming = true;
  EXPECT_FALSE(store.streamed("ghost.dds"));
  {
    const auto cache = store.figures->lock();
    ASSERT_TRUE(cache->streamed_textures.contains("ghost.dds"));
    EXPECT_FALSE(cache->streamed_textures.at("ghost.dds"));
    // A stored answer is taken as it is, without looking at the files.
    cache->streamed_textures["known.dds"] = std::nullopt;
  }
  EXPECT_FALSE(store.streamed("known.dds"));
  EXPECT_FALSE(store.streamed("sub/ghost.dds"));
  EXPECT_FALSE(store.figures->lock()->streamed_textures.contains("sub/ghost.dds"));
}

TEST(StreamedTextures, CutOutKeysWithoutVerdictsTakeThemFromTheMapElseFromDecoding) {
  Store s;
  s.converted.add("textures/leaf.ktx2", classed_ktx2(8, 8, rw_image::AlphaClass::Cutout));
  s.converted.add("textures/twig.ktx2", classed_ktx2(8, 8, rw_image::AlphaClass::Cutout));
  s.converted.add("textures/pane.ktx2", classed_ktx2(8, 8, rw_image::AlphaClass::Sheet, std::pair{0, 0}));
  auto store = s.make();
  store.streaming = true;
  TexelVerdicts stored;
  stored.cut_out = true;
  stored.ground_decal_sheet = true;
  store.prefetched_verdicts->map["leaf.dds"] = stored;
  TexelVerdicts unused;
  unused.opaque = true;
  store.prefetched_verdicts->map["pane.dds"] = unused;

  const auto leaf = store.streamed("leaf.dds");
  ASSERT_TRUE(leaf);
  const auto& image = **leaf->pixels.block_image();
  EXPECT_TRUE(image.has_transparent && image.has_opaque && !image.has_partial);  // cut-out coverage
  EXPECT_EQ(leaf->verdicts, stored);

  const auto twig = store.streamed("twig.dds");  // not read ahead: from the decoded copy
  ASSERT_TRUE(twig && twig->verdicts);
  EXPECT_TRUE(twig->verdicts->cut_out);
  EXPECT_FALSE(twig->verdicts->ground_decal_sheet);
  EXPECT_EQ(store.load_stats.block_textures, 1u);

  const auto pane = store.streamed("pane.dds");  // the key's verdicts win; the map entry is dropped
  ASSERT_TRUE(pane && pane->verdicts);
  EXPECT_TRUE(pane->verdicts->blended);
  EXPECT_FALSE(pane->verdicts->opaque);
  EXPECT_FALSE(store.take_prefetched_verdicts("pane.dds"));
}

TEST(StreamedTextures, StreamedForRestoresTheSwitch) {
  Store s;
  auto store = s.make();
  EXPECT_TRUE(store.streamed_for([&] { return store.streaming; }));
  EXPECT_FALSE(store.streaming);
  store.streaming = true;
  store.streamed_for([] {});
  EXPECT_TRUE(store.streaming);
  store.streaming = false;
  EXPECT_THROW(store.streamed_for([]() -> int { throw std::runtime_error("step failed"); }), std::runtime_error);
  EXPECT_FALSE(store.streaming);
}

TEST(BlackSheetsWithArt, TexturesGoneFromTheSceneAreFetchedByName) {
  Store s;
  // A black sheet: one hole, 96 faint dark texels, the rest opaque white.
  Bytes texels;
  for (std::size_t i = 0; i < 13 * 19; ++i) {
    const std::array<std::uint8_t, 4> t = i == 0 ? std::array<std::uint8_t, 4>{0, 0, 0, 0}
                                          : i <= 96 ? std::array<std::uint8_t, 4>{50, 50, 50, 10}
                                                    : std::array<std::uint8_t, 4>{255, 255, 255, 255};
    texels.insert(texels.end(), t.begin(), t.end());
  }
  s.game.add("texture/glow.dds", rw_image::dds_write::write_dds(texels, 13, 19, DdsWriteFormat::Bgra8, false).value());
  s.game.add("texture/wall.dds", solid_dds());
  auto store = s.make();

  rw_render::scene::Scene scene;
  scene.textures.resize(2);  // pixels released, no verdicts
  scene.materials.resize(2);
  rw_render::black_sheet::BlackSheets sheets;
  sheets.deferring = true;
  sheets.queue(0, "glow.dds");
  sheets.queue(1, "wall.dds");
  sheets.ask(scene, 0, 0);
  sheets.ask(scene, 1, 1);
  sheets.settle(scene, store);
  EXPECT_FALSE(sheets.deferring);
  EXPECT_TRUE(scene.materials[0].black_sheet);
  EXPECT_EQ(scene.materials[0].blend, rw_render::scene::Blend{2});
  EXPECT_FALSE(scene.materials[1].black_sheet);
}
