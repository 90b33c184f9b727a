#include <gtest/gtest.h>
#include <stdlib.h>

#include "rw/render/scene/curated.hpp"
#include "scene/art_support.hpp"

namespace {

namespace curated = rw_render::curated;
namespace fs = std::filesystem;
using art_support::Bytes;
using art_support::ConvertedFolder;
using curated::CuratedTextures;

// A KTX2 head of `size` bytes whose key/value data runs from byte 80 for
// `kv_length` bytes (the rest zero); only read_head's prefix rule looks at it.
Bytes ktx2_head(std::size_t size, std::uint32_t kv_length) {
  Bytes b = art_support::ktx2(4, 4);
  b.resize(std::max(size, b.size()), 0);
  const std::uint32_t offset = 80;
  for (int i = 0; i < 4; ++i) {
    b[56 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    b[60 + i] = static_cast<std::uint8_t>(kv_length >> (8 * i));
  }
  return b;
}

const Bytes* bytes_in(const curated::ReadResult& r) { return std::get_if<Bytes>(&r); }

// Black sheet 1, ground-decal sheet 0.
const std::pair<std::uint8_t, std::uint8_t> kBlack{1, 0};

}  // namespace

TEST(Curated, TheSwitchDisablesTheIndexWhateverItsValue) {
  ConvertedFolder converted;
  converted.add("textures/rock.ktx2", art_support::ktx2(4, 4));
  ::setenv("EMBERLANE_GAMEDATA", converted.path().c_str(), 1);
  EXPECT_TRUE(CuratedTextures::from_environment().path_of("rock").has_value());
  ::setenv("EMBERLANE_NO_CURATED_TEXTURES", "", 1);
  const CuratedTextures off = CuratedTextures::from_environment();
  EXPECT_FALSE(off.gamedata.has_value());
  EXPECT_FALSE(off.path_of("rock").has_value());
  EXPECT_EQ(off.converted_black_sheet("rock"), std::nullopt);
  EXPECT_FALSE(off.load_mip0("rock").has_value());
}

TEST(Curated, IndexesStemsAndPrefersHdWhileHdIsOn) {
  ConvertedFolder converted;
  converted.add("textures/fire.ktx2", art_support::ktx2(8, 4));
  converted.add("textures_hd/fire.ktx2", art_support::ktx2(32, 16));
  converted.add("textures/notes.txt", Bytes{1});
  converted.add("textures/sub/deep.ktx2", art_support::ktx2(4, 4));
  CuratedTextures index = converted.index();
  EXPECT_EQ(index.converted_stems, (std::unordered_set<std::string>{"fire"}));
  EXPECT_EQ(index.hd_stems, (std::unordered_set<std::string>{"fire"}));

  const fs::path standard = converted.path() / "textures" / "fire.ktx2";
  const fs::path hd = converted.path() / "textures_hd" / "fire.ktx2";
  for (const char* name : {"Effects\\Fire.DDS", "fire.tga", "units/FIRE"}) {
    EXPECT_FALSE(index.has_hd(name));
    EXPECT_EQ(index.path_of(name)->path, standard) << name;
  }
  EXPECT_FALSE(index.shape_key("fire", true).has_value());
  EXPECT_FALSE(index.load_hd("fire").has_value());

  index.set_hd_textures(true);
  EXPECT_TRUE(index.has_hd("fire.tga"));
  EXPECT_EQ(index.path_of("fire.tga")->path, hd);
  EXPECT_TRUE(index.path_of("fire.tga")->is_hd);
  EXPECT_EQ(index.shape_key("fire", false)->width, 32u);
  EXPECT_EQ(index.shape_key("fire", true)->height, 16u);
  // The shipped width is the standard copy's.
  EXPECT_EQ(index.converted_width("fire"), 8u);
  EXPECT_EQ(index.converted_width("deep"), std::nullopt);

  const std::uint64_t hd_before = curated::hd_loads();
  const std::uint64_t converted_before = curated::converted_loads();
  EXPECT_EQ(index.load_hd("fire")->first.width, 32u);
  EXPECT_EQ(index.load_hd_mip0("fire")->levels.size(), 1u);
  EXPECT_EQ(index.load_with_verdicts("fire")->is_hd, true);
  EXPECT_EQ(curated::hd_loads(), hd_before + 3);
  index.set_hd_textures(false);
  EXPECT_EQ(index.load_mip0("fire")->width, 8u);
  EXPECT_EQ(curated::converted_loads(), converted_before + 1);

  // A clone keeps the switch and its own sets.
  index.set_hd_textures(true);
  CuratedTextures clone = index;
  EXPECT_TRUE(clone.has_hd("fire"));
}

TEST(Curated, BlackSheetVerdictsComeFromTheStandardCopy) {
  ConvertedFolder empty;
  support::write_file(empty.path() / "textures" / "manifest.json", art_support::bytes_of("{}"));
  EXPECT_EQ(empty.index().converted_black_sheet("rock"), std::nullopt);

  ConvertedFolder converted;
  converted.add("textures/sheet.ktx2", art_support::ktx2(4, 4, kBlack));
  converted.add("textures/plain.ktx2", art_support::ktx2(4, 4));
  converted.add("textures_hd/plain.ktx2", art_support::ktx2(4, 4, kBlack));
  CuratedTextures index = converted.index();
  index.set_hd_textures(true);
  EXPECT_EQ(index.converted_black_sheet("sheet"), true);
  EXPECT_EQ(index.converted_black_sheet("plain"), false);
  EXPECT_EQ(index.converted_black_sheet("missing"), false);
  EXPECT_TRUE(index.shape_key("sheet", false)->verdicts->black_sheet);
  EXPECT_EQ(index.load_with_verdicts("plain")->verdicts->black_sheet, true);  // the HD copy's record
}

TEST(Curated, HeadsReadTheFirst4096BytesOnlyWhenTheyHoldTheKeys) {
  ConvertedFolder converted;
  converted.add("textures/small.ktx2", ktx2_head(6000, 100));
  converted.add("textures/long.ktx2", ktx2_head(6000, 4100));
  const CuratedTextures index = converted.index();
  const auto small = index.read_head(converted.path() / "textures" / "small.ktx2");
  ASSERT_NE(bytes_in(small), nullptr);
  EXPECT_EQ(bytes_in(small)->size(), 4096u);
  const auto whole = index.read_head(converted.path() / "textures" / "long.ktx2");
  ASSERT_NE(bytes_in(whole), nullptr);
  EXPECT_EQ(bytes_in(whole)->size(), 6000u);
}

TEST(Curated, ReadsThroughTheLayersThenFromDiskAndLogsHdReads) {
  ConvertedFolder converted;
  converted.add("textures/rock.ktx2", art_support::ktx2(4, 4));
  converted.add("textures_hd/rock.ktx2", art_support::ktx2(8, 8));
  const CuratedTextures index = converted.index();
  support::TempDir elsewhere;
  support::write_file(elsewhere / "outside.ktx2", Bytes{7, 7});

  ::setenv("EMBERLANE_HD_LOG", "", 1);
  testing::internal::CaptureStderr();
  EXPECT_NE(bytes_in(index.read_file(converted.path() / "Textures_HD" / "Rock.ktx2")), nullptr);
  EXPECT_EQ(bytes_in(index.read_file(converted.path() / "textures_hd" / "gone.ktx2")), nullptr);
  EXPECT_NE(bytes_in(index.read_file(converted.path() / "textures" / "rock.ktx2")), nullptr);
  EXPECT_NE(bytes_in(index.read_head(converted.path() / "textures_hd" / "rock.ktx2")), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "hd-read: textures_hd/rock.ktx2\nhd-read: textures_hd/gone.ktx2\n");

  EXPECT_EQ(*bytes_in(index.read_file(elsewhere / "outside.ktx2")), (Bytes{7, 7}));
  // A file under the folder that no layer holds is read from disk.
  CuratedTextures no_layers = index;
  no_layers.sources = rw_assets::gamedata::Sources{};
  EXPECT_EQ(*bytes_in(no_layers.read_file(converted.path() / "textures" / "rock.ktx2")),
            art_support::ktx2(4, 4));
  const auto missing = index.read_file(elsewhere / "none.ktx2");
  EXPECT_EQ(std::get<std::string>(missing), std::make_error_code(std::errc::no_such_file_or_directory).message());
}

TEST(Curated, UnusableCopiesAreReportedByTheFullLoadOnly) {
  ConvertedFolder converted;
  converted.add("textures/bad.ktx2", Bytes{1, 2, 3});
  const CuratedTextures index = converted.index();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(index.load_mip0("bad").has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(index.load_with_verdicts("bad").has_value());
  const std::string err = testing::internal::GetCapturedStderr();
  const auto parse = CuratedTextures::blocks_of(Bytes{1, 2, 3});
  EXPECT_EQ(err, "curated: " + (converted.path() / "textures" / "bad.ktx2").string() + " unusable (" +
                     std::get<std::string>(parse) + "); reading the shipped texture\n");
}

TEST(Curated, TheStaleWarningPrintsOncePerProcess) {
  ConvertedFolder converted;
  converted.add("textures/manifest.json",
                art_support::bytes_of(R"({"entries": {"rock": {"tool": "texfmt-1 old"}}})"));
  testing::internal::CaptureStderr();
  (void)converted.index();
  (void)converted.index();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("WARNING: curated textures: 1 of 1 entries")) << err;
  EXPECT_EQ(err.find("WARNING", 1), std::string::npos) << err;
}
