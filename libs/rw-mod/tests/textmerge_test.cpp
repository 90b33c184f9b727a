#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../../rw-data/tests/cff_fixture.hpp"
#include "fixtures.hpp"
#include "rw/mod/textmerge.hpp"

namespace rw_mod {
namespace {

using cff::Bytes;
using test::bytes_of;

TextOverlay overlay_of(std::uint16_t chunk, std::string_view json) {
  auto r = TextOverlay::parse(chunk, bytes_of(json));
  if (!r.ok()) ADD_FAILURE() << r.error();
  return r.ok() ? std::move(*r) : TextOverlay{};
}

rw_data::Database database(const std::vector<cff::Chunk>& chunks) { return rw_data::Database::parse(cff::container(chunks)).value(); }

Bytes spell(std::uint16_t id, std::uint16_t mana) {
  Bytes r(76, 0);
  cff::put_u16(r, 0, id);
  cff::put_u16(r, 16, mana);
  return r;
}

Bytes equipment(std::uint16_t unit, std::uint8_t slot, std::uint16_t item) {
  return {static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(unit >> 8), slot, static_cast<std::uint8_t>(item),
          static_cast<std::uint8_t>(item >> 8)};
}

Bytes rows(std::initializer_list<Bytes> list) {
  Bytes out;
  for (const Bytes& b : list) cff::append(out, b);
  return out;
}

// The records of a table as (bytes, index) for comparison.
std::vector<std::pair<Bytes, std::size_t>> records_of(const rw_data::Database& db, std::uint16_t id) {
  std::vector<std::pair<Bytes, std::size_t>> out;
  for (const auto& r : db.table(id)->records) out.emplace_back(r.raw, r.index);
  return out;
}

std::vector<Bytes> raw_of(const rw_data::Database& db, std::uint16_t id) {
  std::vector<Bytes> out;
  for (const auto& r : db.table(id)->records) out.push_back(r.raw);
  return out;
}

TEST(TextMerge, TwoModsOnOneRow) {
  const auto base = [] { return database({{2002, rows({spell(11, 1), spell(12, 2)})}}); };
  auto a = overlay_of(2002, R"({"rows": [{"key": 12, "fields": {"ManaUsage": 40}}]})");
  auto b = overlay_of(2002, R"({"rows": [{"key": 12, "fields": {"CastTime": 1500}}]})");
  auto merged = textoverlay::merge_text_overlays(base(), {{"a", {a}}, {"b", {b}}});
  ASSERT_TRUE(merged.ok()) << merged.error().display();
  const auto& rec = merged->database.table(2002)->records[1];
  EXPECT_EQ(rec.u16("ManaUsage"), 40);
  EXPECT_EQ(rec.u32("CastTime"), 1500u);
  ASSERT_EQ(merged->conflicts.size(), 1u);
  const RowConflict want{2002, 12, "spells", {{"a", {"ManaUsage"}, false}, {"b", {"CastTime"}, false}}, {}, true};
  EXPECT_EQ(merged->conflicts[0], want);
  ASSERT_EQ(merged->deltas.size(), 1u);
  EXPECT_EQ(merged->deltas[0], (OverlayChunkDelta{2002, "spells", 2, 1, 1, 0, 2}));
  EXPECT_EQ(merged->rows_touched, 1u);
  EXPECT_EQ(merged->rule.size(), 410u);

  // Both naming one field: the later value stays and the field is named.
  auto b2 = overlay_of(2002, R"({"rows": [{"key": 12, "fields": {"ManaCost": 50}}]})");
  auto again = textoverlay::merge_text_overlays(base(), {{"a", {a}}, {"b", {b2}}});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->database.table(2002)->records[1].u16("ManaUsage"), 50);
  EXPECT_EQ(again->conflicts[0].fields, std::vector<std::string>{"ManaUsage"});

  // One mod writing one row twice (two overlays) names the mod twice.
  auto twice = textoverlay::merge_text_overlays(base(), {{"a", {a, b2}}});
  ASSERT_TRUE(twice.ok());
  ASSERT_EQ(twice->conflicts.size(), 1u);
  EXPECT_EQ(twice->conflicts[0].writers[0].mod_id, "a");
  EXPECT_EQ(twice->conflicts[0].writers[1].mod_id, "a");
}

TEST(TextMerge, RowSetThenSingleRowAndAppends) {
  // Units 300, 310 (two records), 320 (one record).
  const auto base = database({{2025, rows({equipment(300, 0, 1), equipment(310, 0, 2), equipment(310, 1, 3),
                                           equipment(320, 0, 4)})}});
  auto a = overlay_of(2025, R"({"row_sets": [{"key": 310, "rows": [{"fields": {"SlotType": 5, "ItemID": 50}},
                                                                   {"fields": {"SlotType": 6}}]}]})");
  auto b = overlay_of(2025, R"({"rows": [{"key": 310, "fields": {"ItemID": 77}}],
                                 "append_rows": [{"key": 300, "fields": {"ItemID": 8}}, {"key": 999, "fields": {"ItemID": 9}}]})");
  auto merged = textoverlay::merge_text_overlays(base.clone(), {{"a", {a}}, {"b", {b}}});
  ASSERT_TRUE(merged.ok()) << merged.error().display();
  const std::vector<std::pair<Bytes, std::size_t>> want = {
      {equipment(300, 0, 1), 0}, {equipment(300, 0, 8), 1}, {equipment(310, 5, 77), 2},
      {equipment(310, 6, 0), 3}, {equipment(320, 0, 4), 4}, {equipment(999, 0, 9), 5}};
  EXPECT_EQ(records_of(merged->database, 2025), want);
  ASSERT_EQ(merged->conflicts.size(), 1u);
  EXPECT_EQ(merged->conflicts[0].fields, (std::vector<std::string>{"ItemID", "SlotType"}));
  EXPECT_TRUE(merged->conflicts[0].writers[0].replaces);
  // Appended rows make no row state.
  EXPECT_EQ(merged->rows_touched, 1u);
  EXPECT_EQ(merged->deltas[0], (OverlayChunkDelta{2025, "unit_equipment", 4, 1, 3, 2, 2}));

  // An empty row set deletes the key; rows_added does not go below 0.
  auto del = overlay_of(2025, R"({"row_sets": [{"key": 310, "rows": []}]})");
  auto removed = textoverlay::merge_text_overlays(base.clone(), {{"a", {del}}});
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(raw_of(removed->database, 2025), (std::vector<Bytes>{equipment(300, 0, 1), equipment(320, 0, 4)}));
  EXPECT_EQ(removed->deltas[0].rows_added, 0u);
  EXPECT_EQ(removed->deltas[0].rows_touched, 1u);

  // A single-row change for an absent key appends a zeroed record.
  auto add = overlay_of(2025, R"({"rows": [{"key": 400, "fields": {"ItemID": 3}}, {"key": 400, "fields": {"SlotType": 2}}]})");
  auto added = textoverlay::merge_text_overlays(base.clone(), {{"a", {add}}});
  ASSERT_TRUE(added.ok());
  EXPECT_EQ(raw_of(added->database, 2025).back(), equipment(400, 2, 3));
  EXPECT_EQ(added->deltas[0].rows_added, 1u);
  EXPECT_EQ(added->deltas[0].rows_touched, 1u);
  EXPECT_EQ(added->conflicts.size(), 1u);
}

TEST(TextMerge, OutlineSetsBuildRecordsFromPoints) {
  const auto base = database({{2030, rows({cff::outline_row(6, 1, {{0, 0}, {1, 1}, {2, 2}}), cff::outline_row(7, 1, {{9, 9}}),
                                           cff::outline_row(7, 2, {}), cff::outline_row(8, 1, {})})}});
  auto ov = overlay_of(2030, R"({"outline_sets": [{"key": 7, "rows": [
      {"fields": {"OutlineID": 1, "bCastShadow": 1}, "points": [[1, 2], [3, 4], [5, 6], [-7, -8]]},
      {"fields": {"OutlineID": 2}, "points": [[10, 20], [30, 40], [50, 60]]}]}]})");
  auto merged = textoverlay::merge_text_overlays(base.clone(), {{"a", {ov}}});
  ASSERT_TRUE(merged.ok()) << merged.error().display();
  const auto& recs = merged->database.table(2030)->records;
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[1].raw.size() + recs[2].raw.size(), 38u);
  Bytes first{7, 0, 1, 1, 4};
  for (int v : {1, 2, 3, 4, 5, 6, -7, -8}) cff::push_u16(first, static_cast<std::uint16_t>(v));
  EXPECT_EQ(recs[1].raw, first);
  EXPECT_EQ(recs[2].raw[4], 3);
  EXPECT_EQ(recs[2].points(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{10, 20}, {30, 40}, {50, 60}}));
  EXPECT_EQ(recs[3].u16("BuildingID"), 8);
  EXPECT_EQ(recs[2].index, 2u);
  EXPECT_EQ(merged->deltas[0].fields_touched, 3u);  // OutlineID, bCastShadow, points

  auto none = overlay_of(2030, R"({"outline_sets": [{"key": 7, "rows": []}]})");
  auto removed = textoverlay::merge_text_overlays(base.clone(), {{"a", {none}}});
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(removed->database.table(2030)->records.size(), 2u);
}

TEST(TextMerge, NewTableGoesToTheEnd) {
  auto ov = overlay_of(2018, R"({"rows": [{"key": 5, "fields": {"SpellID": 9}}]})");
  auto b = overlay_of(2018, R"({"rows": [{"key": 5, "fields": {"SpellID": 10}}]})");
  auto merged = textoverlay::merge_text_overlays(database({{2002, spell(1, 1)}, {2025, equipment(1, 1, 1)}}), {{"a", {ov}}, {"b", {b}}});
  ASSERT_TRUE(merged.ok()) << merged.error().display();
  const auto& tables = merged->database.tables;
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[2].id, 2018);
  EXPECT_EQ(tables[2].name, "item_spell_reference");
  EXPECT_EQ(tables[2].records[0].raw, (Bytes{5, 0, 10, 0}));
  EXPECT_EQ(tables[2].records[0].u16("SpellID"), 10);
  EXPECT_EQ(merged->deltas[0], (OverlayChunkDelta{2018, "item_spell_reference", 0, 1, 0, 1, 1}));
  ASSERT_EQ(merged->conflicts.size(), 1u);
  EXPECT_FALSE(merged->conflicts[0].in_baseline);
}

TEST(TextMerge, FailuresPrintWithTheirPlace) {
  auto older = overlay_of(2016, R"({"rows": [{"key": 1, "fields": {"ID": 1, "Text": "x"}}]})");
  auto r = textoverlay::merge_text_overlays(database({}), {{"a", {older}}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "rw error [schema]: chunk 2016: no field \"Text\"");

  // A record too short for its field.
  rw_data::Database db;
  rw_data::Table t;
  t.id = 2002;
  t.name = "spells";
  t.record_size = 10;
  t.records.push_back(rw_data::Record::from_raw(Bytes{12, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, rw_data::fields::spec(2002)->fields));
  db.tables.push_back(std::move(t));
  auto short_rec = textoverlay::merge_text_overlays(std::move(db), {{"a", {overlay_of(2002, R"({"rows": [{"key": 12, "fields": {"ManaUsage": 1}}]})")}}});
  ASSERT_FALSE(short_rec.ok());
  EXPECT_EQ(short_rec.error().display(), "rw error [schema]: field outside the record: chunk 2002 key 12 field ManaUsage");

  TextOverlay unknown;
  unknown.chunk = 2008;
  auto no_map = textoverlay::merge_text_overlays(database({}), {{"a", {unknown}}});
  ASSERT_FALSE(no_map.ok());
  EXPECT_EQ(no_map.error().display(), "rw error [schema]: chunk 2008: no field map");

  TextOverlay many;
  many.chunk = 2030;
  OutlineSet set{7, {OutlineRow{OverlayRow{7, {{"OutlineID", std::int64_t{1}}}}, std::vector<OutlinePoint>(256)}}};
  many.outline_sets.push_back(set);
  auto limit = textoverlay::merge_text_overlays(database({}), {{"a", {many}}});
  ASSERT_FALSE(limit.ok());
  EXPECT_EQ(limit.error().display(), "rw error [limit]: outline point count exceeds one byte");
}

TEST(TextMerge, TheMergedTextsAreLookedUpAfresh) {
  auto db = database({{2016, cff::text_row(100, 1, "Sword")}});
  ASSERT_EQ(db.text_exact(100, 1), "Sword");
  auto ov = overlay_of(2016, R"({"rows": [{"key": 100, "fields": {"Content": "Blade"}}, {"key": 101, "fields": {"Language": 1, "String": "Shield"}}]})");
  auto merged = textoverlay::merge_text_overlays(std::move(db), {{"a", {ov}}});
  ASSERT_TRUE(merged.ok());
  EXPECT_EQ(merged->database.text_exact(100, 1), "Blade");
  EXPECT_EQ(merged->database.text_exact(101, 1), "Shield");
}

// The merge as written out by scanning the table for every change, beside
// the library's indexed merge, on random changes that also rewrite keys.
std::vector<Bytes> scan_merge(std::vector<Bytes> table, const std::vector<TextOverlay>& overlays) {
  auto key = [](const Bytes& r) { return static_cast<std::uint64_t>(r[0] | (r[1] << 8)); };
  auto make = [](std::uint64_t k, const OverlayRow& row) {
    Bytes r = equipment(static_cast<std::uint16_t>(k), 0, 0);
    for (const FieldSet& f : row.fields) {
      const auto v = static_cast<std::uint64_t>(std::get<std::int64_t>(f.value));
      if (f.name == "UnitID") r[0] = static_cast<std::uint8_t>(v), r[1] = static_cast<std::uint8_t>(v >> 8);
      if (f.name == "SlotType") r[2] = static_cast<std::uint8_t>(v);
      if (f.name == "ItemID") r[3] = static_cast<std::uint8_t>(v), r[4] = static_cast<std::uint8_t>(v >> 8);
    }
    return r;
  };
  for (const TextOverlay& ov : overlays) {
    for (const OverlayRow& row : ov.rows) {
      auto it = std::find_if(table.begin(), table.end(), [&](const Bytes& r) { return key(r) == row.key; });
      if (it == table.end()) it = table.insert(table.end(), equipment(static_cast<std::uint16_t>(row.key), 0, 0));
      const Bytes changed = make(key(*it), row);
      for (const FieldSet& f : row.fields) {
        if (f.name == "UnitID") (*it)[0] = changed[0], (*it)[1] = changed[1];
        if (f.name == "SlotType") (*it)[2] = changed[2];
        if (f.name == "ItemID") (*it)[3] = changed[3], (*it)[4] = changed[4];
      }
    }
    for (const RowSet& set : ov.row_sets) {
      std::size_t p = table.size();
      std::vector<Bytes> kept;
      for (std::size_t i = 0; i < table.size(); ++i) {
        if (key(table[i]) == set.key) {
          p = std::min(p, kept.size());
        } else {
          kept.push_back(table[i]);
        }
      }
      p = std::min(p, kept.size());
      std::vector<Bytes> added;
      for (const OverlayRow& row : set.rows) added.push_back(make(set.key, row));
      kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(p), added.begin(), added.end());
      table = std::move(kept);
    }
    for (const OverlayRow& row : ov.append_rows) {
      std::size_t at = table.size();
      for (std::size_t i = 0; i < table.size(); ++i) {
        if (key(table[i]) == row.key) at = i + 1;
      }
      table.insert(table.begin() + static_cast<std::ptrdiff_t>(at), make(row.key, row));
    }
  }
  return table;
}

TEST(TextMerge, IndexedMergeMatchesAFullScan) {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 40; ++round) {
    std::vector<Bytes> table;
    for (int i = 0; i < 30; ++i) table.push_back(equipment(static_cast<std::uint16_t>(pick(12)), static_cast<std::uint8_t>(i), 0));
    std::vector<TextOverlay> overlays;
    for (int o = 0; o < 4; ++o) {
      auto row = [&](bool keyed) {
        std::string fields = "\"ItemID\": " + std::to_string(pick(1000));
        if (pick(4) == 0) fields += ", \"UnitID\": " + std::to_string(pick(14));
        if (pick(2) == 0) fields += ", \"SlotType\": " + std::to_string(pick(9));
        return std::string("{") + (keyed ? "\"key\": " + std::to_string(pick(14)) + ", " : "") + "\"fields\": {" + fields + "}}";
      };
      std::string json = "{\"rows\": [";
      for (int i = 0, n = pick(6); i < n; ++i) json += (i ? "," : "") + row(true);
      json += "], \"row_sets\": [";
      std::vector<int> set_keys;
      for (int k = 0; k < 14; ++k) {
        if (pick(5) == 0 && json.find("\"key\": " + std::to_string(k) + ",") == std::string::npos) set_keys.push_back(k);
      }
      for (std::size_t i = 0; i < set_keys.size(); ++i) {
        json += (i ? "," : "") + std::string("{\"key\": ") + std::to_string(set_keys[i]) + ", \"rows\": [";
        for (int r = 0, n = pick(3); r < n; ++r) json += (r ? "," : "") + row(false);
        json += "]}";
      }
      json += "], \"append_rows\": [";
      for (int i = 0, n = pick(5); i < n; ++i) json += (i ? "," : "") + row(true);
      json += "]}";
      overlays.push_back(overlay_of(2025, json));
    }
    Bytes payload;
    for (const Bytes& b : table) cff::append(payload, b);
    auto merged = textoverlay::merge_text_overlays(database({{2025, payload}}), {{"a", overlays}});
    ASSERT_TRUE(merged.ok()) << merged.error().display();
    EXPECT_EQ(raw_of(merged->database, 2025), scan_merge(table, overlays)) << "round " << round;
    const auto& recs = merged->database.table(2025)->records;
    for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i].index, i);
  }
}

TEST(TextMerge, ManyInsertsAtOnePlaceKeepTheirOrder) {
  // Enough appends after one key to use up the room between two records.
  TextOverlay ov;
  ov.chunk = 2025;
  for (std::int64_t i = 0; i < 70'000; ++i) ov.append_rows.push_back(OverlayRow{1, {{"ItemID", i % 65'536}}});
  auto merged = textoverlay::merge_text_overlays(database({{2025, rows({equipment(1, 0, 7), equipment(2, 0, 8)})}}), {{"a", {ov}}});
  ASSERT_TRUE(merged.ok());
  const auto& recs = merged->database.table(2025)->records;
  ASSERT_EQ(recs.size(), 70'002u);
  EXPECT_EQ(recs.front().u16("ItemID"), 7);
  EXPECT_EQ(recs.back().u16("ItemID"), 8);
  bool ordered = true;
  for (std::size_t i = 1; i + 1 < recs.size(); ++i) ordered = ordered && recs[i].u16("ItemID") == (i - 1) % 65'536;
  EXPECT_TRUE(ordered);
}

TEST(TextMergeLoader, RetailTables) {
  EXPECT_TRUE(loader::opens(2041, 1));
  EXPECT_TRUE(loader::opens(2041, 2));
  EXPECT_FALSE(loader::opens(2041, 3));
  EXPECT_FALSE(loader::opens(2030, 1));
  EXPECT_TRUE(loader::opens(2005, 9));
  EXPECT_TRUE(loader::opens_id(2016));
  EXPECT_FALSE(loader::opens_id(2030));
  int ids = 0;
  for (std::uint16_t id = 2000; id < 2100; ++id) ids += loader::opens_id(id) ? 1 : 0;
  EXPECT_EQ(ids, 25);
}

}  // namespace
}  // namespace rw_mod
