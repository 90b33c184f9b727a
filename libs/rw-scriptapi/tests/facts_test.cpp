#include <gtest/gtest.h>

#include "rw/scriptapi/persist.hpp"
#include "rw/scriptapi/pump.hpp"

namespace rw_scriptapi::pump {
namespace {

TEST(Facts, ClassesGiveKindIntervalReadsAndMarks) {
  struct Case {
    const char* name;
    CondKind kind;
    std::uint32_t interval;
    DbRead db;
    bool once;
    std::uint8_t spend;
  };
  const Case cases[] = {
      {"CGdsFigureAlive", CondKind::Fresh, 600, DbRead::None, false, 0},
      {"CGdsConditionLogicalAnd", CondKind::And, 60, DbRead::None, false, 0},
      {"CGdsConditionLogicalOr", CondKind::Or, 60, DbRead::None, false, 0},
      {"CGdsDialogAnswer", CondKind::Event, 0, DbRead::None, false, 0},
      {"CGdsClanMember", CondKind::Plain, 30, DbRead::None, false, 1},
      {"CGdsIsInfoTextActive", CondKind::Plain, 1, DbRead::None, false, 0},
      {"CGdsFigureChangeEquip", CondKind::Plain, 60, DbRead::None, false, 0},  // an action row
      {"CGdsDbVariable", CondKind::Plain, 60, DbRead::Var, true, 0},
      {"CGdsDbTimeElapsed", CondKind::Plain, 600, DbRead::Var, true, 0},
      {"CGdsQuestBookLookup", CondKind::Plain, 60, DbRead::Quest, true, 0},
      {"CGdsPlayerCashRequest", CondKind::Plain, 60, DbRead::Copper, true, 0},
      {"CGdsInventoryLookup", CondKind::Plain, 10, DbRead::None, true, 0},
      {"CGdsPlayerHasBuiltBuilding", CondKind::Plain, 100, DbRead::None, false, 0},
      {"CGdsPlayerHasAttrib", CondKind::Plain, 60, DbRead::None, false, 0},
      {"CGdsTimeOfDay", CondKind::Fresh, 600, DbRead::None, false, 0},
      {"FigureAlive", CondKind::Plain, 60, DbRead::None, false, 0},  // no prefix
      {"CGds", CondKind::Plain, 60, DbRead::None, false, 0},
      {"cgdsfigurealive", CondKind::Plain, 60, DbRead::None, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t f = facts_of(c.name);
    EXPECT_EQ(kind_of(f), c.kind);
    EXPECT_EQ(default_interval(f), c.interval);
    EXPECT_EQ(db_read_of(f), c.db);
    EXPECT_EQ(once_per_tick(f), c.once);
    EXPECT_EQ(spend_of(f), c.spend);
    EXPECT_EQ((f >> 49) & 0x7F, 0u);
  }
  EXPECT_EQ(facts_of("CGdsClanMember"), (std::uint64_t{1} << 56) | 30);
  EXPECT_EQ(facts_of("CGdsDbVariable"), (std::uint64_t{1} << 48) | (std::uint64_t{1} << 40) | 60);
}

TEST(Facts, EveryConditionRowGivesItsIntervalAndEveryActionSixty) {
  for (const persist::ClassRow& row : persist::class_table()) {
    SCOPED_TRACE(row.name);
    const std::uint64_t f = facts_of("CGds" + std::string(row.name));
    EXPECT_EQ(default_interval(f), row.kind == persist::NodeKind::Condition ? row.interval : 60u);
  }
}

TEST(Facts, FiveEventClasses) {
  for (const char* name : {"CGdsFigureDeadEvent", "CGdsDialogBegin", "CGdsDialogAnswer", "CGdsDialogEnd",
                           "CGdsAvatarLocalTeleport"}) {
    EXPECT_TRUE(is_event(name)) << name;
    EXPECT_EQ(kind_of(facts_of(name)), CondKind::Event);
  }
  EXPECT_FALSE(is_event("CGdsFigureAlive"));
  EXPECT_FALSE(is_event("CGdsDialogBegin "));
}

}  // namespace
}  // namespace rw_scriptapi::pump
