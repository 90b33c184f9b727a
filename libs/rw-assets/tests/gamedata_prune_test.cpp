#include "rw/assets/gamedata_prune.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "gamedata_fixture.hpp"

namespace rw_assets::gamedata::prune {
namespace {

using gdfx::Scratch;

std::vector<std::uint8_t> effect_msb(std::string_view texture) {
  return fixture::msb({fixture::Submesh{{}, {}, fixture::material_block("m", texture)}});
}

constexpr std::string_view kEffectMsh =
    "[Vertex]\n{\n  V0 = 0, 0, 0\n}\n[Polygon]\n{\n}\n[Material]\n{\n  [M0] {\n    [Map_Diffuse] {\n      Bitmap = \"Spark.TGA\"\n    }\n  }\n}\n";

// textures.elpak and a loose textures folder, audio both ways, and a base
// package with two effect meshes and one plain mesh.
void write_gamedata(const Scratch& dir) {
  dir.write("textures.elpak", gdfx::package({{"textures/foo.ktx2", "t"}, {"textures/sub/deep.ktx2", "t"}}));
  dir.write("textures/Rock.KTX2", "t");
  dir.write("textures/.ktx2", "t");
  dir.write("textures/x.ktx2", "t");
  dir.write("audio.elpak", gdfx::package({{"audio/sound/a/b.opus", "o"}, {"audio/.opus", "o"}}));
  dir.write("audio/sound/c.OPUS", "o");
  std::vector<gdfx::Member> meshes{{"mesh/fx.msb", effect_msb("fx.tga")},
                                   {"mesh/glow.msh", gdfx::bytes_of(kEffectMsh)},
                                   {"mesh/house.msb", effect_msb("wall.dds")},
                                   {"mesh/broken.msb", gdfx::bytes_of("junk")}};
  dir.write("base.elpak", gdfx::package(std::move(meshes)));
}

TEST(Prune, CollectsWhatTheConversionHolds) {
  Scratch dir;
  write_gamedata(dir);
  const Converted all = converted(dir.path(), nullptr);
  EXPECT_EQ(all.textures, (std::set<std::string>{"", "foo", "rock", "x"}));
  EXPECT_EQ(all.opus_twins, (std::set<std::string>{".opus", "sound/a/b.opus", "sound/c.opus"}));
  EXPECT_EQ(all.effect_bitmaps, (std::set<std::string>{"fx", "spark", "wall"}));
  const std::set<std::string> only{"fx", "glow.msh"};
  EXPECT_EQ(converted(dir.path(), &only).effect_bitmaps, (std::set<std::string>{"fx", "spark"}));
  const std::set<std::string> none;
  EXPECT_TRUE(converted(dir.path(), &none).effect_bitmaps.empty());
  EXPECT_EQ(names_of(dir.path(), "audio"),
            (std::vector<std::string>{"audio/.opus", "audio/sound/a/b.opus", "audio/sound/c.opus"}));
  const Converted nothing = converted(dir / "missing", nullptr);
  EXPECT_TRUE(nothing.textures.empty() && nothing.opus_twins.empty() && nothing.effect_bitmaps.empty());
}

TEST(Prune, VerdictTable) {
  Converted c;
  c.textures = {"foo", "x", "fx_l3", "glow"};
  c.opus_twins = {"sound/a/b.opus"};
  c.effect_bitmaps = {"fx", "glow"};
  const std::string_view kRow1 = "read by name from the pack; an original asset with no converted form";
  const std::string_view kRow5 = "textures/<stem>.ktx2 serves every curated-lookup reader (hd_textures on and off)";
  const std::string_view kRow6 = "no converted twin: with hd_textures off the install file is the only copy";
  const std::string_view kRow4 = "an effect mesh's material bitmap, decoded through Art::decoded_texture";
  const std::string_view kRow8 = "a .wav or a twinless .mp3 is the only form a cue can play";
  struct Case {
    const char* path;
    bool redundant;
    std::string_view reason;
  };
  const std::vector<Case> cases{
      {"", false, kRow1},
      {"Texture\\Foo.DDS", true, kRow5},
      {"texture/bar.dds", false, kRow6},
      {"texture/terrain/x.dds", false,
       "a terrain level's bytes: the shipped ground tier decodes it and the minimap averages it (both read the "
       "install file)"},
      {"texture/effects/glow.tga", false, *direct_texture("texture/effect")},
      {"texture/waterfall.dds", false, *direct_texture("texture/water")},
      {"texture/fx_l3.dds", false, kRow4},
      {"texture/glow.dds", false, kRow4},
      {"texture/fx_lx.dds", false, kRow6},
      {"texture/_l2.dds", false, kRow6},
      {"sound/a/b.mp3", true,
       "audio.elpak holds the .opus twin every reader tries first (cues::opus_twin, face_speak), and a speech "
       "clip's lip track is keyed by its bank and tag"},
      {"SOUND\\A\\B.MP3", true, verdict("sound/a/b.mp3", c).reason},
      {"sound/a/b.wav", false, kRow8},
      {"sound/x.mp3", false, kRow8},
      {"sounds/x.mp3", false, kRow1},
      {"a.mp3", false, kRow1},
  };
  for (const Case& k : cases) EXPECT_EQ(verdict(k.path, c), (Verdict{k.redundant, k.reason})) << k.path;
  // Every directly read prefix has its own sentence and wins over the stem test.
  std::set<std::string_view> reasons;
  for (const char* p : {"texture/ui_a", "texture/font_a", "texture/editor/a", "texture/effect", "texture/sky_a",
                        "texture/water", "texture/landscape_a"}) {
    ASSERT_TRUE(direct_texture(p)) << p;
    reasons.insert(*direct_texture(p));
  }
  EXPECT_EQ(reasons.size(), 7u);
  EXPECT_EQ(opus_twin("Sound/A.MP3"), "sound/a.opus");
  EXPECT_EQ(opus_twin("sound/a.wav"), std::nullopt);
}

}  // namespace
}  // namespace rw_assets::gamedata::prune
