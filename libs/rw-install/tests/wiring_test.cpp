#include "rw/install/wiring.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/pack/writer.hpp"

using namespace rw_install;
using fixture::TempDir;
namespace fs = std::filesystem;

namespace {

std::string manifest(const std::string& textures_tool, const std::string& models) {
  return R"({"stages": {"textures": {"tool": )" + textures_tool + R"(}, "models_hd": )" + models + "}}";
}
const std::string kTexturesTool = "\"texfmt-8 bc7-basic alpha-repair soft-edge decontam cutout-mask zstd3\"";
const std::string kModelsOk = R"({"tool": "rw-meshhd 10"})";

TEST(InstallWiring, StaleStages) {
  const std::string prefix = "the converted game folder is stale (";
  const std::string suffix = "); re-run emberlane-setup to refresh it - the converter would write different output";
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {manifest(kTexturesTool, kModelsOk), std::nullopt},
      {manifest("\"texfmt-7\"", kModelsOk), prefix + "textures" + suffix},
      {manifest("\"texfmt-7\"", R"({"tool": "rw-meshhd 9"})"), prefix + "textures, models_hd" + suffix},
      {manifest("7", R"({"settings": ""})"), std::nullopt},  // a number or no tool is never stale
      {R"({"stages": []})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& [text, note] : cases) EXPECT_EQ(wiring::stale_conversion_note(text), note) << text;
}

TEST(InstallWiring, FigureSegmentStamp) {
  const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
      {"quality figure_segments 4 extra", 4u},
      {"  figure_segments\\t+3", 3u},
      {"figure_segments", std::nullopt},
      {"figure_segments four", std::nullopt},
      {"figure_segments 2 figure_segments 3", 2u},
  };
  for (const auto& [settings, n] : cases) {
    EXPECT_EQ(wiring::installed_figure_segments(manifest(kTexturesTool, R"({"settings": ")" + settings + "\"}")), n)
        << settings;
  }
  EXPECT_FALSE(wiring::installed_figure_segments(manifest(kTexturesTool, R"({"settings": 4})")));
}

TEST(InstallWiring, MeasuringRules) {
  EXPECT_EQ(wiring::sample_positions(20), (std::vector<std::size_t>{0, 2, 4, 6, 8, 10, 12, 14, 16}));
  EXPECT_EQ(wiring::sample_positions(5), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(wiring::sample_positions(0).empty());
  EXPECT_EQ(wiring::vote({3, 4, 3, 4}), 4u);
  EXPECT_EQ(wiring::vote({3, 3, 4}), 3u);
  EXPECT_FALSE(wiring::vote({}));
  EXPECT_EQ(wiring::segments_of(16 * 100, 100), 4u);
  EXPECT_EQ(wiring::segments_of(9 * 100 + 50, 100), 3u);
  EXPECT_EQ(wiring::segments_of(100, 0), std::nullopt);
  EXPECT_EQ(wiring::segments_of(5 * 5 * 10, 10), 5u);
}

TEST(InstallWiring, FigureNamesAndSegmentList) {
  TempDir dir;
  const fs::path gd = dir / "gd";
  fixture::write(gd / "models_hd/Figure_Hero.GLB", "");
  fixture::write(gd / "models_hd/building_tower.glb", "");
  rw_pack::PackWriter w;
  for (const char* name : {"models_hd/figure_hero.glb", "models_hd/figure_orc.glb", "models_hd/sub/figure_x.glb",
                           "other/figure_y.glb"}) {
    w.add(rw_pack::EntryInput{name, {}, std::nullopt});
  }
  const auto bytes = std::move(w).finish().value();
  fixture::write(gd / "models_hd.elpak", std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(wiring::hd_figure_names(gd, "models_hd"), (std::vector<std::string>{"figure_hero", "figure_orc"}));
  EXPECT_TRUE(wiring::hd_figure_names(gd, "models_hd_extreme").empty());

  // The stamp gives the standard set; an extreme set that cannot be measured counts as 4.
  fixture::write(gd / "emberlane-setup.json", manifest(kTexturesTool, R"({"settings": "figure_segments 3"})"));
  fixture::write(gd / "models_hd_extreme/figure_hero.glb", "not a model");
  wiring::note_figure_segments(gd, std::nullopt);
  EXPECT_EQ(wiring::installed_figure_segments_mask(), (1u << 3) | (1u << 4));
  wiring::set_installed_figure_segments({0, 32, 31});
  EXPECT_EQ(wiring::installed_figure_segments_mask(), 1u << 31);
  wiring::set_installed_figure_segments({});
  EXPECT_EQ(wiring::installed_figure_segments_mask(), 0u);
}

TEST(InstallWiring, InheritedVariableAndExplicitInstall) {
  fixture::set_env("EMBERLANE_GAMEDATA", "/somewhere");
  EXPECT_EQ(wiring::published_gamedata(), fs::path("/somewhere"));
  testing::internal::CaptureStderr();
  wiring::point_at_gamedata(std::nullopt, std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(wiring::install(std::string("relative/game"), std::nullopt),
            (Found{fs::path("relative/game"), InstallSource::Explicit}));
}

// Runs last: the published folder stays for the rest of the process.
TEST(InstallWiring, PublishingTheConvertedFolder) {
  TempDir dir;
  const fs::path gd = dir / "gd";
  fixture::write(gd / "emberlane-setup.json", manifest("\"old\"", kModelsOk));
  fixture::write(dir / "emberlane.cfg", "Game.Gamedata = \"" + gd.string() + "\"\n");
  fixture::set_env("EMBERLANE_GAMEDATA", "");  // empty counts as unset
  fixture::set_env("EMBERLANE_NO_PER_USER_GAMEDATA", "1");
  testing::internal::CaptureStderr();
  wiring::point_at_gamedata(std::nullopt, dir / "emberlane.cfg");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "runewarden: curated game folder: " + gd.string() +
                     "\nrunewarden: the converted game folder is stale (textures); re-run emberlane-setup to refresh "
                     "it - the converter would write different output\n");
  EXPECT_EQ(wiring::published_gamedata(), gd);
  // The environment itself is never changed.
  EXPECT_STREQ(std::getenv("EMBERLANE_GAMEDATA"), "");
  // A second call finds the folder published and prints nothing.
  testing::internal::CaptureStderr();
  wiring::point_at_gamedata(std::nullopt, dir / "emberlane.cfg");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
