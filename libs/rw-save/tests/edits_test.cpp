// Writing a save with edits: what is not changed stays byte for byte, what
// is changed is encoded again, and edits that name nothing fail.
#include <gtest/gtest.h>

#include "rw/io/chunkfile.hpp"
#include "rw/save/savefile.hpp"
#include "rw/save/testkit/fixture.hpp"
#include "opened.hpp"

namespace rw_save {
namespace {

using rw_io::ChunkDescriptor;
using rw_io::ChunkFile;
using testkit::Container;
using testkit::Pack;

// One chunk as written: its descriptor words and stored bytes.
struct Written {
  ChunkDescriptor d;
  Bytes stored;
  bool operator==(const Written& o) const {
    return d.id == o.d.id && d.flags == o.d.flags && d.version == o.d.version &&
           d.stored_size == o.d.stored_size && d.unpacked_size == o.d.unpacked_size && stored == o.stored;
  }
};

std::vector<Written> written(const Bytes& file) {
  auto parsed = ChunkFile::parse(file);
  EXPECT_TRUE(parsed.ok());
  std::vector<Written> out;
  for (const auto& d : parsed->descriptors) out.push_back({d, parsed->stored_payload(d, file).value()});
  return out;
}

TEST(SaveEdits, EditsEqualToWhatIsThereReturnTheSource) {
  const Bytes source = testkit::game_save();
  SaveFile save = opened(source);
  const Dump fen = save.dump("maps/fen").value();
  SaveEdits edits;
  edits.chunks.push_back({0x2F, save.chunk(0x2F, 0)->payload});
  edits.dumps.push_back({"MAPS/FEN", {{0x0FA2, fen.chunk(0x0FA2, 0)->payload}}});
  EXPECT_EQ(save.write_with_edits(edits).value(), source);
  EXPECT_EQ(save.write_with_edits({}).value(), source);
  EXPECT_EQ(save.write_dump_chunk("maps/fen", 0x09, 2, fen.chunk(0x09, 0)->payload).value(), source);
}

TEST(SaveEdits, ATopLevelEditRecompressesOnlyItsChunk) {
  const Bytes source = testkit::game_save();
  SaveFile save = opened(source);
  const Bytes info = testkit::save_info("Maps/Moor.map", "After the bridge", 0, 0);
  SaveEdits edits;
  edits.chunks.push_back({0x2F, info});
  edits.chunks.push_back({0x1C, testkit::wstr("maps/moor")});
  const Bytes out = save.write_with_edits(edits).value();

  const auto before = written(source);
  const auto after = written(out);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i == 0 || i == 1) continue;
    EXPECT_EQ(after[i], before[i]) << "chunk " << i;
  }
  // The compressed chunk stays compressed at the layer's level, its sizes
  // refreshed; the stored one is stored as given.
  EXPECT_EQ(after[1].d.flags, 1);
  EXPECT_EQ(after[1].d.unpacked_size, info.size());
  EXPECT_EQ(after[1].stored, testkit::zlib(info, 6));
  EXPECT_EQ(after[0].stored, testkit::wstr("maps/moor"));
  EXPECT_EQ(after[0].d.unpacked_size, before[0].d.unpacked_size);  // stored: the declared size is kept

  SaveFile reread = opened(out);
  EXPECT_EQ(reread.chunk(0x2F, 0)->payload, info);
}

TEST(SaveEdits, OneNestedChunkChangesOnlyItsDump) {
  const Bytes source = testkit::game_save();
  SaveFile save = opened(source);
  const Dump fen = save.dump("maps/fen").value();
  Bytes fog = fen.chunk(0x0FA2, 0)->payload;
  fog[100] ^= 0xFF;
  SaveEdits edits;
  edits.dumps.push_back({"Maps/Fen", {{0x0FA2, fog}}});
  const Bytes out = save.write_with_edits(edits).value();

  const auto before = written(source);
  const auto after = written(out);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i)
    if (i != fen.index) EXPECT_EQ(after[i], before[i]) << "chunk " << i;
  EXPECT_EQ(after[fen.index].d.flags, 1);

  // Inside the dump: the name field as it was, the other nested chunks as
  // stored, the edited one recompressed.
  SaveFile reread = opened(out);
  const Bytes& outer = reread.chunks()[fen.index].payload;
  const Bytes& old_outer = save.chunks()[fen.index].payload;
  EXPECT_TRUE(std::equal(outer.begin(), outer.begin() + 63, old_outer.begin()));
  const auto nested_before = written(Bytes(old_outer.begin() + 63, old_outer.end()));
  const auto nested_after = written(Bytes(outer.begin() + 63, outer.end()));
  ASSERT_EQ(nested_after.size(), nested_before.size());
  for (std::size_t j = 0; j < nested_before.size(); ++j) {
    if (nested_before[j].d.id == 0x0FA2) {
      EXPECT_EQ(nested_after[j].stored, testkit::zlib(fog, 6));
    } else {
      EXPECT_EQ(nested_after[j], nested_before[j]) << "nested chunk " << j;
    }
  }
  EXPECT_EQ(reread.dump("maps/fen")->chunk(0x0FA2, 0)->payload, fog);
}

TEST(SaveEdits, EditsOfOneDumpBuildOnEachOther) {
  SaveFile save = opened(testkit::game_save());
  SaveEdits edits;
  edits.dumps.push_back({"maps/fen", {{0x09, Bytes{1}}}});
  edits.dumps.push_back({"MAPS/FEN", {{0x10, Bytes{2}}}});
  edits.dumps.push_back({"playerdb", {{0x07FE, Bytes(30, 1)}}});
  SaveFile reread = opened(save.write_with_edits(edits).value());
  const Dump fen = reread.dump("maps/fen").value();
  EXPECT_EQ(fen.chunk(0x09, 0)->payload, Bytes{1});
  EXPECT_EQ(fen.chunk(0x10, 0)->payload, Bytes{2});
  EXPECT_EQ(reread.dump("playerdb")->chunk(0x07FE, 0)->payload, Bytes(30, 1));

  // The last of two edits of one chunk wins, even when it puts back what was
  // there before.
  const Bytes old = save.chunk(0x1C, 0)->payload;
  SaveEdits twice;
  twice.chunks.push_back({0x1C, testkit::wstr("other")});
  twice.chunks.push_back({0x1C, old});
  EXPECT_EQ(opened(save.write_with_edits(twice).value()).chunk(0x1C, 0)->payload, old);
}

TEST(SaveEdits, AMissingTrailerIsAppendedStored) {
  const Bytes source = testkit::game_save();
  SaveFile save = opened(source);
  SaveEdits edits;
  edits.chunks.push_back({0x1B5A, Bytes{7, 7, 7}});
  edits.chunks.push_back({0x1B5A, Bytes{8, 8}});
  const Bytes out = save.write_with_edits(edits).value();
  const auto after = written(out);
  ASSERT_EQ(after.size(), save.chunks().size() + 1);
  const Written& trailer = after.back();
  EXPECT_EQ(trailer.d.id, 0x1B5Au);
  EXPECT_EQ(trailer.d.flags, 0);
  EXPECT_EQ(trailer.d.version, 1);
  EXPECT_EQ(trailer.stored, (Bytes{8, 8}));
  EXPECT_TRUE(std::equal(source.begin(), source.end(), out.begin()));
}

TEST(SaveEdits, EditsThatNameNothingFail) {
  SaveFile save = opened(testkit::game_save());
  struct Case {
    const char* what;
    SaveEdits edits;
    ErrorKind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"outer chunk", {{{0x1B5B, Bytes{1}}}, {}}, ErrorKind::Schema, "the save has no outer chunk 0x00001b5b"},
      {"instance of an outer chunk",
       {{{0x0001'001C, Bytes{1}}}, {}},
       ErrorKind::Schema,
       "the save has no outer chunk 0x0001001c"},
      {"dump", {{}, {{"Moor", {}}}}, ErrorKind::Schema, "no platform dump named Moor"},
      {"nested chunk", {{}, {{"maps/FEN", {{0x0FA3, Bytes{1}}}}}}, ErrorKind::Schema,
       "dump Maps/Fen has no chunk 0x00000fa3"},
  };
  for (const Case& k : cases) {
    auto r = save.write_with_edits(k.edits);
    ASSERT_FALSE(r.ok()) << k.what;
    EXPECT_EQ(r.error().kind(), k.kind) << k.what;
    EXPECT_EQ(r.error().context()[0], k.message) << k.what;
  }
}

TEST(SaveEdits, WritingOneDumpChunkReplacesOrAppends) {
  const Bytes source = testkit::game_save();
  SaveFile save = opened(source);
  const Bytes added{0xAB, 0xCD};
  const Bytes out = save.write_dump_chunk("Maps/Fen", 0x0029, 1, added).value();
  SaveFile reread = opened(out);
  const Dump fen = reread.dump("maps/fen").value();
  const Dump old = save.dump("maps/fen").value();
  ASSERT_EQ(fen.chunks.size(), old.chunks.size() + 1);
  const SaveChunk& last = fen.chunks.back();
  EXPECT_EQ(last.raw_id, 0x29u);
  EXPECT_EQ(last.version, 1);
  EXPECT_EQ(last.flags, 0);
  EXPECT_EQ(last.payload, added);
  for (std::size_t j = 0; j < old.chunks.size(); ++j) EXPECT_EQ(fen.chunks[j].payload, old.chunks[j].payload);

  const Bytes clock{4, 3, 2, 1};
  const Dump replaced = opened(save.write_dump_chunk("maps/fen", 0x09, 2, clock).value()).dump("maps/fen").value();
  EXPECT_EQ(replaced.chunk(0x09, 0)->payload, clock);
  EXPECT_EQ(replaced.chunks.size(), old.chunks.size());

  auto wrong = save.write_dump_chunk("maps/fen", 0x09, 3, clock);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().kind(), ErrorKind::Schema);
  EXPECT_EQ(wrong.error().context()[0], "dump Maps/Fen chunk 0x00000009 is version 2, version 3 is written");

  auto none = save.write_dump_chunk("moor", 0x09, 2, clock);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().context()[0], "no platform dump named moor");
}

TEST(SaveEdits, WritersLeaveTheSaveAsItWas) {
  const Bytes source = testkit::game_save();
  SaveFile save = SaveFile::parse(source).value();
  const auto spans = save.spans();
  SaveEdits edits;
  edits.chunks.push_back({0x1770, Bytes{0}});
  edits.dumps.push_back({"playerdb", {{0x07FE, Bytes{1}}}});
  ASSERT_TRUE(save.write_with_edits(edits).ok());
  ASSERT_TRUE(save.write_dump_chunk("playerdb", 0x07FF, 1, Bytes{2}).ok());
  EXPECT_EQ(save.source(), source);
  EXPECT_EQ(save.spans(), spans);
  EXPECT_EQ(save.reseal().value(), source);
}

}  // namespace
}  // namespace rw_save
