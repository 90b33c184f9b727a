#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "cff_fixture.hpp"
#include "rw/data/record.hpp"

using namespace rw_data;

namespace {

Record item_record(cff::Bytes raw) { return Record::from_raw(std::move(raw), 0, fields::spec(2003)->fields); }

Field make(std::string name, FieldKind kind, std::uint32_t len = 0, std::vector<std::string> aliases = {}) {
  Field f;
  f.name = std::move(name);
  f.kind = kind;
  f.len = len;
  f.aliases = std::move(aliases);
  return f;
}

}  // namespace

TEST(Record, LookupIgnoresCaseAndFindsAliases) {
  Record r = item_record(cff::item_row(0x1234, 0x0BB8));
  for (const char* name : {"ItemID", "itemid", "ITEMID"}) EXPECT_EQ(r.u16(name), 0x1234) << name;
  EXPECT_EQ(r.u16("NameID"), 0x0BB8);
  EXPECT_EQ(r.field("nameid")->offset, 4u);
  EXPECT_EQ(r.field("nameid")->name, "StringID");
  EXPECT_EQ(r.field("NoSuchField"), nullptr);
  EXPECT_EQ(r.u16("NoSuchField"), std::nullopt);

  // A field's own name wins over another field's alias, whatever the order.
  std::vector<Field> clash = {make("A", FieldKind::U8, 0, {"B"}), make("B", FieldKind::U8)};
  Record c = Record::from_raw({1, 2}, 7, clash);
  EXPECT_EQ(c.u8("b"), 2);
  EXPECT_EQ(c.u8("a"), 1);
  EXPECT_EQ(c.index, 7u);
}

TEST(Record, TypedGettersReadFixedWidthsAtTheOffset) {
  cff::Bytes raw = cff::item_row(1, 2);
  raw[21] = 0x99;  // SetID, the last field (u8)
  cff::put_u32(raw, 13, 0xFFFFFFFE);
  Record r = item_record(raw);
  // u16 on a u8 field reads the field's byte and the next one.
  EXPECT_EQ(r.u16("ItemType1"), raw[2] | (raw[3] << 8));
  EXPECT_EQ(r.u8("SetID"), 0x99);
  EXPECT_EQ(r.i8("SetID"), static_cast<std::int8_t>(0x99));
  EXPECT_EQ(r.u16("SetID"), std::nullopt);
  EXPECT_EQ(r.u32("SellValue"), 0xFFFFFFFEu);
  EXPECT_EQ(r.i16("SellValue"), -2);
  ASSERT_TRUE(r.raw_field("BuyValue"));
  EXPECT_EQ(r.raw_field("BuyValue")->size(), 4u);

  // A record cut inside a field: earlier fields read, that one and later ones don't.
  raw.resize(14);
  Record shortened = item_record(raw);
  EXPECT_EQ(shortened.u8("Flags"), raw[12]);
  EXPECT_EQ(shortened.u32("SellValue"), std::nullopt);
  EXPECT_EQ(shortened.raw_field("SellValue"), std::nullopt);
  EXPECT_EQ(shortened.u16("BuyValue"), std::nullopt);
  EXPECT_EQ(shortened.value("SellValue"), std::nullopt);
}

TEST(Record, TextFields) {
  const TableSpec& text = *fields::spec(2016);
  cff::Bytes row = cff::text_row(1, 1, "Caf\xe9", "Hello");
  Record r = Record::from_raw(row, 0, text.fields);
  EXPECT_EQ(r.string("Handle"), "Hello" + std::string(45, '\0'));
  EXPECT_EQ(r.string_display("Handle"), "Hello");
  EXPECT_EQ(r.string_display("Content"), "Caf\xc3\xa9");
  EXPECT_EQ(r.string("TextID"), std::nullopt);
  EXPECT_EQ(r.string_display("Missing"), std::nullopt);

  // Bytes after the first NUL are decoded too.
  cff::put_text(row, 4, std::string("ab\0cd", 5));
  EXPECT_EQ(Record::from_raw(row, 0, text.fields).string("Tag")->substr(0, 5), std::string("ab\0cd", 5));

  // Byte-order marks pick UTF-8 and UTF-16.
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"\xef\xbb\xbf\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {std::string("\xff\xfe\x41\x00\x16\x04", 6), "A\xd0\x96"},
      {std::string("\xfe\xff\x00\x41\x04\x16", 6), "A\xd0\x96"},
      {"\xef\xbb\xbf\xff", "\xef\xbf\xbd"},  // malformed UTF-8
  };
  for (const Case& c : cases) {
    cff::Bytes tagged = cff::text_row(1, 1, "");
    cff::put_text(tagged, 4, c.bytes);
    EXPECT_EQ(Record::from_raw(tagged, 0, text.fields).string_display("Tag"), c.expected) << c.bytes;
  }
}

TEST(Record, JsonValuesByKind) {
  std::vector<Field> f = {make("U", FieldKind::U32), make("I", FieldKind::I16), make("S", FieldKind::I8),
                          make("F", FieldKind::F32), make("B", FieldKind::Bytes, 12), make("T", FieldKind::Text, 4),
                          make("Inf", FieldKind::F32), make("W", FieldKind::I32)};
  cff::Bytes raw(4 + 2 + 1 + 4 + 12 + 4 + 4 + 4, 0);
  cff::put_u32(raw, 0, 4000000000u);
  cff::put_u16(raw, 4, 0xFFFB);
  raw[6] = 0x80;
  float half = 0.5f;
  std::memcpy(raw.data() + 7, &half, 4);
  raw[11] = 0x01;
  raw[12] = 0xAB;
  cff::put_text(raw, 23, std::string("ok\0\0", 4));
  float inf = std::numeric_limits<float>::infinity();
  std::memcpy(raw.data() + 27, &inf, 4);
  cff::put_u32(raw, 31, 0x80000000u);
  Record r = Record::from_raw(raw, 0, f);

  EXPECT_EQ(*r.value("U"), nlohmann::json(4000000000u));
  EXPECT_EQ(*r.value("I"), nlohmann::json(-5));
  EXPECT_EQ(*r.value("S"), nlohmann::json(-128));
  EXPECT_EQ(*r.value("F"), nlohmann::json(0.5));
  EXPECT_EQ(r.f32("F"), 0.5f);
  EXPECT_EQ(*r.value("B"), nlohmann::json("01ab00000000000000000000"));
  EXPECT_EQ(*r.value("T"), nlohmann::json(std::string("ok\0\0", 4)));
  EXPECT_TRUE(r.value("Inf")->is_null());
  EXPECT_EQ(*r.value("W"), nlohmann::json(-2147483648LL));
  EXPECT_EQ(r.value("nope"), std::nullopt);
}

TEST(Record, PointsOnlyForOutlineRecords) {
  EXPECT_TRUE(item_record(cff::item_row(1, 1)).points().empty());
  Record r(cff::outline_row(1, 0, {{3, 4}, {-5, 6}}),
           std::make_shared<const BoundList>(bound_fields(fields::spec(2030)->fields, true, 8)), 0);
  EXPECT_EQ(r.points(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{3, 4}, {-5, 6}}));
  // Items that do not lie inside the record give nothing.
  r.raw.resize(10);
  EXPECT_TRUE(r.points().empty());
}
