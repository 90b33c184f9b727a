#include <gtest/gtest.h>

#include <map>
#include <set>
#include <variant>

#include "rw/game/spells/kinds.hpp"

namespace spells = rw_game::spells;
namespace kinds = rw_game::spells::kinds;
using kinds::Kind;

TEST(SpellJobs, LineTable) {
  const auto table = spells::spell_job_table();
  EXPECT_EQ(table.size(), 163u);
  std::map<std::uint16_t, std::uint16_t> job_of;
  std::set<std::uint16_t> jobs;
  for (const auto& entry : table) {
    EXPECT_TRUE(jobs.insert(entry.job).second) << "job " << entry.job;
    for (const std::uint16_t line : entry.lines)
      EXPECT_TRUE(job_of.emplace(line, entry.job).second) << "line " << line << " in two entries";
  }
  for (std::uint32_t line = 0; line <= 0xFFFF; ++line) {
    const auto it = job_of.find(static_cast<std::uint16_t>(line));
    ASSERT_EQ(spells::spell_job(static_cast<std::uint16_t>(line)), it == job_of.end() ? 0 : it->second) << line;
  }
  for (const std::uint16_t missing : {0, 53, 54, 125}) EXPECT_FALSE(jobs.contains(missing)) << missing;

  struct Case {
    std::uint16_t line, job;
  };
  const Case cases[] = {{8, 0},   {234, 1},  {241, 165}, {167, 15}, {88, 73},  {87, 10},
                        {1, 1},   {159, 1},  {20, 23},   {209, 23}, {228, 73}, {213, 166}, {242, 0}};
  for (const Case& c : cases) EXPECT_EQ(spells::spell_job(c.line), c.job) << "line " << c.line;
}

TEST(HandlerKinds, EveryVanillaJobButFourHasExactlyOneKind) {
  const auto table = kinds::kind_table();
  ASSERT_EQ(table.size(), 68u);
  std::map<std::uint16_t, int> count;
  for (std::size_t k = 0; k < table.size(); ++k) {
    EXPECT_EQ(static_cast<std::size_t>(table[k].kind), k);
    for (const std::uint16_t job : table[k].jobs) ++count[job];
  }
  for (std::uint16_t job = 0; job <= 166; ++job) {
    const bool kindless = job == 10 || job == 53 || job == 54 || job == 125;
    EXPECT_EQ(count[job], kindless ? 0 : 1) << "job " << job;
    EXPECT_EQ(kinds::handler_kind(job).has_value(), !kindless) << "job " << job;
  }
  for (std::uint32_t job = 167; job <= 0xFFFF; ++job)
    ASSERT_FALSE(kinds::handler_kind(static_cast<std::uint16_t>(job)).has_value()) << job;

  struct Case {
    std::uint16_t job;
    Kind kind;
  };
  const Case cases[] = {{0, Kind::Finish},     {111, Kind::Ability},   {73, Kind::Aura},    {74, Kind::Modifier},
                        {12, Kind::Freeze},    {165, Kind::FakeHit},   {162, Kind::Chain},  {101, Kind::Conservation},
                        {85, Kind::Wave},      {76, Kind::Modifier},   {30, Kind::Detect},  {157, Kind::Mutation}};
  for (const Case& c : cases) EXPECT_EQ(kinds::handler_kind(c.job)->kind, c.kind) << "job " << c.job;

  // The kind is asked with the job, never with the line: line 88 runs job 73.
  EXPECT_EQ(kinds::handler_kind(spells::spell_job(88))->kind, Kind::Aura);
  EXPECT_EQ(kinds::handler_kind(88)->kind, Kind::Modifier);
}

TEST(HandlerKinds, SettingsOfEveryJob) {
  // Kinds with settings have them for each of their jobs, the others none.
  const std::set<Kind> with = {Kind::Bolt,      Kind::Burn,     Kind::Heal,     Kind::ManaMove,  Kind::Modifier,
                               Kind::AreaModifier, Kind::AreaStrike, Kind::Rain,  Kind::Missile,   Kind::Hold,
                               Kind::Cure,      Kind::Ability,  Kind::AreaPulse, Kind::Hypnotize, Kind::Confuse,
                               Kind::Control,   Kind::Illusion, Kind::Roots,    Kind::Dispel,    Kind::Detect,
                               Kind::GroupAbility};
  for (std::uint16_t job = 0; job <= 166; ++job) {
    const auto k = kinds::handler_kind(job);
    if (!k) continue;
    EXPECT_EQ(!std::holds_alternative<std::monostate>(k->settings), with.contains(k->kind)) << "job " << job;
  }

  const auto settings = [](std::uint16_t job) { return kinds::handler_kind(job)->settings; };
  EXPECT_EQ(std::get<kinds::BoltSettings>(settings(77)),
            (kinds::BoltSettings{false, 0, true, true, true, 1, false}));
  EXPECT_EQ(std::get<kinds::BoltSettings>(settings(3)).self_damage_index, std::nullopt);
  EXPECT_EQ(std::get<kinds::BurnSettings>(settings(4)), (kinds::BurnSettings{15, 0, 0, 2, 1, false, true}));
  EXPECT_EQ(std::get<kinds::HealSettings>(settings(143)), (kinds::HealSettings{false, 2, 0}));
  EXPECT_EQ(std::get<kinds::ManaMoveSettings>(settings(146)).mode, 2);

  const auto m = std::get<kinds::ModifierSettings>(settings(145));
  EXPECT_EQ(m.resist, std::nullopt);
  const std::vector<kinds::StatChange> four = {{3, true, 0, 10}, {1, true, 1, 39}, {15, true, 2, 43}, {14, true, 3, 44}};
  EXPECT_EQ(std::vector(m.stats.begin(), m.stats.end()), four);
  EXPECT_EQ(std::tuple(m.lowers, m.product, m.duration_index, m.second_index, m.refresh, m.extend, m.aggro_mode),
            std::tuple(false, false, 4, 4, true, true, 0));
  const auto m13 = std::get<kinds::ModifierSettings>(settings(13));
  EXPECT_EQ(m13.resist, 25u);
  EXPECT_EQ(std::vector(m13.stats.begin(), m13.stats.end()), (std::vector<kinds::StatChange>{{0, false, 2, 0}}));
  EXPECT_EQ(std::tuple(m13.lowers, m13.product, m13.duration_index, m13.extend, m13.aggro_mode),
            std::tuple(true, true, 0, false, 2));

  const auto a = std::get<kinds::AreaModifierSettings>(settings(36));
  EXPECT_EQ(std::vector(a.stats.begin(), a.stats.end()), (std::vector<std::uint8_t>{1, 3, 7, 8, 15, 14}));
  const auto a148 = std::get<kinds::AreaModifierSettings>(settings(148));
  EXPECT_EQ(std::tuple(a148.radius_index, a148.duration_index), std::tuple(2, 0));
  EXPECT_EQ(std::get<kinds::AreaModifierSettings>(settings(21)).resist, 10u);

  EXPECT_EQ(std::get<kinds::RainSettings>(settings(68)), (kinds::RainSettings{17, 18, true}));
  EXPECT_EQ(std::get<kinds::MissileSettings>(settings(17)).sub_spell_index, 4);
  EXPECT_EQ(std::get<kinds::HoldSettings>(settings(28)),
            (kinds::HoldSettings{std::nullopt, std::pair<std::uint16_t, std::uint32_t>{6, 10}, 0x20, 0, 0, 1, 0, 1,
                                 0, 0, 0, 0, 2}));
  EXPECT_EQ(std::get<kinds::HoldSettings>(settings(117)),
            (kinds::HoldSettings{10, std::nullopt, 0x40, 1, 1, std::nullopt, 0, 0, 1, 0, 0, 1, 4}));
  EXPECT_EQ(std::get<kinds::HoldSettings>(settings(166)).d, 1);  // kind 27 shares the hold settings
  EXPECT_EQ(std::get<kinds::HoldSettings>(settings(113)).d, 0);
  EXPECT_EQ(std::get<kinds::CureSettings>(settings(26)), (kinds::CureSettings{false, 23}));
  EXPECT_EQ(std::get<kinds::AreaPulseSettings>(settings(9)), (kinds::AreaPulseSettings{true, 0, 1, 2}));
  EXPECT_EQ(std::get<kinds::HypnotizeSettings>(settings(154)), (kinds::HypnotizeSettings{true, std::nullopt}));
  EXPECT_EQ(std::get<kinds::ControlSettings>(settings(147)), (kinds::ControlSettings{0, 2, std::nullopt, true, false}));
  EXPECT_EQ(std::get<kinds::ControlSettings>(settings(84)), (kinds::ControlSettings{10, 1, true, true, true}));
  EXPECT_EQ(std::get<kinds::AreaStrikeSettings>(settings(92)).mode, 1);
  EXPECT_TRUE(std::get<kinds::RootsSettings>(settings(144)).area);
  EXPECT_TRUE(std::get<kinds::DispelSettings>(settings(82)).flag);
  EXPECT_TRUE(std::get<kinds::DetectSettings>(settings(100)).flag);
  EXPECT_TRUE(std::get<kinds::IllusionSettings>(settings(164)).flag);
  EXPECT_TRUE(std::get<kinds::ConfuseSettings>(settings(156)).area);
  EXPECT_EQ(std::get<kinds::GroupAbilitySettings>(settings(107)), (kinds::GroupAbilitySettings{150, false}));
}
