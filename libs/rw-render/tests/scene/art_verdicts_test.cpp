#include "rw/render/scene/art_verdicts.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "rw/image/dds_write.hpp"
#include "rw/render/scene/art.hpp"
#include "scene/art_support.hpp"

using art_support::GameFolder;
using rw_render::art::VerdictJob;
namespace art = rw_render::art;
namespace verdict_clock = rw_render::art::verdict_clock;

namespace {

std::shared_ptr<VerdictJob> job_with_tally(std::uint32_t decoded, std::uint64_t nanos) {
  auto job = std::make_shared<VerdictJob>();
  job->tally.decoded_textures = decoded;
  job->tally.load_nanos = nanos;
  return job;
}

}  // namespace

TEST(VerdictJob, FinishingWaitsForTheJobAndMergesItsTally) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  auto store = art_support::make_art(game);
  store.load_stats.decoded_textures = 2;
  store.load_stats.load_nanos = UINT64_MAX - 1;
  auto job = job_with_tally(3, 10);
  store.verdict_job = job;
  std::thread worker([job] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job->done.store(true);
  });
  testing::internal::CaptureStderr();
  store.finish_verdict_read_ahead();
  worker.join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(store.verdict_job, nullptr);
  EXPECT_EQ(store.load_stats.decoded_textures, 5u);
  EXPECT_EQ(store.load_stats.load_nanos, UINT64_MAX);
  EXPECT_EQ(job->tally, art::TextureLoadStats{});
  // Nothing to finish the second time.
  store.finish_verdict_read_ahead();
  EXPECT_EQ(store.load_stats.decoded_textures, 5u);
}

TEST(VerdictJob, AJobThatNeverFinishesIsAbandonedAfterTheLimit) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  auto store = art_support::make_art(game);
  art::override_verdict_finish_limit(std::chrono::milliseconds(50));
  store.verdict_job = job_with_tally(4, 0);
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  store.end_read_ahead();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "rw-render: the verdicts read ahead did not finish\n");
  EXPECT_GE(waited, std::chrono::milliseconds(50));
  EXPECT_EQ(store.load_stats.decoded_textures, 4u);
  EXPECT_EQ(store.verdict_job, nullptr);
  art::override_verdict_finish_limit(std::nullopt);
}

TEST(VerdictClock, CountsOnlyWithTheLogSwitchAndPrintsEveryHundredth) {
  ::unsetenv("EMBERLANE_VERDICT_LOG");
  verdict_clock::record(5);
  EXPECT_EQ(verdict_clock::CALLS.load(), 0u);
  ::setenv("EMBERLANE_VERDICT_LOG", "", 1);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 99; ++i) verdict_clock::record(1'000'000);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  verdict_clock::record(1'050'000);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "verdicts: 100 decodes, 100.0 ms\n");
  EXPECT_EQ(verdict_clock::CALLS.load(), 100u);
  EXPECT_EQ(verdict_clock::TOTAL.load(), 100'050'000u);
}

namespace {

// A 10 × 11 DDS (lossless 32-bit) with `faint` texels of alpha 20 and colour
// (10, 10, 10), the rest fully transparent.
art_support::Bytes faint_dds(std::size_t faint) {
  art_support::Bytes rgba;
  for (std::size_t i = 0; i < 110; ++i) {
    const std::uint8_t a = i < faint ? 20 : 0;
    rgba.insert(rgba.end(), {10, 10, 10, a});
  }
  return rw_image::dds_write::write_dds(rgba, 10, 11, rw_image::dds_write::DdsWriteFormat::Bgra8, false).value();
}

}  // namespace

TEST(VerdictRule, HdCopiesOfShippedBlackSheetsAreBlackSheets) {
  art_support::ConvertedFolder converted;
  for (const char* stem : {"sheet", "thin", "odd"}) converted.add(std::string("textures_hd/") + stem + ".ktx2", art_support::ktx2(8, 8));
  GameFolder game;
  art_support::add_minimal_tables(game);
  game.add("texture/sheet.dds", faint_dds(100));
  game.add("texture/thin.dds", faint_dds(95));
  game.add("texture/plain.dds", faint_dds(100));  // no HD copy
  game.add("texture/odd.dds", "not a picture");
  auto store = art_support::make_art(game);
  store.curated = converted.index();
  EXPECT_FALSE(store.copy_of_black_sheet("sheet.dds"));  // HD off: no replacement in use
  store.curated.set_hd_textures(true);
  EXPECT_TRUE(store.copy_of_black_sheet("sheet.dds"));
  EXPECT_TRUE(store.copy_of_black_sheet("Sheet"));
  EXPECT_FALSE(store.copy_of_black_sheet("thin.dds"));
  EXPECT_FALSE(store.copy_of_black_sheet("plain.dds"));
  EXPECT_FALSE(store.copy_of_black_sheet("odd.dds"));
  EXPECT_FALSE(store.copy_of_black_sheet("sub/sheet.dds"));

  rw_render::scene::TexelVerdicts opaque;
  opaque.opaque = true;
  EXPECT_EQ(store.with_black_sheet_rule("sheet.dds", opaque), opaque);
  rw_render::scene::TexelVerdicts blended;
  blended.blended = true;
  EXPECT_TRUE(store.with_black_sheet_rule("sheet.dds", blended).black_sheet);
  EXPECT_FALSE(store.with_black_sheet_rule("thin.dds", blended).black_sheet);
  blended.black_sheet = true;
  EXPECT_TRUE(store.with_black_sheet_rule("thin.dds", blended).black_sheet);
}

TEST(ArtLookup, TransparentDdsDecodesAndAlphaFreeDdsStaysInBlocks) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  auto store = art_support::make_art(game);

  art_support::Bytes rgba(4 * 4 * 4, 255);
  rgba[3] = 0;  // one transparent texel
  const auto holed = rw_image::dds_write::write_dds(rgba, 4, 4, rw_image::dds_write::DdsWriteFormat::Dxt3, false).value();
  const auto rgba_texture = store.texture_from_bytes("holed.dds", holed);
  ASSERT_TRUE(rgba_texture);
  EXPECT_TRUE(rgba_texture->pixels.is_rgba());
  EXPECT_EQ(store.load_stats.decoded_textures, 1u);
  EXPECT_EQ(store.load_stats.decoded_bytes, 64u);
  EXPECT_EQ(store.load_stats.block_textures, 0u);

  art_support::Bytes opaque(4 * 4 * 4, 255);
  const auto solid = rw_image::dds_write::write_dds(opaque, 4, 4, rw_image::dds_write::DdsWriteFormat::Dxt1, false).value();
  const auto block_texture = store.texture_from_bytes("solid.dds", solid);
  ASSERT_TRUE(block_texture);
  EXPECT_FALSE(block_texture->pixels.is_rgba());
  EXPECT_EQ(store.load_stats.block_textures, 1u);
  EXPECT_EQ(store.load_stats.decoded_textures, 1u);
  EXPECT_EQ(store.load_stats.curated_textures, 0u);

  const auto converted = store.texture_from_bytes("conv.ktx2", art_support::ktx2(8, 8));
  ASSERT_TRUE(converted);
  EXPECT_FALSE(converted->pixels.is_rgba());
  EXPECT_EQ(store.load_stats.block_textures, 2u);
  EXPECT_EQ(store.load_stats.curated_textures, 1u);

  EXPECT_FALSE(store.texture_from_bytes("junk.dds", art_support::bytes_of("junk")));
  const auto decoded = store.decoded_from_bytes("conv", art_support::ktx2(8, 8));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->pixels.is_rgba());
  EXPECT_EQ(decoded->width, 8u);

  const auto verdicts = store.decoded_verdicts("solid.dds", solid);
  ASSERT_TRUE(verdicts);
  EXPECT_TRUE(verdicts->opaque);
  const auto holed_verdicts = store.decoded_verdicts("holed.dds", holed);
  ASSERT_TRUE(holed_verdicts);
  EXPECT_TRUE(holed_verdicts->cut_out);
  EXPECT_FALSE(store.decoded_verdicts("junk.dds", art_support::bytes_of("junk")));
}

TEST(ArtLookup, PrefetchedVerdictsAreTakenOnce) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  auto store = art_support::make_art(game);
  rw_render::scene::TexelVerdicts cut;
  cut.cut_out = true;
  store.prefetched_verdicts->map["a"] = cut;
  store.prefetched_verdicts->map["b"] = std::nullopt;
  EXPECT_EQ(store.take_prefetched_verdicts("a"), std::optional<std::optional<rw_render::scene::TexelVerdicts>>(cut));
  EXPECT_FALSE(store.take_prefetched_verdicts("a"));
  const auto examined = store.take_prefetched_verdicts("b");
  ASSERT_TRUE(examined);
  EXPECT_FALSE(*examined);
  EXPECT_FALSE(store.take_prefetched_verdicts("b"));
}

TEST(ArtLookup, SwitchingHdForgetsTheSharedTextureMaps) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  auto store = art_support::make_art(game);
  const auto other = store.clone();
  const auto held = support::rgba_texture("kept", 1, 1, {1, 2, 3, 4});
  {
    auto cache = store.figures->lock();
    cache->figure_textures["a"] = held;
    cache->named_textures["b"] = held.downgrade();
    cache->streamed_textures["c"] = std::nullopt;
    cache->movies["m"] = std::nullopt;
  }
  EXPECT_FALSE(store.has_hd_texture_setting());
  store.set_hd_textures(true);
  EXPECT_TRUE(store.has_hd_texture_setting());
  EXPECT_FALSE(other.has_hd_texture_setting());  // each copy keeps its own switch
  auto cache = other.figures->lock();
  EXPECT_TRUE(cache->figure_textures.empty());
  EXPECT_TRUE(cache->named_textures.empty());
  EXPECT_TRUE(cache->streamed_textures.empty());
  EXPECT_EQ(cache->movies.size(), 1u);
  EXPECT_EQ(held.pixels.rgba_bytes()->get()->size(), 4u);
}

TEST(ArtLookup, NormalMapsComeOnlyFromTheHdSetAndPicturesFromAnyPath) {
  art_support::ConvertedFolder converted;
  converted.add("textures_hd/wall_n.ktx2", art_support::ktx2(8, 8));
  GameFolder game;
  art_support::add_minimal_tables(game);
  game.add("texture/wall_n.dds", art_support::dds());  // a shipped file of the name does not count
  game.add("minimap/land.dds", art_support::dds());
  auto store = art_support::make_art(game);
  store.curated = converted.index();
  EXPECT_FALSE(store.has_normal_texture("wall.dds"));
  EXPECT_FALSE(store.normal_texture_blocks("wall.dds"));
  store.set_hd_textures(true);
  EXPECT_TRUE(store.has_normal_texture("wall.dds"));
  const auto normal = store.normal_texture_blocks("wall");
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->name, "wall_n");
  EXPECT_FALSE(normal->pixels.is_rgba());

  const auto picture = store.decoded_texture_at("minimap/land.dds");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->name, "land.dds");
  EXPECT_TRUE(picture->pixels.is_rgba());
  EXPECT_FALSE(store.decoded_texture_at("minimap/none.dds"));
}

TEST(ArtLookup, DecodedTexturesPreferTheHdCopyThenShippedProbesThenTheConvertedCopy) {
  art_support::ConvertedFolder converted;
  converted.add("textures_hd/water.ktx2", art_support::ktx2(8, 8));
  converted.add("textures/water.ktx2", art_support::ktx2(4, 4));
  converted.add("textures/smoke.ktx2", art_support::ktx2(4, 4));
  GameFolder game;
  art_support::add_minimal_tables(game);
  game.add("texture/water.dds", art_support::dds());
  game.add("texture/fire_l3.tga", "not a picture");  // a failing probe moves on
  game.add("texture/fire_l2.dds", art_support::dds());
  auto store = art_support::make_art(game);
  store.curated = converted.index();

  const auto shipped = store.decoded_texture("water.dds");  // HD off: the shipped file comes first
  ASSERT_TRUE(shipped);
  EXPECT_EQ(shipped->name, "water.dds");
  EXPECT_TRUE(shipped->pixels.is_rgba());

  const auto probed = store.decoded_texture("fire");
  ASSERT_TRUE(probed);
  EXPECT_EQ(probed->name, "fire_l2.dds");

  const auto fallback = store.decoded_texture("smoke.tga");
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->name, "smoke");
  EXPECT_TRUE(fallback->pixels.is_rgba());
  EXPECT_EQ(fallback->width, 4u);

  store.set_hd_textures(true);
  const auto hd = store.decoded_texture("water.dds");
  ASSERT_TRUE(hd);
  EXPECT_EQ(hd->name, "water");
  EXPECT_EQ(hd->width, 8u);
  EXPECT_FALSE(store.decoded_texture("none"));
}

TEST(ArtLookup, VerdictsOfFilesTryTheCuratedCopyThenTheSourceThenDoubledExtensions) {
  art_support::ConvertedFolder converted;
  converted.add("textures/rock.ktx2", art_support::ktx2(4, 4));
  GameFolder game;
  art_support::add_minimal_tables(game);
  game.add("texture/leaf.dds", faint_dds(100));
  game.add("texture/smoke.dds.dds", art_support::dds(255));  // opaque
  game.add("texture/smoke.dds.tga", faint_dds(100));      // blended, but tried later
  game.add("texture/mist.dds.tga", faint_dds(100));
  auto store = art_support::make_art(game);
  store.curated = converted.index();

  const auto loads = rw_render::curated::converted_loads();
  EXPECT_TRUE(store.verdicts_of_file("rock.dds"));
  EXPECT_GT(rw_render::curated::converted_loads(), loads);

  const auto leaf = store.verdicts_of_file("leaf.dds");
  ASSERT_TRUE(leaf);
  EXPECT_TRUE(leaf->blended);

  const auto smoke = store.verdicts_of_file("smoke.dds");
  ASSERT_TRUE(smoke);
  EXPECT_TRUE(smoke->opaque);
  const auto mist = store.verdicts_of_file("mist.dds");
  ASSERT_TRUE(mist);
  EXPECT_TRUE(mist->blended);
  EXPECT_FALSE(store.verdicts_of_file("fog.dds"));
}

class VerdictReadAhead : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { setenv("EMBERLANE_SCENE_THREADS", GetParam(), 1); }
  void TearDown() override {
    unsetenv("EMBERLANE_SCENE_THREADS");
    unsetenv("EMBERLANE_NO_VERDICT_AHEAD");
  }
};

TEST_P(VerdictReadAhead, ClassifiesEveryNameOnceWhateverTheWorkerCount) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  game.add("texture/leaf.dds", faint_dds(100));
  game.add("texture/wall.dds", art_support::dds(255));
  auto store = art_support::make_art(game);
  store.prefetch_verdicts({"wall.dds", "leaf.dds", "gone.dds", "leaf.dds", "wall.dds"});
  store.finish_verdict_read_ahead();
  EXPECT_EQ(store.load_stats.decoded_textures, 2u);  // the duplicates were classified once
  const auto leaf = store.take_prefetched_verdicts("leaf.dds");
  ASSERT_TRUE(leaf && *leaf);
  EXPECT_TRUE((*leaf)->blended);
  const auto wall = store.take_prefetched_verdicts("wall.dds");
  ASSERT_TRUE(wall && *wall);
  EXPECT_TRUE((*wall)->opaque);
  const auto gone = store.take_prefetched_verdicts("gone.dds");
  ASSERT_TRUE(gone);  // examined, no verdicts
  EXPECT_FALSE(*gone);
  EXPECT_FALSE(store.take_prefetched_verdicts("leaf.dds"));

  // Only duplicates: one worker does them all.
  store.prefetch_verdicts({"leaf.dds", "leaf.dds", "leaf.dds"});
  store.finish_verdict_read_ahead();
  EXPECT_TRUE(store.take_prefetched_verdicts("leaf.dds"));

  setenv("EMBERLANE_NO_VERDICT_AHEAD", "", 1);
  store.prefetch_verdicts({"wall.dds"});
  EXPECT_FALSE(store.verdict_job);
  EXPECT_FALSE(store.take_prefetched_verdicts("wall.dds"));
}

INSTANTIATE_TEST_SUITE_P(Workers, VerdictReadAhead, ::testing::Values("1", "4"));

TEST(ArtLookup, StreamedVerdictsComeFromTheMapElseFromDecoding) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  game.add("texture/leaf.dds", faint_dds(100));
  auto store = art_support::make_art(game);
  store.prefetched_verdicts = std::make_shared<rw_render::art::SharedVerdicts>();
  store.prefetched_verdicts->map["leaf.dds"] = std::nullopt;  // examined, no verdicts

  auto texture = rw_render::scene::TextureData::streamed_with_alpha("leaf.dds", 10, 11, rw_image::PixelFormat::bc7(), {true, false, true});
  ASSERT_TRUE(texture);
  const auto before = texture->verdicts;
  store.streamed_verdicts(*texture);  // the stored entry answers: nothing computed
  EXPECT_EQ(texture->verdicts, before);
  EXPECT_EQ(store.load_stats.decoded_textures, 0u);
  store.streamed_verdicts(*texture);  // no entry now: decoded
  ASSERT_TRUE(texture->verdicts);
  EXPECT_TRUE(texture->verdicts->blended);
  EXPECT_EQ(store.load_stats.decoded_textures, 1u);

  rw_render::scene::TexelVerdicts sheet;
  sheet.black_sheet = true;
  texture->verdicts = sheet;
  store.streamed_verdicts(*texture);  // sheets are kept as they are
  EXPECT_EQ(texture->verdicts, sheet);
}
