#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rw/data/schema.hpp"
#include "rw/data/schema_source.hpp"

using namespace rw_data;

namespace {

// The width of a written kind ("u16", "text[50]").
std::uint32_t written_width(const std::string& kind) {
  if (kind == "u8" || kind == "i8") return 1;
  if (kind == "u16" || kind == "i16") return 2;
  if (kind == "u32" || kind == "i32" || kind == "f32") return 4;
  auto open = kind.find('[');
  EXPECT_NE(open, std::string::npos) << kind;
  return static_cast<std::uint32_t>(std::stoul(kind.substr(open + 1)));
}

// Checks the written offsets of one layout against the running sum of the
// widths, and the sum against the record size.
void check_layout(std::uint16_t id, const std::string& text, std::uint32_t size) {
  std::uint32_t running = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(", ", start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    auto c2 = item.rfind(':');
    auto c1 = item.rfind(':', c2 - 1);
    EXPECT_EQ(std::stoul(item.substr(c2 + 1)), running) << id << " " << item;
    running += written_width(item.substr(c1 + 1, c2 - c1 - 1));
    start = end + 2;
  }
  EXPECT_EQ(running, size) << "table " << id;
}

}  // namespace

TEST(Schema, WrittenOffsetsAddUpToEveryRecordSize) {
  std::set<std::uint16_t> ids;
  for (const TableSource& t : schema_sources()) {
    ids.insert(t.id);
    check_layout(t.id, t.fields, t.record_size);
    if (t.older_size != 0) check_layout(t.id, t.older_fields, t.older_size);
  }
  EXPECT_EQ(ids.size(), 54u);
  EXPECT_EQ(schema_sources().size(), 54u);
}

TEST(Schema, SpecCoversExactlyTheTablesWithASchema) {
  const std::set<int> without = {2007, 2008, 2009, 2010, 2011, 2019, 2020, 2021, 2038, 2043,
                                 2045, 2046, 2060, 2066, 2068, 2069, 2070, 2071};
  for (int id = 1990; id <= 2080; ++id) {
    const TableSpec* s = fields::spec(static_cast<std::uint16_t>(id));
    const bool expected = id >= 2001 && id <= 2072 && !without.contains(id);
    ASSERT_EQ(s != nullptr, expected) << id;
    if (!s) continue;
    EXPECT_EQ(s->id, id);
    // Bound offsets agree with the record size, and the first field is an integer identity.
    BoundList b = bound_fields(s->fields);
    EXPECT_EQ(b.back().offset + b.back().width(), s->record_size) << id;
    EXPECT_TRUE(s->fields[0].kind == FieldKind::U8 || s->fields[0].kind == FieldKind::U16 ||
                s->fields[0].kind == FieldKind::U32)
        << id;
  }
  EXPECT_EQ(fields::spec(0xFFFF), nullptr);
}

TEST(Schema, SpecialLayouts) {
  const TableSpec* text = fields::spec(2016);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->name, "text");
  EXPECT_EQ(text->record_size, 566);
  ASSERT_EQ(text->older_sizes, std::vector<std::uint16_t>{66});
  ASSERT_EQ(text->older_fields.size(), 2u);
  EXPECT_EQ(text->older_fields[1].name, "Text");
  EXPECT_EQ(text->older_fields[1].len, 64u);
  EXPECT_EQ(text->fields[4].name, "String");
  EXPECT_EQ(text->fields[4].aliases, std::vector<std::string>{"Content"});

  for (std::uint16_t id : {2030, 2057}) {
    const TableSpec* s = fields::spec(id);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->variable);
    EXPECT_EQ(s->record_size, 5);
    BoundList b = bound_fields(s->fields, true, 12);
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[4].name, "Coords2D");
    EXPECT_EQ(b[4].kind, FieldKind::Bytes);
    EXPECT_EQ(b[4].len, 12u);
    EXPECT_EQ(b[4].offset, 5u);
  }
  int others = 0;
  for (const TableSource& t : schema_sources()) others += (t.older_size != 0 || t.variable) ? 1 : 0;
  EXPECT_EQ(others, 3);

  const TableSpec* a = fields::spec(2027);
  const TableSpec* b = fields::spec(2037);
  EXPECT_EQ(a->name, "race_extension_2027");
  EXPECT_EQ(b->name, "race_extension");
  ASSERT_EQ(a->fields.size(), b->fields.size());
  for (std::size_t i = 0; i < a->fields.size(); ++i) EXPECT_EQ(a->fields[i].name, b->fields[i].name);
}

TEST(Schema, NamesMatchIgnoringAsciiCaseOnly) {
  EXPECT_TRUE(names_match("ItemID", "itemid"));
  EXPECT_TRUE(names_match("ITEMID", "ItemID"));
  EXPECT_FALSE(names_match("ItemID", "ItemI"));
  EXPECT_FALSE(names_match("Item_D", "Item D"));
  // Bytes outside A-Z are compared as they are.
  EXPECT_FALSE(names_match("\xc3\x84", "\xc3\xa4"));
}
