#include "rw/face/texts.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "rw/data/database.hpp"

namespace rw_face {
namespace {

using rw_data::FieldKind;

rw_data::Field text_field(std::string name, std::uint32_t len) {
  rw_data::Field f;
  f.kind = FieldKind::Text;
  f.len = len;
  f.name = std::move(name);
  return f;
}

rw_data::Field u8_field(std::string name) {
  rw_data::Field f;
  f.kind = FieldKind::U8;
  f.name = std::move(name);
  return f;
}

// A text-table row laid out as [Language u8][Tag text 16][String text 32],
// or without the language byte.
struct Row {
  std::optional<std::uint8_t> language;
  std::string tag;
  std::string text;
};

rw_data::Database database(const std::vector<Row>& rows, std::uint16_t table_id = rw_data::kTextTableId) {
  rw_data::Table table;
  table.id = table_id;
  table.name = "text";
  for (const Row& row : rows) {
    std::vector<rw_data::Field> fields;
    rw_data::Bytes raw;
    if (row.language) {
      fields.push_back(u8_field("Language"));
      raw.push_back(*row.language);
    }
    fields.push_back(text_field("Tag", 16));
    fields.push_back(text_field("String", 32));
    const std::size_t at = raw.size();
    raw.resize(at + 48, 0);
    std::memcpy(raw.data() + at, row.tag.data(), row.tag.size());
    std::memcpy(raw.data() + at + 16, row.text.data(), row.text.size());
    table.records.push_back(rw_data::Record::from_raw(std::move(raw), table.records.size(), fields));
  }
  rw_data::Database db;
  db.tables.push_back(std::move(table));
  return db;
}

TEST(TagTexts, TrimmedLowerCaseKeysAndTheFirstRecordWins) {
  const auto db = database({{1, " Hello ", "Hello there. "},
                            {1, "HELLO", "Second"},
                            {0, "only_german", "Hallo"},
                            {std::nullopt, "Shared", "For all"},
                            {1, "   ", "blank tag"},
                            {1, "Caf\xc9", "cafe"}});
  const auto english = texts::tag_texts(db, 1);
  EXPECT_EQ(english.size(), 3u);
  EXPECT_EQ(english.at("hello"), "Hello there. ");
  EXPECT_EQ(english.at("shared"), "For all");
  // Windows-1252 0xC9 is a capital E with acute: it keeps its case.
  EXPECT_EQ(english.at("caf\xc3\x89"), "cafe");
  const auto german = texts::tag_texts(db, 0);
  EXPECT_EQ(german.size(), 2u);
  EXPECT_EQ(german.at("only_german"), "Hallo");
  EXPECT_EQ(german.at("shared"), "For all");
}

TEST(TagTexts, NoTextTableGivesNothing) {
  EXPECT_TRUE(texts::tag_texts(rw_data::Database{}, 1).empty());
  EXPECT_TRUE(texts::tag_texts(database({{1, "hello", "x"}}, 2003), 1).empty());
}

}  // namespace
}  // namespace rw_face
