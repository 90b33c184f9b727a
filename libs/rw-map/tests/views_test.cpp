#include <gtest/gtest.h>

#include <functional>

#include "map_builder.hpp"
#include "rw/map/views.hpp"

namespace {

using namespace rw_map;
using mapfix::P;

// The message of a failed parse, or "" when it succeeded.
template <class T>
std::string failure(const ViewResult<T>& r) {
  return r.ok() ? std::string() : r.error().message;
}

TEST(Views, ShortPayloadsNameTheFirstMissingField) {
  const Bytes b9 = mapfix::records(1, 9, 1);
  auto first = [](const Bytes& b, std::size_t n) { return ByteSpan(b).first(n); };
  struct Case {
    std::function<std::string()> run;
    std::string message;
  };
  const Bytes side3 = P().u16(3).u8(0).fill(4, 1);
  const std::vector<Case> cases = {
      {[&] { return failure(TileLayer::parse(2, first(b9, 1))); }, "map tile layer payload too short for mapSize: need 2, have 1"},
      {[&] { return failure(TileLayer::parse(2, first(b9, 2))); }, "map tile layer payload too short for flags: need 1, have 2"},
      {[&] { return failure(TileLayer::parse(2, side3)); }, "map tile layer payload too short for tiles: need 12, have 7"},
      {[&] { return failure(SlotColumn::parse(6, 0, 4, first(b9, 7))); }, "map slot payload too short for samples: need 8, have 7"},
      {[&] { return failure(CreoPlacement::parse(11, first(b9, 3))); }, "map creo payload too short for idHigh: need 2, have 3"},
      {[&] { return failure(CreoPlacement::parse(11, first(b9, 8))); }, "map creo payload too short for a: need 1, have 8"},
      {[&] { return failure(ObjectPlacement::parse_at(12, b9, 4, 13)); }, "map object payload too short for record: need 13, have 5"},
      {[&] { return failure(ObjectPlacement::parse_at(12, b9, 20, 13)); }, "map object payload too short for record: need 13, have 0"},
      {[&] { return failure(WorldObjectPlacement::parse_at(29, b9, 0, 5, 1)); }, "map world_object payload too short for type: need 2, have 5"},
      {[&] { return failure(WorldObjectPlacement::parse_at(29, b9, 0, 7, 1)); }, "map world_object payload too short for pos: need 2, have 7"},
      {[&] { return failure(SpecialPlacement::parse(30, first(b9, 8))); }, "map special payload too short for y: need 1, have 8"},
      {[&] { return failure(PortalPlacement::parse(35, first(b9, 5))); }, "map portal payload too short for x: need 2, have 5"},
      {[&] { return failure(ScatterRecord::parse(32, b9, 0)); }, "map scatter_table payload too short for record: need 90, have 9"},
      {[&] { return failure(ByteList::parse(44, {})); }, "map byte_list payload too short for count: need 1, have 0"},
      {[&] { return failure(ByteList::parse(44, Bytes{3, 1, 2, 3, 4})); }, "the count byte says 3 values, the payload carries 4"},
      {[&] { return failure(CountedBytes::parse(46, "clan_ids", {})); }, "map clan_ids payload too short for count: need 1, have 0"},
      {[&] { return failure(CellPatch::parse_payload(60, first(b9, 3))); }, "map cell_patch payload too short for count: need 4, have 3"},
      {[&] { return failure(CellPatch::parse_payload(60, P().u32(2).fill(9, 0))); }, "2 records want 14 B, payload is 13 B"},
      {[&] { return failure(CellPatch::parse(60, first(b9, 4))); }, "map cell_patch payload too short for y: need 2, have 4"},
      {[&] { return failure(MapSettings::parse(8000, {})); }, "map settings payload too short for first: need 1, have 0"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].run(), cases[i].message) << "case " << i;
}

TEST(Views, ErrorsCarryTheChunkAndLabel) {
  auto r = SlotColumn::parse(0x00070006, 7, 3, Bytes{1, 2});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().chunk, 0x00070006u);
  EXPECT_EQ(r.error().label, "slot");
}

TEST(Views, RecordsReadTheirFieldsAndOptionalTails) {
  auto tl = TileLayer::parse(2, P().u16(0).u8(9));
  ASSERT_TRUE(tl.ok());
  EXPECT_TRUE(tl->tiles.empty());
  EXPECT_EQ(tl->flags, 9);

  auto tiles = TileLayer::parse(2, P().u16(2).u8(1).u8(10).u8(11).u8(12).u8(13).u8(99));
  ASSERT_TRUE(tiles.ok());
  EXPECT_EQ(tiles->tiles, (Bytes{10, 11, 12, 13}));

  auto slot = SlotColumn::parse(6, 3, 2, P().u16(500).u16(600).u16(700));
  ASSERT_TRUE(slot.ok());
  EXPECT_EQ(slot->samples, (std::vector<std::uint16_t>{500, 600}));
  EXPECT_EQ(slot->row, 3);

  auto creo = CreoPlacement::parse(11, P().u16(1).u16(2).u16(3).u16(4).u8(5).u8(6));
  ASSERT_TRUE(creo.ok());
  EXPECT_EQ(*creo, (CreoPlacement{1, 2, 3, 4, 5, 6, std::nullopt}));

  const Bytes obj = P().u16(1).u16(2).u16(3).u16(825).u16(5).u16(6).u8(7).u8(8);
  auto o = ObjectPlacement::parse_at(12, obj, 0, 14);
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(*o, (ObjectPlacement{1, 2, 3, 825, 5, 6, {7, 8}}));
  auto o_short = ObjectPlacement::parse_at(12, obj, 0, 9);
  ASSERT_TRUE(o_short.ok());
  EXPECT_EQ(*o_short, (ObjectPlacement{1, 2, 3, 825, 0, 0, {}}));

  const Bytes wo = P().u16(1).u16(2).u16(3).u16(4).u32(0xAABBCCDD).u16(5).u16(6);
  auto w14 = WorldObjectPlacement::parse_at(29, wo, 0, 14, 5);
  ASSERT_TRUE(w14.ok());
  EXPECT_EQ(*w14, (WorldObjectPlacement{1, 2, 3, 4, 0xAABBCCDD, 5, std::nullopt, 5}));
  auto w8 = WorldObjectPlacement::parse_at(29, wo, 0, 8, 700);
  ASSERT_TRUE(w8.ok());
  EXPECT_FALSE(w8->script.has_value());
  EXPECT_EQ(w8->version, 255);

  auto portal = PortalPlacement::parse(35, P().u32(0x01020304).u16(5).u16(6));
  ASSERT_TRUE(portal.ok());
  EXPECT_EQ(*portal, (PortalPlacement{0x01020304, 5, 6}));

  auto patches = CellPatch::parse_payload(60, P().u32(2).u8(9).u16(1).u16(2).u8(8).u16(3).u16(4));
  ASSERT_TRUE(patches.ok());
  EXPECT_EQ(*patches, (std::vector<CellPatch>{{1, 2, 9}, {3, 4, 8}}));
  auto none = CellPatch::parse_payload(60, P().u32(0));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST(Views, CountedPayloadsAndSettings) {
  auto counted = CountedBytes::parse(46, "clan_ids", Bytes{10, 1, 2, 3, 4});
  ASSERT_TRUE(counted.ok());
  EXPECT_EQ(counted->count, 10);
  EXPECT_EQ(counted->bytes, (Bytes{1, 2, 3, 4}));
  auto fewer = CountedBytes::parse(46, "clan_ids", Bytes{1, 7, 8});
  ASSERT_TRUE(fewer.ok());
  EXPECT_EQ(fewer->bytes, (Bytes{7}));

  auto list = ByteList::parse(44, Bytes{2, 5, 6});
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->bytes, (Bytes{5, 6}));

  struct Case {
    Bytes payload;
    std::optional<std::uint8_t> second;
    std::uint16_t third;
  };
  for (const Case& c : {Case{{7}, std::nullopt, 100}, Case{{7, 8, 9}, 8, 100}, Case{{7, 8, 0x34, 0x12, 0xFF}, 8, 0x1234}}) {
    auto s = MapSettings::parse(8000, c.payload);
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(s->present);
    EXPECT_EQ(s->first, 7);
    EXPECT_EQ(s->first_wide, 7);
    EXPECT_EQ(s->second, c.second);
    EXPECT_EQ(s->third, c.third);
  }
}

TEST(Views, ScatterTableTakesWholeRecordsOnly) {
  P p;
  for (int i = 0; i < 30; ++i) p.u16(static_cast<std::uint16_t>(1000 + i));
  for (int i = 0; i < 30; ++i) p.u8(static_cast<std::uint8_t>(i));
  p.fill(89, 0xEE);  // not a whole second record
  auto t = ScatterTable::parse(32, p);
  ASSERT_TRUE(t.ok());
  ASSERT_EQ(t->records.size(), 1u);
  EXPECT_EQ(t->records[0].object_types[29], 1029);
  EXPECT_EQ(t->records[0].weights[29], 29);
  auto empty = ScatterTable::parse(32, Bytes(89, 1));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->records.empty());
}

TEST(Views, LightmapSearchFindsTheOneClosingPair) {
  const Bytes prefix = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  auto m = Lightmap::parse(53, mapfix::lightmap(prefix, 2, 1, 0x33));
  ASSERT_TRUE(m.ok()) << m.error().message;
  EXPECT_EQ(m->prefix_bytes, prefix);
  EXPECT_EQ(m->width, 2);
  EXPECT_EQ(m->height, 1);
  EXPECT_EQ(m->pixels, Bytes(6, 0x33));
  EXPECT_FALSE(m->prefix.has_value());

  // 1 x 1 at offset 12 closes the 23 bytes, and so does 1 x 5 at offset 0.
  const Bytes twice = P().u32(1).u32(5).u32(0).u32(1).u32(1).fill(3, 0);
  auto amb = Lightmap::parse(53, twice);
  ASSERT_FALSE(amb.ok());
  EXPECT_EQ(amb.error().message, "the width/height tuple is not unique in this payload");

  auto tiny = Lightmap::parse(53, Bytes(7, 1));
  ASSERT_FALSE(tiny.ok());
  EXPECT_EQ(tiny.error().message, "no width/height tuple closes the 7 B payload");
  EXPECT_FALSE(Lightmap::parse_versioned(53, 3, Bytes(7, 1)).has_value());

  // A side above 4,096 never closes.
  EXPECT_FALSE(Lightmap::parse(53, P().u32(4097).u32(1).fill(3 * 4097, 0)).ok());
}

TEST(Views, LightmapPrefixDecodesGroupsAndTags) {
  const Bytes untagged = P().u32(2).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).u32(0);
  auto p = LightmapPrefix::parse(53, untagged, false);
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(p->groups.size(), 2u);
  EXPECT_EQ(p->groups[0][1], (Marker{4, 5, 6, "", ""}));
  EXPECT_TRUE(p->groups[1].empty());

  const Bytes tagged = P().u32(1).u16(7).u16(8).u16(9).tag(u"ab").tag(u"\xD800x");
  auto t = LightmapPrefix::parse(53, tagged, true);
  ASSERT_TRUE(t.ok()) << t.error().message;
  EXPECT_EQ(t->groups[0][0].tag1, "ab");
  EXPECT_EQ(t->groups[0][0].tag2, "\xEF\xBF\xBDx");  // a lone high surrogate becomes U+FFFD

  struct Case {
    Bytes prefix;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{1, 0}, "map lightmap prefix payload too short for group count: need 4, have 2"},
      {P().u32(4097), "group count 4097 exceeds the parser's bound"},
      {P().u32(1).u16(1).u16(2), "map lightmap prefix payload too short for marker: need 6, have 4"},
      {P().u32(1).fill(6, 0).u16(1), "map lightmap prefix payload too short for tag length: need 4, have 2"},
      {P().u32(1).fill(6, 0).u32(65), "tag length 65 exceeds the parser's bound"},
      {P().u32(1).fill(6, 0).u32(3).u16(1), "map lightmap prefix payload too short for tag: need 6, have 2"},
  };
  for (const Case& c : cases) {
    auto r = LightmapPrefix::parse(53, c.prefix, true);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().label, "lightmap prefix");
  }

  // A prefix that does not decode still leaves the light map.
  auto m = Lightmap::parse_versioned(53, 4, mapfix::lightmap(P().u32(1).fill(6, 0).u32(65), 1, 1));
  ASSERT_TRUE(m.has_value());
  EXPECT_FALSE(m->prefix.has_value());
  auto decoded = Lightmap::parse_versioned(53, 4, mapfix::lightmap(tagged, 1, 1));
  ASSERT_TRUE(decoded && decoded->prefix);
  EXPECT_TRUE(decoded->prefix->tagged);
  EXPECT_EQ(decoded->prefix->groups[0][0].tag1, "ab");
}

}  // namespace
