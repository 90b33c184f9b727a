#include <gtest/gtest.h>

#include "map_builder.hpp"
#include "rw/map/project.hpp"

namespace {

using namespace rw_map;
using namespace rw_map::project;
using mapfix::Map;
using mapfix::P;

MapDocument parse(const Bytes& bytes) {
  auto doc = MapDocument::parse(bytes);
  if (!doc.ok()) ADD_FAILURE() << doc.error().display();
  return std::move(doc).value();
}

Project split_of(const Bytes& map) {
  auto p = split(parse(map), map);
  if (!p.ok()) ADD_FAILURE() << p.error().display();
  return std::move(p).value();
}

std::string codec_failure(const CodecResult<Bytes>& r) { return r.ok() ? std::string() : r.error(); }

TEST(RecordCodec, OptionalFieldsMustMatchTheVersion) {
  const Unit plain{1, 2, 3, 4, 5, 6, 7, std::nullopt};
  Unit extended = plain;
  extended.extra = 8;
  EXPECT_EQ(codec_failure(encode_body(0x0C, 4, Units{extended})),
            "a unit record's optional fields do not match chunk version 4");
  EXPECT_EQ(codec_failure(encode_body(0x0C, 5, Units{plain})),
            "a unit record's optional fields do not match chunk version 5");
  EXPECT_EQ(*encode_body(0x0C, 5, Units{extended}), (P().u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).u8(7).u8(8).b));

  struct Case {
    std::uint16_t version;
    WorldObject record;
    bool fits;
  };
  const WorldObject base{1, 2, 3, 4, std::nullopt, std::nullopt, std::nullopt};
  WorldObject with_script = base;
  with_script.script = 9;
  WorldObject five = with_script;
  five.extra1 = 10;
  WorldObject six = five;
  six.extra2 = 11;
  for (const Case& c : {Case{1, base, true}, Case{3, base, true}, Case{3, with_script, false}, Case{4, with_script, true},
                        Case{5, with_script, false}, Case{5, five, true}, Case{6, five, false}, Case{6, six, true}}) {
    auto r = encode_body(0x1D, c.version, WorldObjects{c.record});
    EXPECT_EQ(r.ok(), c.fits) << "version " << c.version;
    if (!c.fits) {
      EXPECT_EQ(r.error(), "a world object record's optional fields do not match chunk version " + std::to_string(c.version));
    }
  }

  StartingBuilding b{1, 2, 3, 4, 5, 6, std::nullopt};
  EXPECT_EQ(codec_failure(encode_body(0x0B, 3, StartingBuildings{b})),
            "a starting building record's optional fields do not match chunk version 3");
  EXPECT_EQ(encode_body(0x0B, 2, StartingBuildings{b})->size(), 10u);
}

TEST(RecordCodec, KindsVersionsAndCountPrefixes) {
  EXPECT_EQ(codec_failure(encode_body(0x0B, 1, Units{})), "chunk 0xb cannot hold the records it was given");
  EXPECT_EQ(codec_failure(encode_body(0x1F40, 1, ClanIds{})), "chunk 0x1f40 cannot hold the records it was given");
  EXPECT_EQ(codec_failure(encode_body(0x0C, 3, Units{})), "chunk version 3 is not modelled");
  EXPECT_EQ(codec_failure(encode_body(0x1D, 7, WorldObjects{})), "chunk version 7 is not modelled");
  EXPECT_EQ(codec_failure(encode_body(0x0B, 0, StartingBuildings{})), "chunk version 0 is not modelled");

  // Empty lists: the prefix alone.
  EXPECT_EQ(*encode_body(0x2E, 1, ClanIds{}), (Bytes{0}));
  EXPECT_EQ(*encode_body(0x28, 9, Regions{}), (Bytes{0}));
  EXPECT_EQ(*encode_body(0x37, 1, StartPoints{}), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(*encode_body(0x23, 1, Portals{}), Bytes{});
  // The high half of an id is ignored.
  EXPECT_EQ(*encode_body(0x00070023, 1, Portals{{1, 2, 3, 4}}), (P().u16(1).u16(2).u16(3).u16(4).b));

  auto regions = encode_body(0x28, 1, Regions(255, Region{1, 2, 3, 4}));
  ASSERT_TRUE(regions.ok());
  EXPECT_EQ(regions->size(), 1u + 255 * 7);
  EXPECT_EQ((*regions)[0], 255);
  EXPECT_EQ(codec_failure(encode_body(0x28, 1, Regions(256))), "256 records exceed the u8 count");
  EXPECT_EQ(codec_failure(encode_body(0x2E, 1, ClanIds(256))), "256 clan ids exceed the u8 count");
  EXPECT_EQ(*encode_body(0x37, 2, StartPoints{{1, 2, 0x01020304}}), (P().u32(1).u16(1).u16(2).u32(0x01020304).b));

  EXPECT_EQ(fingerprint({}), "fnv1a64:cbf29ce484222325:0");
  EXPECT_EQ(fingerprint(Bytes(8, 0)), "fnv1a64:a8c7f832281a39c5:8");
}

TEST(RecordCodec, DecodedRecordsEncodeBackToTheirBytes) {
  struct Case {
    std::uint16_t kind;
    std::uint16_t version;
    std::size_t size;
  };
  for (const Case& c : {Case{0x0B, 1, 9}, Case{0x0B, 2, 10}, Case{0x0B, 3, 11}, Case{0x0C, 4, 13}, Case{0x0C, 5, 14},
                        Case{0x1D, 2, 8}, Case{0x1D, 4, 12}, Case{0x1D, 5, 14}, Case{0x1D, 6, 16}, Case{0x1E, 3, 9},
                        Case{0x23, 1, 8}}) {
    const Bytes payload = mapfix::records(3, c.size, static_cast<std::uint8_t>(c.kind));
    EntityRecords records;
    switch (c.kind) {
      case 0x0B: records = *decode_records<StartingBuilding>(payload, c.size, c.version); break;
      case 0x0C: records = *decode_records<Unit>(payload, c.size, c.version); break;
      case 0x1D: records = *decode_records<WorldObject>(payload, c.size, c.version); break;
      case 0x1E: records = *decode_records<Monument>(payload, c.size, c.version); break;
      default: records = *decode_records<Portal>(payload, c.size, c.version); break;
    }
    auto again = encode_body(c.kind, c.version, records);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, payload) << "kind " << c.kind << " version " << c.version;
  }
  auto short_unit = decode_records<Unit>(Bytes(13, 0), 13, 5);
  ASSERT_FALSE(short_unit.ok());
  EXPECT_EQ(short_unit.error(), "a record is short");
}

TEST(Containers, LayoutAndFailures) {
  auto empty = write_container({3, 1, 0xAAAA, 0xBBBB}, 0, {});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, (P().u32(0xDD72DD12).u32(3).u32(1).u32(0).u32(0xBBBB).b));

  const std::vector<StoredChunk> chunks = {{{1, 2, 3}, 0x2C, 3, 0, 1}, {{9}, 0x10006, 77, 1, 2}};
  auto two = write_container({3, 1, 0, 0}, 2, chunks);
  ASSERT_TRUE(two.ok());
  auto back = read_container(*two, kRwmapName);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, chunks);

  auto v2 = read_container(Map(2, 1, 0, 0).bytes, kExtraName);
  ASSERT_FALSE(v2.ok());
  EXPECT_EQ(v2.error().display(), "container: the .rwmap.extra container is container version 2, not 3");
  auto junk = read_container(Bytes{1, 2, 3}, kRwmapName);
  ASSERT_FALSE(junk.ok());
  EXPECT_EQ(junk.error().display(),
            "container: the .rwmap container does not parse: rw error [parse]: chunkfile is 3 bytes, a header is 20");
  EXPECT_EQ(count_word(std::size_t{1} << 32).error().display(), "container: 4294967296 chunks do not fit a header");
}

TEST(Containers, ErrorDisplays) {
  EXPECT_EQ(ProjectError::disagree("x").display(), "document and source disagree: x");
  EXPECT_EQ(ProjectError::layout("y").display(), "layout: y");
  EXPECT_EQ(ProjectError::chunk(0x1D, "z").display(), "chunk 0x0000001d: z");
  EXPECT_EQ(ProjectError::unreadable_version("my \"odd\\name", 2).display(),
            "project format \"my \\\"odd\\\\name\" version 2 is not readable (this reader: \"emberlane.rwmap\" up "
            "to version 1)");
}

// A map mixing bulk, placement (decodable, stored and compressed) and other
// chunks, plus placement chunks that cannot be decoded.
Map mixed_map() {
  Map m;
  m.chunk(2, 1, mapfix::tile_layer(4), true)
      .chunk(mapfix::slot_id(0), 1, mapfix::slot(4, 0))
      .chunk(0x0C, 5, mapfix::records(2, 14, 0x10), true)             // units, compressed
      .chunk(0x0C, 4, mapfix::records(2, 13, 0x20))                   // units, stored
      .chunk(0x1F40, 1, P().u8(1).u8(2))                              // other
      .chunk(0x0B, 4, mapfix::records(1, 12, 0))                      // version not modelled
      .chunk(0x23, 1, Bytes(12, 0), true)                             // not whole records, compressed
      .chunk(0x28, 1, mapfix::counted(2, mapfix::records(2, 7, 1)), true)
      .chunk(0x37, 1, mapfix::counted32(1, mapfix::records(1, 8, 2)))
      .chunk(0x2E, 1, mapfix::counted(3, {4, 5, 6}), true)
      .chunk(0x1D, 6, mapfix::records(2, 16, 0x30))
      .chunk(0x1E, 1, mapfix::records(1, 9, 0x40), true)
      .chunk(0x35, 1, mapfix::lightmap({}, 2, 2), true)
      .chunk(0x41, 1, Bytes{1});
  return m;
}

TEST(Split, ChunksGoWhereTheirClassSays) {
  const Map m = mixed_map();
  const Project p = split_of(m.bytes);
  EXPECT_EQ(p.format, "emberlane.rwmap");
  EXPECT_EQ(p.format_version, 1u);
  EXPECT_EQ(p.header_words, (std::array<std::uint32_t, 4>{3, 1, 0x12345678, 0x9abcdef0}));

  std::vector<std::pair<std::uint8_t, std::size_t>> layout;
  for (const auto& e : p.layout) layout.emplace_back(e.place, e.position);
  // Extra chunks, in order: units (compressed copy), settings, creo v4, portal,
  // regions copy, clan copy, monument copy, kind 0x41.
  EXPECT_EQ(layout, (std::vector<std::pair<std::uint8_t, std::size_t>>{
                        {0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {2, 3}, {1, 2}, {1, 3}, {1, 4}, {1, 5},
                        {1, 6}, {0, 2}, {2, 7}}));
  ASSERT_EQ(p.entities.size(), 7u);
  EXPECT_EQ(p.entities[0].stored, std::optional<std::size_t>(0));
  EXPECT_EQ(p.entities[1].stored, std::nullopt);
  EXPECT_EQ(p.entities[2].stored, std::optional<std::size_t>(4));
  EXPECT_EQ(std::get<Units>(p.entities[0].records).size(), 2u);
  EXPECT_EQ(std::get<ClanIds>(p.entities[4].records), (ClanIds{4, 5, 6}));
  EXPECT_EQ(p.entities[1].fingerprint, fingerprint(mapfix::records(2, 13, 0x20)));

  EXPECT_EQ(p.verbatim_notes, (std::vector<VerbatimNote>{
                                  {"chunk version 4 is not modelled", 0x0B, 4},
                                  {"12 bytes after the prefix are not whole 8-byte records", 0x23, 1},
                              }));
  auto rwmap = read_container(p.rwmap, kRwmapName);
  auto extra = read_container(p.extra, kExtraName);
  ASSERT_TRUE(rwmap.ok() && extra.ok());
  EXPECT_EQ(rwmap->size(), 3u);
  EXPECT_EQ(extra->size(), 8u);
  EXPECT_EQ((*rwmap)[0].flags, 1);  // stored bytes as they were: still compressed
  // The count word stands at offset 12 of each container.
  EXPECT_EQ(p.extra[12], 8);
  EXPECT_EQ(p.rwmap[12], 3);
}

TEST(Split, PlacementChunksThatStayVerbatim) {
  struct Case {
    std::uint16_t kind;
    std::uint16_t version;
    Bytes payload;
    std::string note;  // empty: decodes
  };
  const std::vector<Case> cases = {
      {0x0B, 4, mapfix::records(1, 12, 0), "chunk version 4 is not modelled"},
      {0x0C, 3, {}, "chunk version 3 is not modelled"},
      {0x0C, 5, mapfix::records(1, 15, 0), "15 bytes after the prefix are not whole 14-byte records"},
      {0x1D, 7, mapfix::records(2, 14, 0), "chunk version 7 is not modelled"},
      {0x1D, 5, mapfix::records(2, 14, 0), ""},
      {0x23, 1, Bytes(12, 0), "12 bytes after the prefix are not whole 8-byte records"},
      {0x23, 1, {}, ""},
      {0x28, 1, {}, "the u8 count is missing"},
      {0x28, 1, mapfix::counted(3, mapfix::records(2, 7, 0)), "the count says 3 records, the payload holds 2"},
      {0x28, 1, mapfix::counted(1, mapfix::records(1, 6, 0)), "6 bytes after the prefix are not whole 7-byte records"},
      {0x37, 1, {1, 0, 0}, "the u32 count is missing"},
      {0x37, 1, mapfix::counted32(2, mapfix::records(1, 8, 0)), "the count says 2 records, the payload holds 1"},
      {0x37, 1, mapfix::counted32(1, mapfix::records(1, 9, 0)), "9 bytes after the prefix are not whole 8-byte records"},
      {0x2E, 1, {}, "the u8 count is missing"},
      {0x2E, 1, {3, 1}, "the count says 3 clan ids, the payload holds 1"},
      {0x2E, 1, {0}, ""},
  };
  for (const Case& c : cases) {
    const Map m = Map().chunk(c.kind, c.version, c.payload);
    const Project p = split_of(m.bytes);
    if (c.note.empty()) {
      EXPECT_EQ(p.entities.size(), 1u) << c.kind;
      EXPECT_TRUE(p.verbatim_notes.empty());
      EXPECT_EQ(p.layout[0].place, LayoutEntry::Entity);
    } else {
      EXPECT_TRUE(p.entities.empty());
      EXPECT_EQ(p.verbatim_notes, (std::vector<VerbatimNote>{{c.note, c.kind, c.version}})) << c.note;
      EXPECT_EQ(p.layout[0].place, LayoutEntry::Extra);
    }
    auto joined = join(p);
    ASSERT_TRUE(joined.ok()) << joined.error().display();
    EXPECT_EQ(*joined, m.bytes);
  }
}

TEST(Split, AZeroPortalAndItsFingerprint) {
  const Project p = split_of(Map().chunk(0x23, 1, Bytes(8, 0), true).bytes);
  ASSERT_EQ(p.entities.size(), 1u);
  EXPECT_EQ(std::get<Portals>(p.entities[0].records), (Portals{{0, 0, 0, 0}}));
  EXPECT_EQ(p.entities[0].fingerprint, "fnv1a64:a8c7f832281a39c5:8");
}

TEST(Split, EmptySourceAndFailures) {
  const Map empty;
  const Project p = split_of(empty.bytes);
  EXPECT_TRUE(p.layout.empty() && p.entities.empty() && p.verbatim_notes.empty());
  EXPECT_EQ(p.rwmap.size(), 20u);
  EXPECT_EQ(p.extra.size(), 20u);
  EXPECT_EQ(*join(p), empty.bytes);

  const Map a = Map().chunk(2, 1, mapfix::tile_layer(2)).chunk(0x23, 1, Bytes(8, 0));
  const Map b = Map().chunk(2, 1, mapfix::tile_layer(2)).chunk(0x23, 2, Bytes(8, 0));
  auto failure = [](const ProjectResult<Project>& r) { return r.ok() ? std::string() : r.error().display(); };
  EXPECT_EQ(failure(split(parse(a.bytes), b.bytes)),
            "document and source disagree: source chunk 0x00000023 v2 is document chunk 0x00000023 v1");
  EXPECT_EQ(failure(split(parse(a.bytes), empty.bytes)), "document and source disagree: the source has 0 chunks, the document 2");
  EXPECT_EQ(failure(split(parse(a.bytes), Bytes{1})),
            "container: the source does not parse: rw error [parse]: chunkfile is 1 bytes, a header is 20");
  const Map v4 = Map(4).chunk(2, 1, mapfix::tile_layer(2));
  EXPECT_EQ(failure(split(parse(v4.bytes), v4.bytes)), "container: the source is container version 4, not 3");
}

TEST(Join, RoundTripsMixedMapsByteForByte) {
  for (const Map& m : {mixed_map(), mapfix::every_kind(3, 5, 6, [](int i) { return i % 2 == 1; }),
                       mapfix::every_kind(1, 4, 2, [](int) { return true; }),
                       mapfix::every_kind(2, 4, 9, [](int) { return false; })}) {
    const Project p = split_of(m.bytes);
    auto joined = join(p);
    ASSERT_TRUE(joined.ok()) << joined.error().display();
    EXPECT_EQ(*joined, m.bytes);
  }
}

TEST(Join, AChangedRecordChangesOnlyItsChunk) {
  const Map m = mixed_map();
  const MapDocument source = parse(m.bytes);
  Project p = split_of(m.bytes);

  // Stored chunk (entity 1, source chunk 3): same size, same descriptor words.
  std::get<Units>(p.entities[1].records)[0].npc = 0x4242;
  // Compressed chunk (entity 0, source chunk 2): compressed again.
  std::get<Units>(p.entities[0].records)[1].clan = 0x77;
  auto joined = join(p);
  ASSERT_TRUE(joined.ok()) << joined.error().display();
  const MapDocument after = parse(*joined);
  ASSERT_EQ(after.chunks.size(), source.chunks.size());
  for (std::size_t i = 0; i < source.chunks.size(); ++i) {
    if (i == 2 || i == 3) continue;
    EXPECT_EQ(after.chunks[i], source.chunks[i]) << i;
  }
  EXPECT_EQ(after.views.objects[2].npc, 0x4242);
  EXPECT_EQ(after.chunks[3].payload.size(), source.chunks[3].payload.size());
  EXPECT_EQ(after.chunks[2].flags, 1);
  EXPECT_EQ(after.chunks[2].payload[14 + 12], 0x77);

  // The stored chunk's bytes differ only in the two bytes of the npc word.
  std::size_t differ = 0;
  Project only_stored = split_of(m.bytes);
  std::get<Units>(only_stored.entities[1].records)[0].npc = 0x4242;
  const Bytes once = *join(only_stored);
  ASSERT_EQ(once.size(), m.bytes.size());
  for (std::size_t i = 0; i < once.size(); ++i) differ += once[i] != m.bytes[i];
  EXPECT_EQ(differ, 2u);

  // Changing the records back reuses the source's compressed bytes.
  std::get<Units>(p.entities[1].records)[0].npc = std::get<Units>(split_of(m.bytes).entities[1].records)[0].npc;
  std::get<Units>(p.entities[0].records)[1].clan = std::get<Units>(split_of(m.bytes).entities[0].records)[1].clan;
  EXPECT_EQ(*join(p), m.bytes);
}

TEST(Join, RecompressedChunkRecordsItsInflatedSize) {
  const Map m = Map().chunk(0x28, 1, mapfix::counted(1, mapfix::records(1, 7, 1)), true);
  Project p = split_of(m.bytes);
  std::get<Regions>(p.entities[0].records).push_back(Region{9, 9, 9, 9});
  auto joined = join(p);
  ASSERT_TRUE(joined.ok());
  const Bytes expected_payload = P().u8(2).raw(mapfix::records(1, 7, 1)).u16(9).u16(9).u16(9).u8(9);
  EXPECT_EQ(*joined, Map().chunk(0x28, 1, expected_payload, true).bytes);
}

TEST(Join, Failures) {
  const Project base = split_of(mixed_map().bytes);
  auto failure = [](const Project& p) {
    auto r = join(p);
    return r.ok() ? std::string() : r.error().display();
  };
  Project v2 = base;
  v2.format_version = 2;
  EXPECT_EQ(failure(v2),
            "project format \"emberlane.rwmap\" version 2 is not readable (this reader: \"emberlane.rwmap\" up to "
            "version 1)");
  Project renamed = base;
  renamed.format = "other";
  EXPECT_EQ(join(renamed).error().kind, ProjectError::Kind::Version);

  Project layout = base;
  layout.entities.resize(3);
  layout.layout.resize(8);
  layout.layout[7] = {5, LayoutEntry::Entity};
  EXPECT_EQ(failure(layout), "layout: entry 7 names entity chunk #5, which has 3");
  Project past_extra = base;
  past_extra.layout[0] = {8, 9};  // any other place reads as the extra container
  EXPECT_EQ(failure(past_extra), "layout: entry 0 names .rwmap.extra chunk #8, which has 8");
  Project past_rwmap = base;
  past_rwmap.layout[1] = {3, LayoutEntry::Rwmap};
  EXPECT_EQ(failure(past_rwmap), "layout: entry 1 names .rwmap chunk #3, which has 3");
  Project other_place = base;
  other_place.layout = {{7, 9}};
  auto only_extra = join(other_place);
  ASSERT_TRUE(only_extra.ok());
  EXPECT_EQ(parse(*only_extra).chunks.at(0).kind, 0x41);

  Project lost = base;
  std::get<WorldObjects>(lost.entities[5].records)[0].extra2.reset();
  EXPECT_EQ(failure(lost), "chunk 0x0000001d: a world object record's optional fields do not match chunk version 6");
  Project broken = base;
  broken.extra = Map(2, 1, 0, 0).bytes;
  EXPECT_EQ(failure(broken), "container: the .rwmap.extra container is container version 2, not 3");

  Project nothing = base;
  nothing.layout.clear();
  EXPECT_EQ(join(nothing)->size(), 20u);
}

}  // namespace
