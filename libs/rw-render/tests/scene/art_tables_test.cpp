#include <gtest/gtest.h>

#include "rw/lua/lua.hpp"
#include "rw/render/scene/art_tables.hpp"
#include "scene/art_support.hpp"
#include "support/chunk40_writer.hpp"

namespace {

using art_support::GameFolder;
using rw_core::ErrorKind;
namespace art = rw_render::art;

rw_core::Result<std::vector<art::Row>> table_of(std::string_view text, const std::string& path = "script/t.lua") {
  GameFolder game;
  game.add(path, text);
  return art::lua_table(game.vfs(), path);
}

// The first row's value.
rw_lua::Value first_row(std::string_view text) {
  auto rows = table_of(text);
  EXPECT_TRUE(rows.ok());
  if (!rows || rows->empty()) return {};
  return (*rows)[0].second;
}

}  // namespace

TEST(ArtTables, ErrorsCarryThePathAndKind) {
  const auto no_table = table_of("return 5", "script/sql_race.lua");
  ASSERT_FALSE(no_table.ok());
  EXPECT_EQ(no_table.error(), rw_core::Error(ErrorKind::Schema, "script/sql_race.lua returns no table"));
  EXPECT_FALSE(table_of("x = 1").ok());  // returns nothing

  const auto broken = table_of("return {", "script/sql_head.lua");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().kind(), ErrorKind::Parse);
  EXPECT_TRUE(broken.error().context().at(0).starts_with("script/sql_head.lua: ")) << broken.error().display();

  GameFolder empty;
  const auto missing = art::lua_table(empty.vfs(), "script/none.lua");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), empty.vfs().read_virtual("script/none.lua").error());
}

TEST(ArtTables, ScriptsThatLoopOrBalloonFailWithTheBudgetError) {
  for (const char* text : {"while 1 do end return {}", "local t = {} local i = 0 while 1 do i = i + 1 t[i] = strrep(\"x\", 1048576) end"}) {
    const auto rows = table_of(text, "script/sql_item.lua");
    ASSERT_FALSE(rows.ok()) << text;
    EXPECT_EQ(rows.error().kind(), ErrorKind::Parse);
    EXPECT_TRUE(rows.error().context().at(0).starts_with("script/sql_item.lua: ")) << rows.error().display();
  }
}

TEST(ArtTables, TheFirstReturnedTableGivesThePairs) {
  const auto rows = table_of("return { a = 1 }, { b = 2 }");
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].first.to_bytes().value()->view(), "a");
}

TEST(ArtTables, PrecompiledChunksRunWhateverTheirName) {
  namespace c40 = rw_lua::test_support::chunk40;
  // return { [3] = { animset = "knight" } }
  c40::Function main;
  main.strings = {"animset", "knight"};
  main.code = {c40::iu(c40::CREATETABLE, 1), c40::is(c40::PUSHINT, 3),    c40::iu(c40::CREATETABLE, 1),
               c40::iu(c40::PUSHSTRING, 0),  c40::iu(c40::PUSHSTRING, 1), c40::iu(c40::SETMAP, 1),
               c40::iu(c40::SETMAP, 1),      c40::iu(c40::RETURN, 0),     c40::iu(c40::END)};
  GameFolder game;
  game.add("script/sql_item.txt", c40::write(main));
  const auto rows = art::lua_table(game.vfs(), "script/sql_item.txt");
  ASSERT_TRUE(rows.ok()) << rows.error().display();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].first.as_number(), 3.0);
  EXPECT_EQ(art::field((*rows)[0].second, "animset"), "knight");
}

TEST(ArtTables, FieldsReadRawAndConvert) {
  const rw_lua::Value row = first_row(
      "return { { text = \"knight\", int = 12, real = 2.5, spaced = \" 40 \", junk = \"40x\", sub = {}, "
      "high = \"a\\255b\" } }");
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::optional<double> number;
  };
  const Case cases[] = {
      {"text", "knight", std::nullopt}, {"int", "12", 12.0},     {"real", "2.5", 2.5},
      {"spaced", " 40 ", 40.0},         {"junk", "40x", std::nullopt}, {"sub", std::nullopt, std::nullopt},
      {"missing", std::nullopt, std::nullopt}, {"high", "a\xEF\xBF\xBD" "b", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(art::field(row, c.name), c.text) << c.name;
    EXPECT_EQ(art::number_field(row, c.name), c.number) << c.name;
  }
  const rw_lua::Value number = rw_lua::Value::number(3);
  EXPECT_EQ(art::field(number, "text"), std::nullopt);
  EXPECT_EQ(art::number_field(number, "text"), std::nullopt);
}

TEST(ArtTables, AMetatableNeverSuppliesAField) {
  const rw_lua::Value row = first_row(
      "--!lua55\nlocal row = setmetatable({}, { __index = { meshmale = \"m\", cat = 4 } })\nreturn { row }");
  ASSERT_TRUE(row.is_table());
  EXPECT_EQ(art::field(row, "meshmale"), std::nullopt);
  EXPECT_EQ(art::number_field(row, "cat"), std::nullopt);
}
