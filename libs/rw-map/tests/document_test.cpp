#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "map_builder.hpp"
#include "rw/core/testkit/alloc_peak.hpp"
#include "rw/map/document.hpp"

namespace {

using namespace rw_map;
using mapfix::Map;
using mapfix::P;

MapDocument parse(const Map& m) {
  auto doc = MapDocument::parse(m.bytes);
  if (!doc.ok()) ADD_FAILURE() << doc.error().display();
  return std::move(doc).value();
}

TEST(Document, EveryKindLandsInItsView) {
  const MapDocument doc = parse(mapfix::every_kind(3, 5, 6, [](int) { return false; }));
  const MapViews& v = doc.views;
  ASSERT_EQ(doc.chunks.size(), 25u);
  EXPECT_EQ(doc.header, (ContainerHeader{0xDD72DD12, 3, 1, 0x12345678, 0x9abcdef0}));
  EXPECT_TRUE(doc.source_path.empty());

  ASSERT_TRUE(v.tile_layer.has_value());
  EXPECT_EQ(v.tile_layer->side, 4);
  EXPECT_EQ(v.slots.size(), 4u);
  EXPECT_EQ(v.creos.size(), 2u);
  EXPECT_TRUE(v.creos[0].extra2.has_value());
  EXPECT_EQ(v.objects.size(), 3u);
  EXPECT_EQ(v.objects[0].rest.size(), 2u);
  EXPECT_EQ(v.world_objects.size(), 2u);
  EXPECT_TRUE(v.world_objects[0].extra2.has_value());
  EXPECT_EQ(v.specials.size(), 2u);
  EXPECT_EQ(v.portals.size(), 2u);
  EXPECT_EQ(v.region_seeds.size(), 2u);
  EXPECT_EQ(v.start_points.size(), 2u);
  EXPECT_EQ(v.bridge_cells.size(), 3u);
  EXPECT_EQ(v.flagged_cells.size(), 2u);
  EXPECT_EQ(v.cell_patches.size(), 2u);
  ASSERT_TRUE(v.scatter_grid.has_value());
  EXPECT_EQ(v.scatter_grid->rows, 2u);
  ASSERT_TRUE(v.scatter_table.has_value());
  EXPECT_EQ(v.scatter_table->records.size(), 2u);
  EXPECT_EQ(v.byte_list->bytes, (Bytes{7, 8, 9}));
  EXPECT_EQ(v.clan_ids->bytes, (Bytes{5, 6}));
  ASSERT_TRUE(v.lightmap.has_value());
  ASSERT_TRUE(v.lightmap->prefix.has_value());
  EXPECT_EQ(v.lightmap->prefix->groups.size(), 1u);
  EXPECT_EQ(v.settings->third, 300);
  EXPECT_TRUE(v.undecoded.empty());

  // Kinds 3, 4, 59 and a kind without a label are kept opaque.
  std::vector<std::pair<std::uint32_t, std::string>> opaque;
  for (const auto& o : v.opaque) opaque.emplace_back(o.id, o.reason);
  EXPECT_EQ(opaque, (std::vector<std::pair<std::uint32_t, std::string>>{
                        {3, "ground"},
                        {4, "map_info"},
                        {0x3B, "unknown_3b"},
                        {0x41, "chunk id outside the documented inventory"}}));
  EXPECT_EQ(doc.notes, (std::vector<MapNote>{{"4 slot columns projected", 6}}));
}

// Eight zlib chunks of 4 MiB of zeros, a few KiB each in the file: the
// decoded payloads are held against the map's budget, and an opaque chunk
// keeps its payload once, in the chunk list.
TEST(Document, DecodedChunksStayWithinTheMapBudget) {
  const Bytes zeros(std::size_t{4} << 20, 0);
  Map m;
  for (std::uint32_t i = 0; i < 8; ++i) m.chunk(0x41 + i, 1, zeros, true);
  ASSERT_LT(m.bytes.size(), std::size_t{128} << 10);
  struct Case {
    std::uint64_t budget;
    bool parses;
  };
  for (const Case c : {Case{std::uint64_t{16} << 20, false}, Case{std::uint64_t{40} << 20, true}}) {
    const rw_core::testkit::AllocationPeak heap;
    auto doc = MapDocument::parse(m.bytes, c.budget);
    EXPECT_LE(heap.peak(), c.budget + (64 << 10)) << c.budget;  // the payloads, and a few small lists
    if (!c.parses) {
      ASSERT_FALSE(doc.ok());
      EXPECT_EQ(doc.error().display(), "rw error [limit]: the decoded chunks pass the map budget of 16777216 bytes: "
                                       "chunk 0x00000045 (version 1) payload");
      continue;
    }
    ASSERT_TRUE(doc.ok()) << doc.error().display();
    EXPECT_GE(heap.peak(), 8 * zeros.size());  // the count is live: the payloads themselves
    ASSERT_EQ(doc->views.opaque.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
      const OpaqueBlock& block = doc->views.opaque[i];
      EXPECT_EQ(block.chunk, i);
      EXPECT_EQ(block.id, 0x41 + i);
      EXPECT_EQ(doc->payload_of(block).data(), doc->chunks[i].payload.data());
      EXPECT_EQ(doc->payload_of(block).size(), zeros.size());
    }
  }
  EXPECT_EQ(kMapPayloadBudget, std::uint64_t{1} << 30);
}

TEST(Document, CompressedChunksDecodeLikeStoredOnes) {
  const MapDocument plain = parse(mapfix::every_kind(2, 4, 4, [](int) { return false; }));
  const MapDocument packed = parse(mapfix::every_kind(2, 4, 4, [](int i) { return i % 2 == 0; }));
  ASSERT_EQ(plain.chunks.size(), packed.chunks.size());
  for (std::size_t i = 0; i < plain.chunks.size(); ++i) EXPECT_EQ(plain.chunks[i].payload, packed.chunks[i].payload);
  EXPECT_EQ(packed.views.creos, plain.views.creos);
  EXPECT_EQ(packed.views.world_objects, plain.views.world_objects);
}

TEST(Document, LabelsOfKinds) {
  EXPECT_EQ(ids::chunk_label(2), "tile layer");
  EXPECT_EQ(ids::chunk_label(0x00050006), "slot");
  EXPECT_EQ(ids::chunk_label(0x3B), "unknown_3b");
  EXPECT_EQ(ids::chunk_label(0x1F40), "settings");
  EXPECT_EQ(ids::chunk_label(0x41), "0x41");
  EXPECT_EQ(ids::chunk_label(0x00090005), "0x5");
}

TEST(Document, RecordTailsAndViewErrorsAreKept) {
  Map m;
  m.chunk(0x00020006, 1, mapfix::slot(3, 10))                    // before the tile layer: 3 samples
      .chunk(2, 1, mapfix::tile_layer(4))
      .chunk(0x00010006, 1, mapfix::slot(2, 0))                  // shorter than the side
      .chunk(0x0C, 5, mapfix::records(2, 14, 1))                 // whole
      .chunk(0x000C, 5, P().raw(mapfix::records(2, 14, 1)).u16(0xFFFF))  // 30 bytes
      .chunk(0x0B, 2, mapfix::records(1, 5, 0))
      .chunk(0x35, 1, Bytes(7, 0))
      .chunk(0x2C, 1, Bytes{3, 1, 2, 3, 4});
  const MapDocument doc = parse(m);
  const MapViews& v = doc.views;
  ASSERT_EQ(v.slots.size(), 1u);
  EXPECT_EQ(v.slots[0].row, 2);
  EXPECT_EQ(v.slots[0].samples.size(), 3u);
  EXPECT_EQ(v.objects.size(), 4u);
  EXPECT_FALSE(v.lightmap.has_value());
  EXPECT_FALSE(v.byte_list.has_value());

  std::vector<std::tuple<std::uint32_t, std::string, std::string, std::size_t>> undecoded;
  for (const auto& u : v.undecoded) undecoded.emplace_back(u.id, u.label, u.note, u.payload.size());
  using T = decltype(undecoded)::value_type;
  EXPECT_EQ(undecoded,
            (std::vector<T>{
                T{0x00010006, "slot", "chunk 0x10006 (slot): map slot payload too short for samples: need 8, have 4", 4},
                T{0x0C, "object", "payload does not close on 14 B records; 2 trailing bytes preserved", 2},
                T{0x0B, "creo", "payload does not close on 10 B records; 5 trailing bytes preserved", 5},
                T{0x2C, "byte_list", "chunk 0x2c (byte_list): the count byte says 3 values, the payload carries 4", 5},
            }));
  ASSERT_EQ(v.opaque.size(), 1u);
  EXPECT_EQ(v.opaque[0].reason, "lightmap (no unique width/height tuple closed the payload)");
  EXPECT_EQ(doc.notes, (std::vector<MapNote>{{"2 slot columns projected", 6}}));
}

TEST(Document, CountedListsStopAtTheFirstIncompleteRecord) {
  Map m;
  m.chunk(0x28, 1, mapfix::counted(3, mapfix::records(2, 7, 0)))          // count says 3, 2 fit
      .chunk(0x37, 1, mapfix::counted32(0xFFFFFFFF, mapfix::records(1, 8, 0)))
      .chunk(0x37, 1, Bytes{1, 0, 0})
      .chunk(0x23, 1, mapfix::records(1, 11, 0))                          // tail dropped silently
      .chunk(0x2A, 1, Bytes{1, 2, 3})
      .chunk(0x1E, 1, Bytes(8, 0));
  const MapDocument doc = parse(m);
  EXPECT_EQ(doc.views.region_seeds.size(), 2u);
  EXPECT_EQ(doc.views.start_points.size(), 1u);
  EXPECT_EQ(doc.views.portals.size(), 1u);
  EXPECT_TRUE(doc.views.bridge_cells.empty());
  EXPECT_TRUE(doc.views.specials.empty());
  EXPECT_TRUE(doc.views.undecoded.empty());
  EXPECT_TRUE(doc.notes.empty());
}

TEST(Document, LaterSingleViewsWinAndListsAccumulate) {
  Map m;
  m.chunk(2, 1, mapfix::tile_layer(2)).chunk(2, 1, mapfix::tile_layer(3));
  m.chunk(0x3C, 1, mapfix::counted32(1, mapfix::records(1, 5, 0)));
  m.chunk(0x3C, 1, mapfix::counted32(2, mapfix::records(2, 5, 0)));
  m.chunk(0x35, 1, mapfix::lightmap({}, 1, 1));
  m.chunk(0x35, 1, Bytes(3, 0));  // no pair: the earlier light map stays
  const MapDocument doc = parse(m);
  EXPECT_EQ(doc.views.tile_layer->side, 3);
  EXPECT_EQ(doc.views.cell_patches.size(), 3u);
  ASSERT_TRUE(doc.views.lightmap.has_value());
  EXPECT_EQ(doc.views.lightmap->width, 1);
}

TEST(Document, HeightFieldPlacesRowsBySide) {
  Map m;
  m.chunk(2, 1, mapfix::tile_layer(3))
      .chunk(mapfix::slot_id(0), 1, mapfix::slot(3, 100))
      .chunk(mapfix::slot_id(2), 1, mapfix::slot(3, 200))
      .chunk(mapfix::slot_id(2), 1, mapfix::slot(3, 300))  // a later row wins
      .chunk(mapfix::slot_id(3), 1, mapfix::slot(3, 900));  // beyond the side
  const MapDocument doc = parse(m);
  auto field = doc.height_field();
  ASSERT_TRUE(field.has_value());
  EXPECT_EQ(*field, (std::vector<std::uint16_t>{100, 101, 102, 0, 0, 0, 300, 301, 302}));
  EXPECT_EQ(doc.chunks_with(6).size(), 4u);
  EXPECT_EQ(doc.chunks_with(0x1F).size(), 0u);

  Map bare;
  bare.chunk(mapfix::slot_id(0), 1, mapfix::slot(3, 1));
  EXPECT_FALSE(parse(bare).height_field().has_value());
}

TEST(Document, EncodeRewritesStoredMapsExactly) {
  const Map plain = mapfix::every_kind(1, 4, 7, [](int) { return false; });
  const MapDocument doc = parse(plain);
  auto out = doc.encode();
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, plain.bytes);

  // Compressed chunks come back with the same contents, stored as they are.
  const Map packed = mapfix::every_kind(1, 4, 7, [](int i) { return i % 3 == 0; });
  auto unpacked = parse(packed).encode();
  ASSERT_TRUE(unpacked.ok());
  EXPECT_EQ(*unpacked, plain.bytes);

  MapDocument empty;
  auto bare = empty.encode();
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(*bare, (Map(3, 1, 0, 0).bytes));
}

TEST(Document, ContainerFailuresEndTheParse) {
  Map bad_zlib;
  bad_zlib.chunk_raw(2, 1, 1, Bytes{1, 2, 3, 4}, 10);
  EXPECT_FALSE(MapDocument::parse(bad_zlib.bytes).ok());
  EXPECT_FALSE(MapDocument::parse(Map(3, 1, 0, 0, 0x12345678).bytes).ok());
  Map truncated;
  truncated.chunk(2, 1, mapfix::tile_layer(2));
  truncated.bytes.pop_back();
  EXPECT_FALSE(MapDocument::parse(truncated.bytes).ok());
}

TEST(Document, LoadNamesThePath) {
  const auto dir = std::filesystem::temp_directory_path() / ("rw-map-doc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "small.map";
  const Map m = Map().chunk(2, 1, mapfix::tile_layer(2));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(m.bytes.data()),
                                              static_cast<std::streamsize>(m.bytes.size()));
  auto doc = MapDocument::load(path);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc->source_path, path.string());

  // A name that is not UTF-8 is shown with U+FFFD in place of the bad byte.
  const auto odd = dir / "odd\xFF.map";
  std::filesystem::copy_file(path, odd);
  auto odd_doc = MapDocument::load(odd);
  ASSERT_TRUE(odd_doc.ok());
  EXPECT_EQ(odd_doc->source_path, (dir / "odd\xEF\xBF\xBD.map").string());

  auto missing = MapDocument::load(dir / "none.map");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), rw_core::ErrorKind::Io);
  EXPECT_EQ(missing.error().context().at(0), "read " + (dir / "none.map").string());
  EXPECT_EQ(missing.error().context().size(), 2u);
  std::filesystem::remove_all(dir);
}

}  // namespace
