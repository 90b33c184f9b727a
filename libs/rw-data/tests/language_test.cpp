#include <gtest/gtest.h>

#include "cff_fixture.hpp"
#include "rw/data/database.hpp"
#include "rw/data/language.hpp"

using namespace rw_data;
using namespace rw_data::language;

TEST(Language, StaticTable) {
  ASSERT_NE(language::language(2), nullptr);
  EXPECT_EQ(language::language(2)->code, "fra");
  EXPECT_EQ(language::language(2)->name, "Fran\xc3\xa7" "ais");
  EXPECT_EQ(language::language(6)->code, "pol");
  EXPECT_FALSE(language::language(5)->base_font);
  EXPECT_EQ(language::language(7), nullptr);
}

TEST(Language, StartsInEnglish) {
  EXPECT_EQ(text_language(), 1);
  EXPECT_EQ(audio_language(), 1);
  EXPECT_EQ(install_language(), 1);
  EXPECT_TRUE(text_present(1));
  EXPECT_FALSE(text_present(0));
  EXPECT_TRUE(audio_present(1));
}

TEST(Language, SettersRefuseUnknownIdsAndReportChanges) {
  EXPECT_FALSE(set_text_language(7));
  EXPECT_EQ(text_language(), 1);
  EXPECT_FALSE(set_text_language(1));
  EXPECT_TRUE(set_text_language(4));
  EXPECT_EQ(text_language(), 4);
  EXPECT_FALSE(set_audio_language(200));
  EXPECT_TRUE(set_audio_language(0));
  EXPECT_EQ(audio_language(), 0);
  EXPECT_EQ(font_code(0xE9), 0xE9);
}

TEST(Language, Masks) {
  set_install_language(3);
  set_text_present(0);
  EXPECT_TRUE(text_present(3));
  EXPECT_FALSE(text_present(1));
  set_audio_present(1u << 6);
  EXPECT_TRUE(audio_present(6));
  EXPECT_TRUE(audio_present(3));

  set_font_present(0);
  EXPECT_TRUE(font_present(0));
  EXPECT_FALSE(font_present(5));
  set_text_present((1u << 5) | (1u << 2));
  EXPECT_FALSE(text_selectable(5));
  EXPECT_TRUE(text_selectable(2));
  set_font_present(1u << 5);
  EXPECT_TRUE(font_present(5));
  EXPECT_TRUE(text_selectable(5));

  // Languages 31 and above share bit 31.
  EXPECT_FALSE(text_present(40));
  set_text_present(1u << 31);
  EXPECT_TRUE(text_present(40));
  EXPECT_TRUE(text_present(31));
}

TEST(Language, TextMapItemNameAndScan) {
  cff::Bytes text;
  for (const auto& row : {cff::text_row(1, 0, "eins"), cff::text_row(1, 1, "one"), cff::text_row(1, 2, "un"),
                          cff::text_row(2, 0, "zwei"), cff::text_row(2, 1, "two"), cff::text_row(3, 0, "drei"),
                          cff::text_row(4, 3, "cuatro"), cff::text_row(4, 1, "four"), cff::text_row(4, 2, "quatre"),
                          cff::text_row(4, 2, "later")}) {
    cff::append(text, row);
  }
  cff::Bytes items = cff::item_row(10, 2);
  cff::append(items, cff::item_row(11, 99));
  Database db = Database::parse(cff::container({{2003, items}, {2016, text}})).value();

  testing::internal::CaptureStderr();
  auto map = db.text_map(2);
  EXPECT_EQ(map, (std::map<std::uint16_t, std::string>{{1, "un"}, {2, "two"}, {3, "drei"}, {4, "quatre"}}));
  set_install_language(3);
  EXPECT_EQ(db.text_map(0).at(4), "cuatro");
  EXPECT_EQ(db.text_map(5).at(2), "two");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  EXPECT_TRUE(set_text_language(2));
  EXPECT_EQ(db.text_map_now().at(1), "un");
  EXPECT_EQ(db.text_now(4), "quatre");
  testing::internal::CaptureStderr();
  EXPECT_EQ(db.item_name(10), "two");
  EXPECT_EQ(db.item_name(11), std::nullopt);  // no text in any language
  EXPECT_EQ(db.item_name(12), std::nullopt);  // no such item
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(scan_text_languages(db), 0b1111u);
  Database empty = Database::parse(cff::container({})).value();
  EXPECT_TRUE(empty.text_map(1).empty());
  EXPECT_EQ(empty.item_name(10), std::nullopt);
  EXPECT_EQ(scan_text_languages(empty), 0u);
}
