// The cue table read from script text, and the battle and spell cue names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "rw/sound/combat.hpp"
#include "rw/sound/spell.hpp"

namespace {

using namespace rw_sound;
using testing::ElementsAre;

// A script whose Data table holds the given entry lines.
std::string script(const std::string& entries) {
  return "-- sound script\nlocal kDrwFoo = 1\nlocal Data = {\n" + entries + "\n}\nreturn Data\n";
}

CueTable table_of(const std::string& entries) { return CueTable::from_script(script(entries)); }

TEST(CueTable, ReadsEntriesWithSettingsAndTheLaterDuplicate) {
  auto t = table_of(
      "  Battle_Hit_Claw = { File = { \"first.wav\" } },\n"
      "  battle_hit_claw = { File = \"a.wav\", Volume = 0.5, FallOffMin = 3, FallOffMax = 40.5, Atmo = 1 },\n"
      "  plain = { File = { \"p.wav\" } },\n");
  ASSERT_EQ(t.size(), 2u);
  const CueDef* claw = t.get("BATTLE_HIT_CLAW");
  ASSERT_NE(claw, nullptr);
  EXPECT_THAT(claw->files, ElementsAre("a.wav"));
  EXPECT_FLOAT_EQ(claw->volume, 0.5f);
  EXPECT_FLOAT_EQ(claw->fall_off_min, 3.0f);
  EXPECT_FLOAT_EQ(claw->fall_off_max, 40.5f);
  EXPECT_TRUE(claw->atmo);
  EXPECT_EQ(t.get(" battle_hit_claw"), nullptr);

  const CueDef* plain = t.get("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(*plain, (CueDef{{"p.wav"}, 1.0f, 15.0f, 100.0f, false}));
}

TEST(CueTable, SkipsCommentedLinesEvenWithTheDashesInAQuote) {
  auto t = table_of(
      "  -- old = { File = { \"old.wav\" } },\n"
      "  x = \"--\", hidden = { File = { \"h.wav\" } },\n"
      "  kept = { File = { \"k.wav\" } },\n");
  EXPECT_EQ(t.get("old"), nullptr);
  EXPECT_EQ(t.get("hidden"), nullptr);
  EXPECT_NE(t.get("kept"), nullptr);
}

TEST(CueTable, TextsWithoutATableGiveNothing) {
  EXPECT_TRUE(CueTable::from_script("").empty());
  EXPECT_TRUE(CueTable::from_script("local Other = { a = { File = \"a\" } }").empty());
  EXPECT_TRUE(CueTable::from_script("local Data = {}").empty());
  EXPECT_TRUE(CueTable::from_script("local Data = { a = { File = \"a\" }").empty());
  EXPECT_TRUE(CueTable::from_script("local Data").empty());
}

TEST(ParseCue, FileValues) {
  struct Case {
    const char* body;
    std::vector<std::string> files;  // empty: rejected
  };
  const Case cases[] = {
      {R"(File = { "hit1", "hit2" })", {"hit1", "hit2"}},
      {R"(File = "hit1-3")", {"hit1", "hit2", "hit3"}},
      {R"(File = { 2, "a", "b" })", {"a", "a", "b", "b"}},
      {R"(File = "x09-11")", {"x9", "x10", "x11"}},
      {R"(File = "x1-40")", {"x1-40"}},
      {R"(File = { "a.wav, b.wav" })", {"a.wav", "b.wav"}},
      {R"(File = { 17, "a" })", std::vector<std::string>(16, "a")},
      {R"(File = { 0, "a" })", {"a"}},
      {R"(File = { 99999999999999999999999, "a" })", {"a"}},
      {R"(File = { 1.5, "a" })", {"a", "a", "a", "a", "a"}},
      {R"(File = { " , a ,, " })", {"a"}},
      {R"(File = { "w0-32" })", {"w0-32"}},
      {R"(File = { "w5-1" })", {"w5-1"}},
      {R"(File = { "w-3" })", {"w-3"}},
      {R"(File = { "w1-2-3" })", {"w1-2", "w1-3"}},  // only the last dash counts
      {R"(File = { "w4-" })", {"w4-"}},
      {R"(File = { "w4294967295-4294967295" })", {"w4294967295"}},
      {R"(File = { "w4294967296-4294967297" })", {"w4294967296-4294967297"}},
      // Rejected entries.
      {R"(File = {})", {}},
      {R"(File = { "a })", {}},
      {R"(File = "a.wav, b.wav")", {}},
      {R"(FileName = "a")", {}},
      {R"(Volume = 1)", {}},
      {R"(File = {)", {}},
      {R"(File = { "" })", {}},
  };
  for (const Case& c : cases) {
    auto def = cue_script::parse_cue(c.body);
    if (c.files.empty()) {
      EXPECT_FALSE(def) << c.body;
    } else {
      ASSERT_TRUE(def) << c.body;
      EXPECT_EQ(def->files, c.files) << c.body;
    }
  }
}

TEST(ParseCue, RangeOfThirtyTwoNames) {
  auto def = cue_script::parse_cue(R"(File = { "w1-32" })");
  ASSERT_TRUE(def);
  ASSERT_EQ(def->files.size(), 32u);
  EXPECT_EQ(def->files.front(), "w1");
  EXPECT_EQ(def->files.back(), "w32");
}

TEST(NumberAfter, Readings) {
  struct Case {
    const char* body;
    std::optional<float> value;
  };
  const Case cases[] = {
      {"Volume = -.5", -0.5f}, {"Volume = 1e3", 1.0f}, {"Volume = x", std::nullopt},
      {"Volume 0.3", std::nullopt}, {"Volume=\n 2.", 2.0f}, {"Volume = 1-2", std::nullopt},
      {"Volume = -", std::nullopt}, {"nothing", std::nullopt},
      // Only the first occurrence counts.
      {"Volume = x, Volume = 0.5", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cue_script::number_after(c.body, "Volume"), c.value) << c.body;
  }
  auto huge = cue_script::number_after("V = " + std::string(60, '9'), "V");
  ASSERT_TRUE(huge);
  EXPECT_TRUE(std::isinf(*huge));
}

TEST(ParseCue, AtmoAndDefaults) {
  EXPECT_FALSE(cue_script::parse_cue(R"(File = "a", Atmo = 0)")->atmo);
  EXPECT_FALSE(cue_script::parse_cue(R"(File = "a")")->atmo);
  EXPECT_TRUE(cue_script::parse_cue(R"(File = "a", Atmo = 2)")->atmo);
  EXPECT_FLOAT_EQ(cue_script::parse_cue(R"(File = "a", Volume = x)")->volume, 1.0f);
}

TEST(VoiceCues, ByClass) {
  EXPECT_THAT(voice_cues("figure_hero_female_mage", VoiceEvent::Die), ElementsAre("battle_hero_f_die"));
  EXPECT_THAT(voice_cues("figure_hero_male", VoiceEvent::Attack), ElementsAre("battle_hero_m_attack"));
  EXPECT_THAT(voice_cues("figure_npc_swine+armour", VoiceEvent::Attack),
              ElementsAre("battle_npc_swine_attack", "battle_npc_wildboar_attack"));
  EXPECT_THAT(voice_cues("figure_orc_swarm_x", VoiceEvent::Scream),
              ElementsAre("battle_orc_swarm_scream", "battle_race_orc_scream"));
  EXPECT_THAT(voice_cues("dwarf_x+swarm", VoiceEvent::Scream), ElementsAre("battle_race_dwarf_scream"));
  EXPECT_THAT(voice_cues("figure_titan_stone_a", VoiceEvent::Die), ElementsAre("battle_titan_stone_die"));
  EXPECT_THAT(voice_cues("figure_boss", VoiceEvent::Die), ElementsAre("battle_npc__die"));
  EXPECT_THAT(voice_cues("figure_goblin_x", VoiceEvent::Attack), ElementsAre());
  EXPECT_THAT(voice_cues("Figure_orc_x", VoiceEvent::Attack), ElementsAre());
}

TEST(WeaponCues, HitAndMiss) {
  EXPECT_EQ(hit_cue(1), "battle_hit_fist");
  EXPECT_EQ(miss_cue(2), "battle_miss_fist");
  EXPECT_EQ(hit_cue(18), "battle_hit_1hmaceblunt");
  EXPECT_EQ(miss_cue(16), "battle_miss_staff");
  EXPECT_EQ(miss_cue(17), "battle_miss_bow");
  EXPECT_EQ(hit_cue(19), "battle_hit_claw");
  EXPECT_EQ(miss_cue(19), std::nullopt);
  EXPECT_EQ(miss_cue(20), "battle_hit_mouth");
  EXPECT_EQ(hit_cue(21), std::nullopt);
  EXPECT_EQ(miss_cue(21), std::nullopt);
  EXPECT_EQ(hit_cue(0), std::nullopt);
  EXPECT_EQ(hit_cue(22), std::nullopt);
  EXPECT_EQ(miss_cue(0xFFFF), std::nullopt);
}

TEST(SpellCues, SchoolsCastAndImpact) {
  EXPECT_EQ(school_of("EM_Fire_x"), SpellSchool::Fire);
  EXPECT_EQ(school_of("whitefire"), SpellSchool::White);
  EXPECT_EQ(school_of("mm_x"), SpellSchool::Mental);
  EXPECT_EQ(school_of("bm_white"), SpellSchool::White);  // white is tested first
  EXPECT_EQ(school_of("blackened"), SpellSchool::Black);
  EXPECT_EQ(school_of("zap"), SpellSchool::None);
  EXPECT_EQ(cast_cue("whitefire"), "spell_cast_white");
  EXPECT_EQ(cast_cue("em_air_bolt"), "spell_cast_air");
  EXPECT_EQ(cast_cue("zap"), "spell_cast");

  EXPECT_EQ(impact_cue("em_fire_FireBall"), "spell_hit_fireball");
  EXPECT_EQ(impact_cue("em_ice_"), "spell_hit_freeze");
  EXPECT_EQ(impact_cue("wm_unknownword"), "spell_hit_healing");
  EXPECT_EQ(impact_cue("bm_Hallow"), "spell_hit_guard");
  EXPECT_EQ(impact_cue("PAINAREA"), "spell_hit_painarea");
  EXPECT_EQ(impact_cue("em_air_x"), "spell_hit_elektro");
  EXPECT_EQ(impact_cue("bm_x"), "spell_hit_default_black");
  EXPECT_EQ(impact_cue("em_earth_x"), "spell_hit_petrify");
  EXPECT_EQ(impact_cue("em_fire_x"), "spell_hit");
  EXPECT_EQ(impact_cue(""), "spell_hit");
}

}  // namespace
