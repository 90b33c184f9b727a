#include <gtest/gtest.h>

#include "rw/scriptapi/vars.hpp"

namespace rw_scriptapi {
namespace {

using rw_save::scripts::QuestBook;
using rw_save::scripts::QuestRow;
using vars::Scope;

QuestRow row(std::uint32_t platform, std::uint32_t quest, std::uint32_t state, std::uint16_t solved = 0,
             std::uint16_t order = 0, std::uint16_t extra = 0) {
  QuestRow r;
  r.owner = platform;
  r.quest_id = quest;
  r.state = state;
  r.extra = {solved, order, extra};
  return r;
}

TEST(Vars, ScopesKeepSeparateEntriesAndIgnoreIdsWhereTheyCarryNone) {
  Vars v;
  v.set(Scope::game(), "gate", std::int64_t{1});
  v.set(Scope::platform(), "gate", std::string("open"));
  v.set(Scope::other_platform(4), "gate", std::int64_t{4});
  v.set(Scope::other_platform(5), "gate", std::int64_t{5});
  EXPECT_EQ(v.vars.size(), 4u);
  EXPECT_EQ(v.get(Scope{Scope::kPlatform, 77}, "gate"), std::optional<vars::VarValue>(std::string("open")));
  EXPECT_EQ(v.get(Scope{Scope::kGame, 9}, "gate"), std::optional<vars::VarValue>(std::int64_t{1}));
  EXPECT_EQ(v.get(Scope::other_platform(5), "gate"), std::optional<vars::VarValue>(std::int64_t{5}));
  EXPECT_EQ(v.get(Scope::other_platform(6), "gate"), std::nullopt);

  v.set(Scope{Scope::kGame, 3}, "gate", std::int64_t{2});  // replaces, does not add
  EXPECT_EQ(v.vars.size(), 4u);
  EXPECT_EQ(v.get(Scope::game(), "gate"), std::optional<vars::VarValue>(std::int64_t{2}));
}

TEST(Vars, ScopesOrderByTagThenId) {
  EXPECT_LT(Scope::game(), (Scope{Scope::kIndexed, 0}));
  EXPECT_LT((Scope{Scope::kIndexed, 1}), (Scope{Scope::kIndexed, 2}));
  EXPECT_LT((Scope{Scope::kIndexed, 9}), Scope::platform());
  EXPECT_LT(Scope::platform(), Scope::other_platform(0));
  EXPECT_EQ((Scope{Scope::kPlatform, 1}), (Scope{Scope::kPlatform, 2}));
}

TEST(Vars, ResetRemovesOnlyWhatExists) {
  Vars v;
  v.set(Scope::game(), "a", std::int64_t{1});
  const auto before = v.vars;
  v.reset(Scope::game(), "missing");
  v.reset(Scope::platform(), "a");
  EXPECT_EQ(v.vars, before);
  v.reset(Scope::game(), "a");
  EXPECT_TRUE(v.vars.empty());
}

TEST(Vars, LoadingTakesTheFirstNonZeroPlatformAndItsLatestRows) {
  Vars v;
  QuestBook book;
  book.head = 3;
  book.rows = {row(0, 1, 2), row(7, 12, 2), row(9, 5, 3), row(7, 12, 3), row(7, 13, 400)};
  v.load_quest_book(book);
  EXPECT_EQ(v.platform, 7u);
  EXPECT_EQ(v.quests, (std::map<std::uint32_t, std::uint8_t>{{12, 3}, {13, 255}}));
  EXPECT_EQ(v.book, book);

  Vars keep;
  keep.platform = 4;
  keep.load_quest_book(QuestBook{0, {row(0, 1, 2), row(4, 2, 1)}});
  EXPECT_EQ(keep.platform, 4u);
  EXPECT_EQ(keep.quests, (std::map<std::uint32_t, std::uint8_t>{{2, 1}}));
}

TEST(Vars, QuestBookMergesScriptStatesWithoutChangingTheLoadedBook) {
  Vars v;
  v.load_quest_book(QuestBook{10, {row(7, 30, 3, 2, 1, 5), row(9, 1, 2, 0, 4, 77), row(7, 31, 4, 1, 2),
                                   row(7, 32, 2, 0, 3)}});
  v.set_quest(30, 4);  // solved now: solved count goes up
  v.set_quest(31, 4);  // was solved already: count stays
  // quest 32 has no state any more after a reload without it
  v.quests.erase(32);
  v.set_quest(50, 4);  // new, solved
  v.set_quest(40, 2);  // new
  v.set_quest(45, 0);  // state 0 without a row: no row

  const QuestBook out = v.quest_book();
  const std::vector<QuestRow> expected = {
      row(7, 30, 4, 3, 1, 5), row(7, 31, 4, 1, 2), row(7, 32, 0, 0, 3),
      row(7, 40, 2, 0, 10),   row(7, 50, 4, 1, 11), row(9, 1, 2, 0, 4, 77),
  };
  EXPECT_EQ(out.rows, expected);
  EXPECT_EQ(out.head, 12u);
  EXPECT_EQ(v.quest_book(), out);  // the stored book is unchanged
}

TEST(Vars, QuestBookCountersSaturate) {
  Vars v;
  v.load_quest_book(QuestBook{UINT32_MAX, {row(2, 1, 3, UINT16_MAX)}});
  v.set_quest(1, 4);
  v.set_quest(8, 3);
  v.set_quest(9, 3);
  const QuestBook out = v.quest_book();
  ASSERT_EQ(out.rows.size(), 3u);
  EXPECT_EQ(out.rows[0].extra[0], UINT16_MAX);
  EXPECT_EQ(out.rows[1].extra[1], UINT16_MAX);
  EXPECT_EQ(out.rows[2].extra[1], UINT16_MAX);
  EXPECT_EQ(out.head, UINT32_MAX);
}

}  // namespace
}  // namespace rw_scriptapi
