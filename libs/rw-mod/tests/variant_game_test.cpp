#include "rw/mod/variant_game.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace rw_mod {
namespace {

using test::Scratch;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

TEST(SaveCheck, Cases) {
  struct Case {
    Strings entries;
    std::optional<std::string> running;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{"mod-a", "overhaul:b"}, "b", std::nullopt},
      {{"mod-a", "overhaul:b"}, std::nullopt,
       "this savegame belongs to the game variant \"b\"; start that variant to load it"},
      {{"overhaul:a", "overhaul:b"}, "b", "this savegame belongs to the game variant \"a\"; \"b\" is running"},
      {{"overhaul", "Overhaul:b"}, "b", "this savegame belongs to the original game; the game variant \"b\" is running"},
      {{"overhaul", "Overhaul:b"}, std::nullopt, std::nullopt},
      {{"overhaul:"}, std::nullopt, "this savegame belongs to the game variant \"\"; start that variant to load it"},
      {{"overhaul:"}, "", std::nullopt},
      {{"overhaul:x"}, " x ", "this savegame belongs to the game variant \"x\"; \" x \" is running"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(variant::check_save(c.entries, c.running), c.refusal)
        << ::testing::PrintToString(c.entries) << " / " << c.running.value_or("(none)");
  }
}

TEST(SaveCheck, FoldersAndOverridePackages) {
  Scratch dir;
  EXPECT_EQ(variant::save_folder("/saves", "x"), fs::path("/saves/variants/x"));
  EXPECT_TRUE(variant::override_paks(dir.root()).empty());
  dir.write("overrides/b.elpak", "");
  dir.write("overrides/a.ELPAK", "");
  dir.write("overrides/c.txt", "");
  dir.mkdir("overrides/d.elpak");
  EXPECT_EQ(variant::override_paks(dir.root()),
            (std::vector<fs::path>{dir / "overrides/a.ELPAK", dir / "overrides/b.elpak"}));
}

TEST(DatabaseReportLines, OneLineOrMore) {
  rw_data::Database db;
  rw_data::Table items;
  items.name = "Items";
  items.id = 2003;
  db.tables.push_back(items);
  DatabaseReport plain = variant::report_of(db);
  EXPECT_EQ(plain.lines(), (Strings{"GameData.cff: 1 tables, 0 records"}));

  db.tables[0].tail = {1, 2, 3};
  db.undecoded.push_back(rw_data::Undecoded{2050, {}, 0, 0, 0});
  db.undecoded.push_back(rw_data::Undecoded{2061, {}, 0, 0, 0});
  const DatabaseReport r = variant::report_of(db);
  EXPECT_EQ(r.unread_chunks, (std::vector<std::uint16_t>{2050, 2061}));
  EXPECT_EQ(r.lines(), (Strings{"GameData.cff: 1 tables, 0 records",
                                "GameData.cff: chunk(s) [2050, 2061] have no field map here and are kept unread",
                                "GameData.cff: table 2003 (Items) has 3 byte(s) that fit no whole record; kept unread "
                                "(a changed record layout?)"}));
}

}  // namespace
}  // namespace rw_mod
