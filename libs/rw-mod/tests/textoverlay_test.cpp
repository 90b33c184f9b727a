#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.hpp"
#include "rw/mod/textoverlay.hpp"

namespace rw_mod {
namespace {

using test::bytes_of;

TextResult<TextOverlay> parse(std::uint16_t chunk, std::string_view json) { return TextOverlay::parse(chunk, bytes_of(json)); }

std::string error_of(std::uint16_t chunk, std::string_view json) {
  auto r = parse(chunk, json);
  return r.ok() ? "(accepted)" : r.error();
}

// An outline row object with `n` points and the given fields.
std::string outline_row(std::string_view fields, std::size_t n) {
  std::string pts;
  for (std::size_t i = 0; i < n; ++i) pts += (i ? "," : "") + std::string("[1,2]");
  return "{\"fields\":{" + std::string(fields) + "},\"points\":[" + pts + "]}";
}

TEST(TextOverlayParse, ReadsAliasesAndKeepsJsonKeyOrder) {
  auto r = parse(2002, R"({"chunk": 2002, "rows": [{"key": 12, "fields": {"casttime": 1500, "ManaCost": 40}}]})");
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->rows.size(), 1u);
  EXPECT_EQ(r->rows[0].key, 12u);
  const std::vector<FieldSet> want{{"ManaUsage", std::int64_t{40}}, {"CastTime", std::int64_t{1500}}};
  EXPECT_EQ(r->rows[0].fields, want);

  auto a = parse(2025, R"({"append_rows": [{"key": 310, "fields": {"SlotType": 2, "ItemID": 901}}]})");
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_EQ(a->append_rows.size(), 1u);
  EXPECT_TRUE(a->rows.empty());
}

TEST(TextOverlayParse, FileNameIsTheDecimalId) {
  EXPECT_EQ(TextOverlay::file_name(7), "7.json");
  EXPECT_EQ(TextOverlay::file_name(2002), "2002.json");
}

TEST(TextOverlayParse, TopLevelChecksInOrder) {
  struct Case {
    std::uint16_t chunk;
    std::string json;
    std::string error;
  };
  const std::vector<Case> cases = {
      {2002, "{", ""},  // JSON reader's own text; checked by prefix below
      {2002, "[]", "chunk 2002: the overlay must be a single JSON object"},
      {2003, R"({"chunk": 2002, "rows": []})", "chunk 2003: the file declares \"chunk\": 2002, which is not its own id"},
      {2002, R"({"chunk": "2002", "rows": []})", "chunk 2002: \"chunk\" must be an integer"},
      {2002, R"({"chunk": 2002.0, "rows": []})", "chunk 2002: \"chunk\" must be an integer"},
      {900, R"({"rows": []})", "chunk 900: no field map, so no row of it can be addressed by name"},
      {2008, R"({"rows": []})", "chunk 2008: no field map, so no row of it can be addressed by name"},
      {2002, R"({"rows": {}})", "chunk 2002: \"rows\" is not an array"},
      {2002, R"({"rows": [], "outline_sets": 3})", "chunk 2002: \"outline_sets\" is not an array"},
      {2002, R"({"chunk": 2002})", "chunk 2002: the overlay has no \"rows\", \"row_sets\" or \"outline_sets\" array"},
      {2030, R"({"rows": [{"key": 1, "fields": {"Bogus": 1}}]})",
       "chunk 2030 (building_polygon) has variable-length records; use \"outline_sets\" so every record carries its points"},
      {2002, R"({"outline_sets": [7]})",
       "chunk 2002 (spells) has fixed-size records; \"outline_sets\" is only for an outline chunk"},
      {2030, R"({"row_sets": [{"key": 1, "rows": []}]})",
       "chunk 2030 row_set 0: chunk 2030 (building_polygon) has variable-length records; a row set would drop the "
       "points it does not describe"},
      {2002, R"({"rows": [{"key": 1, "fields": {"ID": 1}}], "row_sets": [{"key": 1, "rows": []}]})",
       "chunk 2002: key 1 is addressed by both \"rows\" and \"row_sets\""},
      {2002, R"({"row_sets": [{"key": 4, "rows": []}, {"key": 4, "rows": []}]})",
       "chunk 2002: key 4 appears in \"row_sets\" twice"},
      {2030, R"({"outline_sets": [{"key": 4, "rows": []}, {"key": 4, "rows": []}]})",
       "chunk 2030: key 4 appears in \"outline_sets\" twice"},
      {2002, R"({"rows": [{"key": 1, "fields": {"Manna": 1}}]})", "chunk 2002 row 0: chunk 2002 (spells) has no field \"Manna\""},
      {2002, R"({"rows": [{"key": 1, "fields": {"ID": 1}}, {"key": 1, "fields": {"ID": 1}}, {"key": 2, "fields": {"ManaUsage": 70000}}, {"key": 3}]})",
       "chunk 2002 row 2: field \"ManaUsage\": 70000 is outside 0..=65535"},
      {2025, R"({"append_rows": [{"key": 310, "fields": {}}]})", "chunk 2025 append row 0: the row sets no field"},
  };
  for (const Case& c : cases) {
    const std::string got = error_of(c.chunk, c.json);
    if (c.error.empty()) {
      EXPECT_TRUE(got.starts_with("chunk 2002: not valid JSON: ")) << got;
    } else {
      EXPECT_EQ(got, c.error) << c.json;
    }
  }
  // More than 1,000,000 entries over the four arrays is refused before any is read.
  std::string big = R"({"rows": [)";
  for (int i = 0; i < 600'000; ++i) big += i ? ",0" : "0";
  big += R"(], "append_rows": [)";
  for (int i = 0; i < 400'001; ++i) big += i ? ",0" : "0";
  big += "]}";
  EXPECT_EQ(error_of(2002, big), "chunk 2002: 1000001 rows; the maximum is 1000000");
}

TEST(TextOverlayParse, AcceptsEmptyAndAppendOnlyFiles) {
  for (std::string_view json : {R"({"rows": []})", R"({"append_rows": []})", R"({"chunk": null, "row_sets": []})",
                                R"({"rows": [{"key": 1, "fields": {"ID": 1}}], "append_rows": [{"key": 1, "fields": {"ID": 1}}],
                                   "row_sets": [{"key": 2, "rows": [{"fields": {}}]}]})"}) {
    auto r = parse(2002, json);
    EXPECT_TRUE(r.ok()) << json << ": " << r.error();
  }
}

TEST(TextOverlayParse, RowErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(5)", "a row must be an object"},
      {R"({"key": -1, "fields": {"ID": 1}})", "the row has no integer \"key\""},
      {R"({"key": 1.5, "fields": {"ID": 1}})", "the row has no integer \"key\""},
      {R"({"fields": {"ID": 1}})", "the row has no integer \"key\""},
      {R"({"key": 70000, "fields": {"ID": 1}})", "key 70000 is outside the chunk's u16 key range 0..=65535"},
      {R"({"key": 1})", "the row has no \"fields\" object"},
      {R"({"key": 1, "fields": []})", "the row has no \"fields\" object"},
      {R"({"key": 1, "fields": {}})", "the row sets no field"},
      {R"({"key": 1, "fields": {"SpellID": 1, "id": 2}})", "field \"SpellID\" is set twice"},
      {R"({"key": 1, "fields": {"ManaUsage": 3.0}})", "field \"ManaUsage\": expected an integer, got 3.0"},
      {R"({"key": 1, "fields": {"ManaUsage": "3"}})", "field \"ManaUsage\": expected an integer, got \"3\""},
      {R"({"key": 1, "fields": {"ManaUsage": -1}})", "field \"ManaUsage\": -1 is outside 0..=65535"},
      {R"({"key": 1, "fields": {"ManaUsage": 18446744073709551615}})",
       "field \"ManaUsage\": expected an integer, got 18446744073709551615"},
      {R"({"key": 1, "fields": {"Faction": 256}})", "field \"Faction\": 256 is outside 0..=255"},
      {R"({"key": 1, "fields": {"SkillReq": "00ff00ff00ff00ff00ff00f"}})", "field \"SkillReq\": odd-length hex"},
      {R"({"key": 1, "fields": {"SkillReq": "zz"}})", "field \"SkillReq\": bad hex digit"},
      {R"({"key": 1, "fields": {"SkillReq": "00ff00ff00ff00ff00ff00"}})",
       "field \"SkillReq\": 11 bytes of hex; the field holds exactly 12"},
      {R"({"key": 1, "fields": {"SkillReq": 12}})", "field \"SkillReq\": expected a hex string, got 12"},
  };
  for (const auto& [row, error] : cases) {
    EXPECT_EQ(error_of(2002, R"({"rows": [)" + row + "]}"), "chunk 2002 row 0: " + error) << row;
  }
  // Inside a set the key may be left out, must match when given, and a row
  // without fields is allowed.
  EXPECT_EQ(error_of(2025, R"({"row_sets": [{"key": 3, "rows": [{"key": 4, "fields": {}}]}]})"),
            "chunk 2025 row_set 0: row 0: the row names key 4, but its set's key is 3");
  EXPECT_EQ(error_of(2025, R"({"row_sets": [{"rows": []}]})"), "chunk 2025 row_set 0: the row set has no integer \"key\"");
  EXPECT_EQ(error_of(2025, R"({"row_sets": [{"key": 3}]})"), "chunk 2025 row_set 0: the row set has no \"rows\" array");
  EXPECT_EQ(error_of(2025, R"({"row_sets": [[]]})"), "chunk 2025 row_set 0: a row set must be an object");
  auto set = parse(2025, R"({"row_sets": [{"key": 3, "rows": [{"fields": {}}, {"key": 3, "fields": {"ItemID": 5}}]}]})");
  ASSERT_TRUE(set.ok()) << set.error();
  ASSERT_EQ(set->row_sets[0].rows.size(), 2u);
  EXPECT_EQ(set->row_sets[0].rows[0].key, 3u);
  EXPECT_TRUE(set->row_sets[0].rows[0].fields.empty());
}

TEST(TextOverlayParse, ConvertsValuesByKind) {
  auto value = [](std::uint16_t chunk, std::string_view fields) -> FieldValue {
    auto r = parse(chunk, R"({"rows": [{"key": 1, "fields": {)" + std::string(fields) + "}}]}");
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r->rows[0].fields.back().value : FieldValue{};
  };
  EXPECT_EQ(value(2002, R"("Faction": 255)"), FieldValue(std::int64_t{255}));
  EXPECT_EQ(value(2004, R"("Strength": -32768)"), FieldValue(std::int64_t{-32768}));
  EXPECT_EQ(error_of(2004, R"({"rows": [{"key": 1, "fields": {"Strength": 40000}}]})"),
            "chunk 2004 row 0: field \"Strength\": 40000 is outside -32768..=32767");
  // SkillReq is 12 bytes: either letter case.
  std::vector<std::uint8_t> pattern;
  for (int i = 0; i < 6; ++i) pattern.insert(pattern.end(), {0x00, 0xFF});
  EXPECT_EQ(value(2002, R"("SkillReq": "00ff00ff00ff00ff00ff00ff")"), FieldValue(BytesValue{pattern}));
  EXPECT_EQ(value(2002, R"("SkillReq": "00FF00FF00FF00FF00FF00FF")"), FieldValue(BytesValue{pattern}));
}

TEST(TextOverlayParse, TextFieldsUseTheRowsCodePage) {
  auto text = [](std::string_view fields) {
    return parse(2016, R"({"rows": [{"key": 1, "fields": {)" + std::string(fields) + "}}]}");
  };
  // A 50-byte field takes 50 bytes without a terminator, refuses 51.
  auto full = text(R"("Tag": ")" + std::string(50, 'a') + "\"");
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(std::get<TextValue>(full->rows[0].fields[0].value).bytes, std::vector<std::uint8_t>(50, 'a'));
  EXPECT_EQ(text(R"("Tag": ")" + std::string(51, 'a') + "\"").error(),
            "chunk 2016 row 0: field \"Tag\": \"" + std::string(51, 'a') + "\" is 51 bytes in windows-1252; the field holds 50");

  // Language 5 (windows-1251) encodes Cyrillic strictly; a character the
  // page lacks sends the whole text through windows-1252 with references.
  auto cyr = text(R"("Language": 5, "Tag": "Да")");
  ASSERT_TRUE(cyr.ok()) << cyr.error();
  std::vector<std::uint8_t> want{0xC4, 0xE0};
  want.resize(50, 0);
  EXPECT_EQ(std::get<TextValue>(cyr->rows[0].fields[1].value).bytes, want);
  auto mixed = text(R"("LanguageID": 5, "Tag": "Дé")");
  ASSERT_TRUE(mixed.ok()) << mixed.error();
  std::vector<std::uint8_t> ref;
  for (char c : std::string("&#1044;")) ref.push_back(static_cast<std::uint8_t>(c));
  ref.push_back(0xE9);  // é in windows-1252
  ref.resize(50, 0);
  EXPECT_EQ(std::get<TextValue>(mixed->rows[0].fields[1].value).bytes, ref);
  // Without a language, characters outside windows-1252 become references,
  // and the length counts them.
  EXPECT_EQ(text(R"("Tag": ")" + std::string(44, 'a') + "Жx\"").error(),
            "chunk 2016 row 0: field \"Tag\": \"" + std::string(44, 'a') + "Жx\" is 52 bytes in windows-1252; the field holds 50");
  // In a windows-1251 row the message names that page.
  EXPECT_EQ(text(R"("Language": 5, "Tag": ")" + std::string(51, 'a') + "\"").error(),
            "chunk 2016 row 0: field \"Tag\": \"" + std::string(51, 'a') + "\" is 51 bytes in windows-1251; the field holds 50");
  // The older layout's names are accepted by the reader.
  auto older = text(R"("StringID": 1, "Text": "hi")");
  ASSERT_TRUE(older.ok()) << older.error();
  EXPECT_EQ(older->rows[0].fields[0].name, "StringID");
  EXPECT_EQ(std::get<TextValue>(older->rows[0].fields[1].value).bytes.size(), 64u);
}

TEST(TextOverlayParse, OutlineSets) {
  const std::string ok_row = outline_row(R"("OutlineID": 1)", 3);
  auto r = parse(2030, R"({"outline_sets": [{"key": 7, "rows": [)" + outline_row(R"("PolygonID": 2, "bCastShadow": 1)", 4) +
                           "," + ok_row + "]}]}");
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->outline_sets[0].rows.size(), 2u);
  EXPECT_EQ(r->outline_sets[0].rows[0].points.size(), 4u);
  EXPECT_EQ(r->outline_sets[0].rows[0].row.key, 7u);
  EXPECT_EQ(r->outline_sets[0].rows[0].points[0], (OutlinePoint{1, 2}));

  std::string six;
  for (int i = 0; i < 6; ++i) six += (i ? "," : "") + ok_row;
  std::string p256 = outline_row(R"("OutlineID": 1)", 256);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[" + six + "]", "the outline set has 6 polygons; the maximum is 5"},
      {"[" + ok_row + "," + outline_row(R"("OutlineID": 7)", 3) + "]", "row 1: OutlineID 7 is outside 1..=5"},
      {"[" + outline_row(R"("OutlineID": 0)", 3) + "]", "row 0: OutlineID 0 is outside 1..=5"},
      {"[" + ok_row + "," + ok_row + "]", "row 1: OutlineID 1 appears twice"},
      {"[" + outline_row(R"("bCastShadow": 1)", 3) + "]", "row 0: \"OutlineID\" must be an integer in 1..=5"},
      {"[" + outline_row(R"("OutlineID": 1, "Count": 3)", 3) + "]", "row 0: \"Count\" is derived from points and may not be set"},
      {"[" + outline_row(R"("OutlineID": 1, "bCastShadow": 2)", 3) + "]", "row 0: \"bCastShadow\" must be 0 or 1"},
      {"[" + outline_row(R"("OutlineID": 1)", 2) + "]", "row 0: 2 points; the range is 3..=255"},
      {"[" + p256 + "]", "row 0: 256 points; the range is 3..=255"},
      {R"([{"fields": {"OutlineID": 1}}])", "row 0: \"points\" must be an array"},
      {R"([{"fields": {"OutlineID": 1}, "points": [[1,2],[3,4],5]}])", "row 0 point 2: expected [x, y]"},
      {R"([{"fields": {"OutlineID": 1}, "points": [[1,2],[3,4],[1,2,3]]}])", "row 0 point 2: expected exactly [x, y]"},
      {R"([{"fields": {"OutlineID": 1}, "points": [[1,2],[3,40000],[1,2]]}])",
       "row 0 point 1: coordinate 40000 is outside -32768..=32767"},
      {R"([{"fields": {"OutlineID": 1}, "points": [[1.5,2],[3,4],[1,2]]}])", "row 0 point 0: coordinate 0 is not an integer"},
      {R"([{"fields": {"OutlineID": 1}, "points": [[1,2],[3,4],[1,"2"]]}])", "row 0 point 2: coordinate 1 is not an integer"},
  };
  for (const auto& [rows, error] : cases) {
    EXPECT_EQ(error_of(2030, R"({"outline_sets": [{"key": 7, "rows": )" + rows + "}]}"), "chunk 2030 outline_set 0: " + error)
        << rows;
  }
  EXPECT_EQ(error_of(2030, R"({"outline_sets": [3]})"), "chunk 2030 outline_set 0: an outline set must be an object");
  EXPECT_EQ(error_of(2030, R"({"outline_sets": [{"key": 1}]})"), "chunk 2030 outline_set 0: the outline set has no \"rows\" array");
}

TEST(TextOverlayWrite, WritesLittleEndianInsideTheRecord) {
  std::vector<std::uint8_t> rec(8, 0xAA);
  ASSERT_TRUE(overlay::write_value(rec, 4, rw_data::FieldKind::U16, 0, FieldValue(std::int64_t{0x1234})).ok());
  EXPECT_EQ(rec, (std::vector<std::uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 0x34, 0x12, 0xAA, 0xAA}));
  ASSERT_TRUE(overlay::write_value(rec, 0, rw_data::FieldKind::I32, 0, FieldValue(std::int64_t{-2})).ok());
  EXPECT_EQ(rec[0], 0xFE);
  EXPECT_EQ(rec[3], 0xFF);
  ASSERT_TRUE(overlay::write_value(rec, 4, rw_data::FieldKind::F32, 0, FieldValue(1.0f)).ok());
  EXPECT_EQ(rec[7], 0x3F);

  const auto before = rec;
  auto outside = overlay::write_value(rec, 7, rw_data::FieldKind::U16, 0, FieldValue(std::int64_t{1}));
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error().display(), "rw error [schema]: field outside the record");
  auto overflow = overlay::write_value(rec, SIZE_MAX, rw_data::FieldKind::U8, 0, FieldValue(std::int64_t{1}));
  ASSERT_FALSE(overflow.ok());
  EXPECT_EQ(overflow.error().kind(), rw_core::ErrorKind::Internal);
  EXPECT_EQ(overflow.error().context(), std::vector<std::string>{"field offset overflow"});
  EXPECT_EQ(rec, before);
}

TEST(TextOverlayIdentity, FirstIntegerFieldIsTheKey) {
  EXPECT_EQ(overlay::identity_key(2002), (std::pair<std::string_view, overlay::KeyKind>{"SpellID", overlay::KeyKind::U16}));
  EXPECT_EQ(overlay::identity_key(2061).second, overlay::KeyKind::U32);
  EXPECT_EQ(overlay::identity_key(2023).second, overlay::KeyKind::U8);
  EXPECT_EQ(overlay::identity_key(2008).second, overlay::KeyKind::None);
  EXPECT_EQ(overlay::identity_field(2029), std::optional<std::string_view>("BuildingID"));
  EXPECT_EQ(overlay::identity_field(5000), std::nullopt);
}

}  // namespace
}  // namespace rw_mod
