// The ambience script in both forms, the island texture numbers, the nodes
// and their one-shots by chance, level, pan and night, and the wind loops.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lua_chunks.hpp"
#include "rw/sound/ambience.hpp"

namespace {

using namespace rw_sound;
using sound_test::ChunkBuilder;
using sound_test::LuaArg;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(AmbienceText, CommentedCallsAreSkipped) {
  const EnvScript script = EnvScript::parse(bytes_of(R"(
    -- EnvSoundCol:AttachSound("skipped", 1, 1, 0, "grass")
    x = 1 -- EnvSoundCol:AttachSound("also_skipped", 1, 1, 0, "grass")
    EnvSoundCol:AttachSound( "B_Bird" , 0.5, 0.1 , 3, "Grass" ) -- kept
    EnvSoundCol:AttachTexture("Landscape_Island_007", "Grass")
    --EnvSoundCol:AttachTexture("landscape_island_008", "snow")
  )"));
  EXPECT_EQ(script.sounds, (std::vector<EnvSound>{{"b_bird", "grass", 0.5f, 0.1f, 3}}));
  EXPECT_EQ(script.textures, (std::map<std::uint16_t, std::string>{{7, "grass"}}));
}

TEST(AmbienceText, IslandTextureNumbers) {
  const struct {
    const char* name;
    std::optional<std::uint16_t> number;
  } cases[] = {
      {"landscape_island_7", std::nullopt},   {"landscape_island_007", 7},   {"landscape_island_042_b", 42},
      {"landscape_island_+42", 42},           {"landscape_island_04", std::nullopt},
      {"landscape_island_0a1", std::nullopt}, {"landscape_islands_001", std::nullopt},
      {"landscape_island_-01", std::nullopt}, {"landscape_island_++1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ambience::island_texture_number(c.name), c.number) << c.name;
  // The first attachment of a number wins; the category keeps further commas
  // and the blanks inside its quotes.
  EXPECT_EQ(ambience::texture_categories("AttachTexture(\"landscape_island_007\", \" Grass, Wet \")\n"
                                         "AttachTexture(\"landscape_island_007\", \"snow\")\n"
                                         "AttachTexture(\"landscape_island_009\")\n"
                                         "AttachTexture(\"landscape_island_7\", \"sand\")"),
            (std::map<std::uint16_t, std::string>{{7, " grass, wet "}}));
}

TEST(AmbienceText, CallArgumentsEndOutsideQuotes) {
  EXPECT_EQ(ambience::call_args("f(\"a)b\", c) tail", 0), "\"a)b\", c");
  EXPECT_EQ(ambience::call_args("f(a) g(b)", 3), "b");
  EXPECT_EQ(ambience::call_args("f(\"a)", 0), std::nullopt);
  EXPECT_EQ(ambience::call_args("f a", 0), std::nullopt);
  const auto sounds = ambience::attach_sounds(
      "AttachSound(\"wave)s\", 1, 2, 300, \"sea\")\n"
      "AttachSound(\"gull\", x, 1e60, +7, \"Sea\", \"extra\")\n"
      "AttachSound(\"short\", 1, 2, 3)\n"
      "AttachSound(\"\", 1, 2, 3, \"sea\")");
  EXPECT_EQ(sounds, (std::vector<EnvSound>{{"wave)s", "sea", 1.0f, 2.0f, 0},
                                           {"gull", "sea", 0.0f, std::numeric_limits<float>::infinity(), 7}}));
}

TEST(AmbienceCompiled, RecordsTheCallsMadeBeforeAFailure) {
  ChunkBuilder chunk;
  chunk.method("EnvSoundMgr", "SetUpdateTimer", {5})
      .method("EnvSoundMgr", "SetMasterVolume", {1})
      .method("EnvSoundCol", "Reset", {})
      .method("EnvSoundCol", "AttachTexture", {"Landscape_Island_003", "Grass"})
      .method("EnvSoundCol", "AttachTexture", {"landscape_island_003", "snow"})
      .method("EnvSoundCol", "AttachTexture", {"landscape_island_3", "sand"})
      .method("EnvSoundCol", "AttachSound", {"Bird_Call", 0.5, 0.25, 7, "GRASS"})
      .method("EnvSoundCol", "AttachSound", {12, "0.5", "x", 300, "grass"})
      .method("EnvSoundCol", "AttachSound", {"clamped", 1, 1, -5})
      .method("EnvSoundCol", "AttachSound", {"", 1, 1, 2.9, "grass"})
      .fail()
      .method("EnvSoundCol", "AttachSound", {"late", 1, 1, 0, "grass"});
  testing::internal::CaptureStderr();
  const EnvScript script = EnvScript::parse(chunk.bytes());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(script.textures, (std::map<std::uint16_t, std::string>{{3, "grass"}}));
  EXPECT_EQ(script.sounds, (std::vector<EnvSound>{{"bird_call", "grass", 0.5f, 0.25f, 7},
                                                  {"12", "grass", 0.5f, 0.0f, 255},
                                                  {"clamped", "", 1.0f, 1.0f, 0}}));
  EXPECT_TRUE(err.starts_with("sound: script/sndenvsounds.lua: ")) << err;
  EXPECT_TRUE(err.ends_with(" (the ambience keeps the rows it recorded)\n")) << err;
}

TEST(AmbienceCompiled, AnEndlessChunkEndsByItsBudget) {
  ChunkBuilder chunk;
  chunk.method("EnvSoundCol", "AttachSound", {"a", 1, 1, 0, "grass"}).loop_forever();
  testing::internal::CaptureStderr();
  const EnvScript script = EnvScript::parse(chunk.bytes());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(script.sounds.size(), 1u);
  EXPECT_TRUE(err.starts_with("sound: script/sndenvsounds.lua: ")) << err;
}

EnvSound sound(const char* name, const char* category, float chance, std::uint8_t flags = 0, float volume = 1.0f) {
  return EnvSound{name, category, volume, chance, flags};
}

TEST(AmbienceNodes, OneNodePerUsedTextureWithOneShots) {
  const std::vector<TileCount> tiles = {
      {9, "Grass", 20}, {4, "snow", 30}, {9, "ignored", 30}, {2, "desert", 20}, {6, "grass", 0}, {7, "sea", 0}};
  const std::vector<EnvSound> sounds = {sound("bird", "grass", 1), sound("atmo_grass_loop_wind", "grass", 1),
                                        sound("crow", "GRASS", 1), sound("owl", "snow", 1),
                                        sound("wave", "sea", 1), sound("wind_loop_", "desert", 1)};
  const AmbienceNodes nodes(tiles, sounds, 1);
  ASSERT_EQ(nodes.nodes.size(), 2u);
  EXPECT_EQ(nodes.nodes[0].texture, 4u);
  EXPECT_FLOAT_EQ(nodes.nodes[0].share, 30.0f);
  EXPECT_EQ(nodes.nodes[1].texture, 9u);
  EXPECT_EQ(nodes.nodes[1].category, "Grass");
  EXPECT_FLOAT_EQ(nodes.nodes[1].share, 50.0f);
  EXPECT_EQ(nodes.nodes[1].sounds, (std::vector<EnvSound>{sounds[0], sounds[2]}));
  EXPECT_EQ(nodes.sources(), 3u);
  EXPECT_FLOAT_EQ(nodes.share_of(" GRASS\t"), 50.0f);
  EXPECT_EQ(nodes.share_of("sea"), 0.0f);
  EXPECT_EQ(nodes.pick_state, 1u);
  EXPECT_EQ(nodes.vary_state, 1u ^ 12345678u);
  EXPECT_TRUE(AmbienceNodes(std::vector<TileCount>{{1, "grass", 0}}, sounds, 1).nodes.empty());
}

TEST(AmbienceNodes, ChanceTimesShareBeatsTheRoll) {
  const std::vector<TileCount> tiles = {{1, "grass", 1}, {2, "rock", 1}};
  AmbienceNodes nodes(tiles, std::vector<EnvSound>{sound("bird", "grass", 0.1f)}, 0xABCDEF0123456789ULL);
  // The roll lane, stepped on the side.
  std::uint32_t high = 0xABCDEF01u;
  int fired = 0, expected = 0;
  for (int step = 0; step < 100'000; ++step) {
    high = high * 1103515245u + 12345678u;
    if (((high >> 16) & 0x7FFF) / 32767.0f * 100.0f < 5.0f) ++expected;
    const auto shots = nodes.tick(false, 0.1f);
    fired += static_cast<int>(shots.size());
  }
  EXPECT_EQ(fired, expected);
  EXPECT_NEAR(fired, 5'000, 500);
}

TEST(AmbienceNodes, LevelFollowsShareAndVolume) {
  const std::vector<TileCount> tiles = {{1, "grass", 35}, {2, "rock", 65}};
  AmbienceNodes nodes(tiles, std::vector<EnvSound>{sound("bird", "grass", 100)}, 3);
  const auto shots = nodes.tick(false, 0.1f);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].name, "bird");
  EXPECT_FLOAT_EQ(shots[0].volume, 1.0f);
  EXPECT_EQ(shots[0].pan, 0.0f);
}

TEST(AmbienceNodes, StepsOfATenthOfASecond) {
  const std::vector<TileCount> tiles = {{1, "grass", 1}};
  AmbienceNodes nodes(tiles, std::vector<EnvSound>{sound("bird", "grass", 100)}, 3);
  EXPECT_EQ(nodes.tick(false, 0.25f).size(), 2u);
  EXPECT_NEAR(nodes.accumulator, 0.05f, 1e-6f);
  const std::uint64_t pick = nodes.pick_state;
  for (const float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
    EXPECT_TRUE(nodes.tick(false, bad).empty());
  }
  EXPECT_EQ(nodes.pick_state, pick);
  EXPECT_NEAR(nodes.accumulator, 0.05f, 1e-6f);

  AmbienceNodes empty;
  EXPECT_TRUE(empty.tick(false, 0.35f).empty());
  EXPECT_NEAR(empty.accumulator, 0.05f, 1e-6f);
}

TEST(AmbienceNodes, NightOnlySoundsWaitForTheNight) {
  const std::vector<TileCount> tiles = {{1, "grass", 1}};
  const std::uint8_t flags = EnvSound::NightOnly | EnvSound::RandomLevel | EnvSound::RandomPan;
  AmbienceNodes nodes(tiles, std::vector<EnvSound>{sound("owl", "grass", 100, flags, 0.5f)}, 11);
  const std::uint64_t pick = nodes.pick_state;
  const std::uint32_t vary = nodes.vary_state;
  EXPECT_TRUE(nodes.tick(false, 0.1f).empty());
  EXPECT_NE(nodes.pick_state, pick);
  EXPECT_EQ(nodes.vary_state, vary);

  const auto shots = nodes.tick(true, 0.1f);
  ASSERT_EQ(shots.size(), 1u);
  // The level step comes before the pan step.
  std::uint32_t v = vary * 1103515245u + 12345678u;
  const float level = static_cast<float>((v >> 16) & 0x7FFF) / 32768.0f * 2.0f;
  v = v * 1103515245u + 12345678u;
  const float pan = static_cast<float>((v >> 16) & 0x7FFF) / 32768.0f * 2.0f - 1.0f;
  EXPECT_FLOAT_EQ(shots[0].volume, 100.0f / 70.0f * (level * 0.5f));
  EXPECT_FLOAT_EQ(shots[0].pan, pan);
  EXPECT_EQ(nodes.vary_state, v);
}

TEST(AmbienceNodes, TheSameSeedPlaysTheSameSequence) {
  const std::vector<TileCount> tiles = {{1, "grass", 3}, {2, "snow", 5}};
  const std::vector<EnvSound> sounds = {sound("a", "grass", 2, EnvSound::RandomPan), sound("b", "grass", 1),
                                        sound("c", "snow", 3, EnvSound::RandomLevel)};
  AmbienceNodes one(tiles, sounds, 77), two(tiles, sounds, 77);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(one.tick(i % 3 == 0, 0.3f), two.tick(i % 3 == 0, 0.3f));
}

TEST(Ambience, WindCues) {
  EXPECT_EQ(ambience::wind_cue(" Snow "), "atmo_snow_loop_wind");
  EXPECT_EQ(ambience::wind_cue("DESERT"), "atmo_desert_loop_wind");
  EXPECT_EQ(ambience::wind_cue("grass"), "atmo_grass_loop_wind");
  EXPECT_EQ(ambience::wind_cue("swamp"), "atmo_swamp_loop_night");
  EXPECT_EQ(ambience::wind_cue("tundra"), std::nullopt);
  EXPECT_EQ(ambience::wind_cue(""), std::nullopt);
}

}  // namespace
