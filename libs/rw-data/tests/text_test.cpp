#include <gtest/gtest.h>

#include <thread>

#include "cff_fixture.hpp"
#include "rw/data/database.hpp"
#include "rw/data/language.hpp"
#include "rw/core/text.hpp"

using namespace rw_data;
using namespace rw_data::language;

namespace {

Database texts(const std::vector<cff::Bytes>& rows) {
  cff::Bytes payload;
  for (const auto& r : rows) cff::append(payload, r);
  return Database::parse(cff::container({{2016, payload}})).value();
}

std::string utf8(char32_t c) {
  std::string s;
  rw_core::append_utf8(s, c);
  return s;
}

}  // namespace

TEST(CodePages, DecodePerLanguage) {
  const cff::Bytes e0{0xE0};
  const char32_t expected[] = {0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0x430, 0x155, 0xE0};
  for (std::uint8_t lang = 0; lang < 8; ++lang) EXPECT_EQ(decode_text(e0, lang), utf8(expected[lang])) << int(lang);
  // Bytes the pages leave unassigned decode to the C1 control of that number.
  EXPECT_EQ(decode_text(cff::Bytes{0x81, 0x8D}, 1), utf8(0x81) + utf8(0x8D));
  EXPECT_EQ(decode_text(cff::Bytes{0x98}, 5), utf8(0x98));
  EXPECT_EQ(decode_text(cff::Bytes{0x80, 0x9F}, 1), "\xe2\x82\xac\xc5\xb8");
  // Texts end at their first NUL; UTF-16 ones at their first NUL unit.
  EXPECT_EQ(decode_text(cff::Bytes{'a', 'b', 0, 'c'}, 1), "ab");
  EXPECT_EQ(decode_text(cff::Bytes{0xFF, 0xFE, 'h', 0, 'i', 0, 0, 0, 'x', 0}, 1), "hi");
  EXPECT_EQ(decode_text(cff::Bytes{0xEF, 0xBB, 0xBF, 0xD0, 0x96, 0, 0xD0}, 0), "\xd0\x96");
  EXPECT_EQ(decode_text(cff::Bytes{0xC0, 0xDF}, 5), "\xd0\x90\xd0\xaf");
}

TEST(CodePages, EveryByteRoundTripsInEveryPage) {
  for (std::uint8_t lang : {1, 5, 6}) {
    for (int b = 1; b < 256; ++b) {
      std::string s = decode_text(cff::Bytes{static_cast<std::uint8_t>(b)}, lang);
      auto back = encode_text(s, lang);
      ASSERT_TRUE(back) << int(lang) << " " << b;
      EXPECT_EQ(*back, cff::Bytes{static_cast<std::uint8_t>(b)}) << int(lang) << " " << b;
    }
  }
}

TEST(CodePages, EncodeAndFontCodes) {
  EXPECT_EQ(encode_text("\xd0\x96", 0), std::nullopt);
  EXPECT_EQ(encode_text("\xd0\x96", 5), cff::Bytes{0xC6});
  EXPECT_EQ(encode_text("Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87", 6), (cff::Bytes{'Z', 'a', 0xBF, 0xF3, 0xB3, 0xE6}));
  EXPECT_EQ(encode_text("", 1), cff::Bytes{});
  EXPECT_EQ(encode_text("\xff", 1), std::nullopt);  // malformed input has no byte

  struct Case {
    char32_t c;
    std::uint8_t lang;
    std::optional<std::uint8_t> code;
  };
  const Case cases[] = {
      {U'A', 5, 'A'},     {0xE9, 2, 0xE9},   {0x416, 0, std::nullopt}, {0x416, 5, 0xC6},
      {0x81, 1, 0x81},    {0x20AC, 1, 0x80}, {0xE9, 5, std::nullopt},  {0xA0, 6, 0xA0},
      {0xFF, 6, std::nullopt}, {0x100, 1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(font_code_in(c.c, c.lang), c.code) << std::hex << int(c.c) << " " << int(c.lang);
}

TEST(Texts, FallbackOrderAndOnceNotes) {
  Database db = texts({cff::text_row(7, 0, "Hallo"), cff::text_row(7, 1, "Hello"), cff::text_row(8, 0, "Nur")});
  struct Step {
    std::uint16_t id;
    std::uint8_t lang;
    std::optional<std::string> text;
    std::string note;
  };
  const Step steps[] = {
      {7, 2, "Hello", "runewarden: note: text 7 has no row in language 2; falling back to language 1 (logged once per language)\n"},
      {7, 2, "Hello", ""},
      {8, 2, "Nur", ""},
      {7, 3, "Hello", "runewarden: note: text 7 has no row in language 3; falling back to language 1 (logged once per language)\n"},
      {8, 0, "Nur", ""},
      {8, 1, "Nur", "runewarden: note: text 8 has no row in language 1; falling back to language 0 (logged once per language)\n"},
      {9, 4, std::nullopt, ""},
      {7, 0, "Hallo", ""},
  };
  for (const Step& s : steps) {
    testing::internal::CaptureStderr();
    auto got = db.text(s.id, s.lang);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), s.note) << s.id << "/" << int(s.lang);
    EXPECT_EQ(got, s.text) << s.id << "/" << int(s.lang);
  }
  EXPECT_EQ(db.text_exact(7, 2), std::nullopt);
  EXPECT_EQ(db.text_exact(7, 0), "Hallo");
}

TEST(Texts, InstallLanguageComesBeforeEnglish) {
  set_install_language(3);
  Database db = texts({cff::text_row(1, 0, "de"), cff::text_row(1, 1, "en"), cff::text_row(1, 3, "es"),
                       cff::text_row(2, 0, "nur de")});
  testing::internal::CaptureStderr();
  EXPECT_EQ(db.text(1, 4), "es");
  EXPECT_EQ(db.text(2, 5), "nur de");
  EXPECT_EQ(db.text(1, 1), "en");
  testing::internal::GetCapturedStderr();
}

TEST(Texts, RowsAndTablesWithoutTexts) {
  cff::Bytes empty_content = cff::text_row(3, 1, "");
  Database db = texts({empty_content, cff::text_row(4, 1, "first"), cff::text_row(4, 1, "second"),
                       cff::text_row(4, 5, "\xcf\xf0\xe8")});
  EXPECT_EQ(db.text(3, 1), "");  // a text, not none
  EXPECT_EQ(db.text_exact(4, 1), "first");
  EXPECT_EQ(db.text_exact(4, 5), "\xd0\x9f\xd1\x80\xd0\xb8");
  EXPECT_EQ(db.text_by_id(4).size(), 3u);
  EXPECT_TRUE(db.text_by_id(5).empty());

  EXPECT_EQ(texts({}).text(1, 1), std::nullopt);
  Database none = Database::parse(cff::container({{2003, cff::item_row(1, 1)}})).value();
  EXPECT_EQ(none.text(1, 1), std::nullopt);
  EXPECT_TRUE(none.text_by_id(1).empty());
  // An older-layout text table has no TextID: nothing is found by id.
  Database older = Database::parse(cff::container({{2016, cff::patterned(1, 66, 3)}})).value();
  EXPECT_EQ(older.table(2016)->layout, 1);
  for (std::uint16_t id = 0; id < 300; ++id) EXPECT_TRUE(older.text_by_id(id).empty());
}

TEST(Texts, DisplayTextUsesTheRowsLanguage) {
  const TableSpec& text = *fields::spec(2016);
  Record russian = Record::from_raw(cff::text_row(1, 5, "\xc6"), 0, text.fields);
  EXPECT_EQ(russian.display_text("Content"), "\xd0\x96");
  EXPECT_EQ(russian.display_text("TextID"), std::nullopt);
  EXPECT_EQ(russian.text_in("Content", 6), "\xc4\x86");
  EXPECT_EQ(russian.text_in("Mode", 6), std::nullopt);

  cff::Bytes unit(64, 0);
  cff::put_text(unit, 23, "Ork\xe9");
  Record units = Record::from_raw(unit, 0, fields::spec(2024)->fields);
  EXPECT_EQ(units.display_text("Description"), "Ork\xc3\xa9");
}

TEST(Texts, IndexIsBuiltOnceUnderConcurrentLookups) {
  std::vector<cff::Bytes> rows;
  for (std::uint16_t i = 0; i < 200; ++i) rows.push_back(cff::text_row(i, 1, "t" + std::to_string(i)));
  Database db = texts(rows);
  EXPECT_FALSE(db.text_index.built());
  std::vector<std::thread> threads;
  std::vector<int> good(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (std::uint16_t i = 0; i < 200; ++i) good[t] += db.text_exact(i, 1) == "t" + std::to_string(i);
    });
  }
  for (auto& th : threads) th.join();
  for (int g : good) EXPECT_EQ(g, 200);
  EXPECT_TRUE(db.text_index.built());
}
