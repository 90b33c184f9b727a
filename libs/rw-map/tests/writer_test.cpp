#include <gtest/gtest.h>

#include <functional>

#include "map_builder.hpp"
#include "rw/map/writer.hpp"

namespace {

using namespace rw_map;
using mapfix::Map;
using mapfix::P;
using Kind = WriteError::Kind;

MapDocument parse(const Bytes& bytes) {
  auto doc = MapDocument::parse(bytes);
  if (!doc.ok()) ADD_FAILURE() << doc.error().display();
  return std::move(doc).value();
}

// A 4-cell map: tile layer, four height rows, a settings chunk, a creo chunk.
Map small_map(bool compress_tiles, bool compress_rows = false) {
  Map m;
  m.chunk(2, 1, mapfix::tile_layer(4), compress_tiles);
  for (std::uint16_t row = 0; row < 4; ++row)
    m.chunk(mapfix::slot_id(row), 1, mapfix::slot(4, static_cast<std::uint16_t>(row * 10)), compress_rows);
  m.chunk(0x1F40, 2, P().u8(4).u8(2));
  m.chunk(0x0B, 1, mapfix::records(2, 9, 0x40), true);
  return m;
}

// The stored bytes of chunk `index` as a map file holds them (descriptor
// included), found by walking the documented layout.
Bytes stored_chunk(const Bytes& file, std::size_t index) {
  std::size_t at = 20;
  for (std::size_t i = 0;; ++i) {
    const std::size_t size = file[at + 6] | (file[at + 7] << 8) | (file[at + 8] << 16) | (std::size_t{file[at + 9]} << 24);
    if (i == index) return Bytes(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 16 + size));
    at += 16 + size;
  }
}

TEST(Writer, VerbatimGivesTheSourceBack) {
  for (const Map& m : {small_map(true, true), small_map(false), Map(4).chunk(2, 1, mapfix::tile_layer(2), true)}) {
    const MapDocument doc = parse(m.bytes);
    auto out = MapWriter(doc).write_verbatim(m.bytes);
    ASSERT_TRUE(out.ok()) << out.error().text;
    EXPECT_EQ(*out, m.bytes);
  }
}

TEST(Writer, VerbatimKeepsVersionTwoDescriptors) {
  // Version 2: 12-byte descriptors (id u16, extra u16, flags, size, version).
  Bytes v2 = Map(2).bytes;
  const Bytes body = {1, 2, 3};
  const Bytes d = P().u16(0x2C).u16(0x5555).u16(0).u32(3).u16(1);
  v2.insert(v2.end(), d.begin(), d.end());
  v2.insert(v2.end(), body.begin(), body.end());
  const MapDocument doc = parse(v2);
  auto out = MapWriter(doc).write_verbatim(v2);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, v2);
}

TEST(Writer, TileEditInACompressedLayerChangesOnlyThatChunk) {
  const Map m = small_map(true);
  const MapDocument doc = parse(m.bytes);
  auto out = MapWriter(doc).write_with_chunks(m.bytes, {TileEdit{1, 2, 0xEE}}, {});
  ASSERT_TRUE(out.ok()) << out.error().text;
  EXPECT_EQ(out->changed, (std::vector<std::uint32_t>{2}));
  EXPECT_GT(out->differing, 0u);

  const MapDocument again = parse(out->bytes);
  EXPECT_EQ(again.views.tile_layer->tiles[2 * 4 + 1], 0xEE);
  EXPECT_EQ(again.chunks[0].flags & 1, 1);  // still compressed
  for (std::size_t i = 1; i < doc.chunks.size(); ++i) EXPECT_EQ(stored_chunk(out->bytes, i), stored_chunk(m.bytes, i));

  // Height edits in stored rows change just the bytes of the samples: 13 to
  // 0xBEEF (two bytes) and 10 to 7 (one byte).
  auto h = MapWriter(doc).write_with_chunks(m.bytes, {HeightEdit{3, 1, 0xBEEF}, HeightEdit{0, 1, 7}}, {});
  ASSERT_TRUE(h.ok()) << h.error().text;
  EXPECT_EQ(h->changed, (std::vector<std::uint32_t>{mapfix::slot_id(1)}));
  EXPECT_EQ(h->differing, 3u);
  EXPECT_EQ((*parse(h->bytes).height_field())[4 + 3], 0xBEEF);
}

TEST(Writer, ReplaceAndAddEdits) {
  const Map m = small_map(false);
  const MapDocument doc = parse(m.bytes);
  const MapWriter w(doc);

  // Unchanged payload, version and compression: copied as stored.
  auto same = w.write_with_chunks(m.bytes, {}, {ReplaceChunk{doc.chunks[5].payload, 0x1F40, 2, 2, false}});
  ASSERT_TRUE(same.ok()) << same.error().text;
  EXPECT_TRUE(same->changed.empty());
  EXPECT_EQ(same->bytes, m.bytes);
  EXPECT_EQ(same->differing, 0u);

  // New settings in place; a stored chunk written with an unpacked word of 0.
  const Bytes settings = P().u8(9).u8(1).u16(250);
  auto replaced = w.write_with_chunks(m.bytes, {}, {ReplaceChunk{settings, 0x1F40, 2, 2, false}});
  ASSERT_TRUE(replaced.ok()) << replaced.error().text;
  EXPECT_EQ(replaced->changed, (std::vector<std::uint32_t>{0x1F40}));
  EXPECT_EQ(stored_chunk(replaced->bytes, 5), (P().u32(0x1F40).u16(0).u32(4).u16(2).u32(0).raw(settings).b));
  EXPECT_EQ(parse(replaced->bytes).views.settings->third, 250);

  // The creo chunk stored compressed, replaced uncompressed at a new version; one chunk added compressed.
  const Bytes creo = mapfix::records(1, 10, 1);
  auto mixed = w.write_with_chunks(m.bytes, {TileEdit{0, 0, 1}},
                                   {ReplaceChunk{creo, 0x0B, 1, 2, false}, AddChunk{Bytes(40, 3), 0x99, 7, true}});
  ASSERT_TRUE(mixed.ok()) << mixed.error().text;
  EXPECT_EQ(mixed->changed, (std::vector<std::uint32_t>{2, 0x0B, 0x99}));
  const MapDocument after = parse(mixed->bytes);
  ASSERT_EQ(after.chunks.size(), doc.chunks.size() + 1);
  EXPECT_EQ(after.chunks[6].flags, 0);
  EXPECT_EQ(after.chunks[6].version, 2);
  EXPECT_EQ(after.views.creos.size(), 1u);
  EXPECT_EQ(after.chunks.back().flags, 1);
  EXPECT_EQ(after.chunks.back().payload, Bytes(40, 3));
}

TEST(Writer, EveryWriteErrorKind) {
  const Map good = small_map(false);
  struct Case {
    const char* name;
    Bytes source;
    std::vector<MapEdit> cells;
    std::vector<ChunkEdit> chunks;
    Kind kind;
    std::string text;
    std::function<void(MapDocument&)> alter = nullptr;  // applied to the parsed document
    bool document_of_good_map = false;                  // else the document of `source`
  };
  const Bytes tl = mapfix::tile_layer(4);
  const std::vector<Case> cases = {
      {"no header", good.bytes, {TileEdit{}}, {}, Kind::NoHeader, "the document has no container header",
       [](MapDocument& d) { d.header.reset(); }},
      {"magic", good.bytes, {TileEdit{}}, {}, Kind::Magic, "header magic 0x00000001 is not 0xdd72dd12",
       [](MapDocument& d) { d.header->magic = 1; }},
      {"version", Map(4).chunk(2, 1, tl).bytes, {TileEdit{}}, {}, Kind::ContainerVersion,
       "container version 4 is not 3 (maps are v3)"},
      {"file type", Map(3, 7).chunk(2, 1, tl).bytes, {TileEdit{}}, {}, Kind::FileType, "header fileType 7 is not 1"},
      {"no tile layer", Map().chunk(0x1F40, 1, {1}).bytes, {}, {ReplaceChunk{{2}, 0x1F40, 1, 1}}, Kind::NoTileLayer,
       "the map carries no tile layer (chunk 0x2)"},
      {"tile layer size", Map().chunk(2, 1, P().raw(tl).u8(0)).bytes, {TileEdit{}}, {}, Kind::TileLayerSize,
       "tile layer declares side 4: payload is 20 bytes, needs 19"},
      {"slot first", Map().chunk(mapfix::slot_id(3), 1, mapfix::slot(4, 0)).chunk(2, 1, tl).bytes, {TileEdit{}}, {},
       Kind::SlotBeforeTileLayer, "chunk 0x00030006 precedes the tile layer; its size depends on the map side"},
      {"row size", Map().chunk(2, 1, tl).chunk(mapfix::slot_id(1), 1, mapfix::slot(3, 0)).bytes, {TileEdit{}}, {},
       Kind::HeightRowSize, "height row 1 is 6 bytes, needs 8 (side samples of u16)"},
      {"outside", good.bytes, {TileEdit{4, 0, 1}}, {}, Kind::CellOutside, "cell (4, 0) is outside the 4-cell map"},
      {"no row", Map().chunk(2, 1, mapfix::tile_layer(13)).bytes, {HeightEdit{0, 12, 1}}, {}, Kind::NoHeightRow,
       "the map carries no height row 12 (chunk 0xc0006)"},
      {"no chunk", good.bytes, {}, {ReplaceChunk{{1}, 0x1F40, 3, 3}}, Kind::NoChunk,
       "the map carries no chunk 0x00001f40 version 3"},
      {"two replaces", good.bytes, {}, {ReplaceChunk{{1}, 0x1F40, 2, 2}, ReplaceChunk{{2}, 0x1F40, 2, 2}},
       Kind::DuplicateChunkEdit, "two chunk edits name chunk 0x00001f40"},
      {"two adds", good.bytes, {}, {AddChunk{{1}, 0x77, 1}, AddChunk{{2}, 0x77, 1}}, Kind::DuplicateChunkEdit,
       "two chunk edits name chunk 0x00000077"},
      {"add existing", good.bytes, {}, {AddChunk{{1}, 0x1F40, 1}}, Kind::AddExisting,
       "chunk 0x00001f40 is already in the map; replace it instead of adding it"},
      {"cell and chunk", good.bytes, {HeightEdit{1, 2, 5}}, {ReplaceChunk{mapfix::slot(4, 0), mapfix::slot_id(2), 1, 1}},
       Kind::CellAndChunkEdit, "chunk 0x00020006 is named by a cell edit and a chunk edit"},
      {"source does not parse", Bytes(good.bytes.begin(), good.bytes.begin() + 10), {TileEdit{}}, {}, Kind::Reread,
       "the written map does not re-read: the source does not parse: rw error [parse]: chunkfile is 10 bytes, a header is 20",
       nullptr, true},
      {"source differs", Map().chunk(2, 1, tl).bytes, {TileEdit{}}, {}, Kind::Reread,
       "the written map does not re-read: the source has 1 chunks, the document 7", nullptr, true},
      {"tile edit into a short copy", good.bytes, {TileEdit{3, 3, 1}}, {}, Kind::TileLayerSize,
       "tile layer declares side 4: payload is 10 bytes, needs 19",
       [](MapDocument& d) { d.chunks[0].payload.resize(10); }},
  };
  for (const Case& c : cases) {
    MapDocument doc = parse(c.document_of_good_map ? good.bytes : c.source);
    if (c.alter) c.alter(doc);
    auto r = MapWriter(doc).write_with_chunks(c.source, c.cells, c.chunks);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind, c.kind) << c.name;
    EXPECT_EQ(r.error().text, c.text) << c.name;
  }
}

TEST(Writer, VerifyCatchesWrittenBytesThatDisagree) {
  const Map m = small_map(false);
  const MapDocument doc = parse(m.bytes);
  const MapWriter w(doc);
  auto reread = [](const WriteResult<void>& r) { return r.ok() ? std::string() : r.error().text; };
  const std::string prefix = "the written map does not re-read: ";

  EXPECT_EQ(reread(w.verify(m.bytes, {}, {}, 4)), "");
  EXPECT_EQ(reread(w.verify(m.bytes, {TileEdit{1, 0, 9}}, {}, 4)), prefix + "tile (1, 0) reads Some(2), wrote 9");
  EXPECT_EQ(reread(w.verify(m.bytes, {TileEdit{0, 0, 1}}, {}, 5)), prefix + "the side changed");
  EXPECT_EQ(reread(w.verify(m.bytes, {HeightEdit{2, 3, 1}}, {}, 4)), prefix + "height (2, 3) reads Some(32), wrote 1");
  EXPECT_EQ(reread(w.verify(m.bytes, {}, {AddChunk{{1}, 0x50, 1}}, 4)),
            prefix + "the written map has 7 chunks, the source 7 plus 1 added");
  EXPECT_EQ(reread(w.verify(m.bytes, {}, {ReplaceChunk{{1, 2}, 0x1F40, 2, 3}}, 4)),
            prefix + "chunk 0x00001f40 reads v2 with 2 byte(s), wrote v3 with 2");

  const Bytes other = small_map(true).bytes;  // same chunks, creo stored compressed either way
  const Map changed = Map().chunk(2, 1, mapfix::tile_layer(4, 0, 9));
  Map rows = changed;
  for (std::uint16_t row = 0; row < 4; ++row) rows.chunk(mapfix::slot_id(row), 1, mapfix::slot(4, static_cast<std::uint16_t>(row * 10)));
  rows.chunk(0x1F40, 2, P().u8(4).u8(2)).chunk(0x0B, 1, mapfix::records(2, 9, 0x40));
  EXPECT_EQ(reread(w.verify(other, {}, {}, 4)), "");
  EXPECT_EQ(reread(w.verify(rows.bytes, {}, {}, 4)), prefix + "chunk 0x00000002 changed although no edit touched it");
  EXPECT_EQ(reread(w.verify(Bytes{1, 2}, {}, {}, 4)),
            prefix + "the written map does not parse: rw error [parse]: chunkfile is 2 bytes, a header is 20");
}

TEST(Writer, StoredEncodingAndDescriptors) {
  auto plain = encode_stored(Bytes{1, 2, 3}, false);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(*plain, (Bytes{1, 2, 3}));
  const Bytes payload(500, 0x41);
  auto packed = encode_stored(payload, true);
  ASSERT_TRUE(packed.ok());
  EXPECT_EQ(*packed, mapfix::zlib(payload));  // level 6, one stream

  Bytes out;
  ASSERT_TRUE(write_descriptor(out, 0x00030006, 1, 9, 2, 7).ok());
  EXPECT_EQ(out, (P().u32(0x00030006).u16(1).u32(9).u16(2).u32(7).b));
  auto big = payload_len_word(std::size_t{1} << 32);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().text, "the written map does not re-read: a payload is larger than a descriptor can record");
  EXPECT_EQ(*payload_len_word(0xFFFFFFFFu), 0xFFFFFFFFu);
}

}  // namespace
