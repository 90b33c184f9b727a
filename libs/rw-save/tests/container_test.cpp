// Opening a save: classes and notes, chunk lookup, stored bytes, re-emission
// and the failures of damaged containers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "rw/save/savefile.hpp"
#include "rw/save/testkit/fixture.hpp"
#include "opened.hpp"

namespace rw_save {
namespace {

using testkit::Container;
using testkit::Pack;

TEST(SaveContainer, AResealedSaveIsItsSource) {
  for (const Bytes& source : {testkit::game_save(), testkit::character_save(), testkit::unknown_save(),
                              testkit::damaged_save()}) {
    SaveFile save = opened(source);
    EXPECT_EQ(save.reseal().value(), source);
    EXPECT_EQ(save.reseal_with().value(), source);
    EXPECT_EQ(save.source(), source);
  }
}

TEST(SaveContainer, ChunksAreInflatedOnceAndKeepTheirStoredBytes) {
  const Bytes info = testkit::save_info("m", "l", 0, 0);
  Container c(3, 0x10, 0xAAAA5555, 0x12345678);
  c.chunk(0x2F, 3, info, Pack::Best);
  c.chunk(0x0002'0007, 4, Bytes{5, 6}, Pack::Stored);
  SaveFile save = opened(c.bytes);
  EXPECT_EQ(save.magic(), 0xDD72DD12u);
  EXPECT_EQ(save.version(), 3u);
  EXPECT_EQ(save.word_8(), 0xAAAA5555u);
  EXPECT_EQ(save.word_12(), 0x10u);
  EXPECT_EQ(save.word_16(), 0x12345678u);
  ASSERT_EQ(save.chunks().size(), 2u);

  const SaveChunk& a = save.chunks()[0];
  EXPECT_EQ(a.payload, info);
  EXPECT_EQ(a.flags, 1);
  EXPECT_EQ(a.version, 3);
  EXPECT_EQ(a.unpacked_size, info.size());
  EXPECT_EQ(a.offset, 36u);
  const Bytes packed = testkit::zlib(info, 9);
  EXPECT_EQ(a.stored_size, packed.size());
  const ByteView stored = save.stored_payload(0).value();
  EXPECT_EQ(Bytes(stored.begin(), stored.end()), packed);

  const SaveChunk& b = save.chunks()[1];
  EXPECT_EQ(b.raw_id, 0x0002'0007u);
  EXPECT_EQ(b.id, 7);
  EXPECT_EQ(b.instance, 2);
  EXPECT_EQ(b.payload, (Bytes{5, 6}));
}

TEST(SaveContainer, ClassFollowsTheMarkerChunks) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> ids;
    std::uint32_t file_type;
    SaveClass expected;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases = {
      {"character chunk and save info, fileType 0xA1", {0x1B59, 0x2F}, 0xA1, SaveClass::CharacterSave, {}},
      {"character chunk, other fileType",
       {0x2F, 0x1B59},
       0x7,
       SaveClass::CharacterSave,
       {"header fileType is 0x07, not 0xA1; the class is decided by the 0x1B59 chunk, not by this word"}},
      {"character chunk of instance 1",
       {0x0001'1B59},
       0x1AB,
       SaveClass::Unknown,
       {"class Unknown: no 0x1B59 chunk and no 0x2F/0x24 chunk (header fileType 0x1AB, 1 chunks); the bytes are "
        "preserved and nothing was guessed"}},
      {"save info of instance 1", {0x0001'002F}, 0x10, SaveClass::GameSave, {}},
      {"dump of instance 0", {0x24}, 0x10, SaveClass::GameSave, {}},
      {"dump of instance 1",
       {0x0001'0024, 0x5},
       0x10,
       SaveClass::Unknown,
       {"class Unknown: no 0x1B59 chunk and no 0x2F/0x24 chunk (header fileType 0x10, 2 chunks); the bytes are "
        "preserved and nothing was guessed"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Container c(3, k.file_type);
    for (std::uint32_t id : k.ids) c.chunk(id, 1, Bytes{1, 2, 3});
    SaveFile save = opened(c.bytes);
    EXPECT_EQ(save.save_class(), k.expected);
    std::vector<std::string> notes;
    for (const SaveNote& n : save.notes()) {
      notes.push_back(n.text);
      EXPECT_FALSE(n.chunk.has_value());
    }
    EXPECT_EQ(notes, k.notes);
  }
}

TEST(SaveContainer, LookupTakesTheFirstOfAnIdAndInstance) {
  SaveFile save = opened(testkit::game_save());
  const SaveChunk* c = save.chunk(0x1770, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->payload, (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(save.chunk(0x1770, 1), nullptr);
  EXPECT_EQ(save.chunk(0x1771, 0), nullptr);
}

TEST(SaveContainer, StoredPayloadPastTheLastChunkFails) {
  SaveFile save = opened(testkit::game_save());
  const std::size_t n = save.chunks().size();
  auto r = save.stored_payload(n);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "rw error [parse]: no chunk at index 6 (6 chunks)");
}

TEST(SaveContainer, OnlyVersionThreeIsASave) {
  for (std::uint32_t v : {2u, 4u}) {
    Container c(v);
    auto r = SaveFile::open(c.bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ErrorKind::Unsupported);
    EXPECT_EQ(r.error().context(),
              std::vector<std::string>{"container version " + std::to_string(v) +
                                       " is not 3: every save uses the v3 container, and this reader does not "
                                       "re-interpret another layout"});
  }
  Container five(5);
  auto r = SaveFile::open(five.bytes);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Parse);
  EXPECT_EQ(r.error().context()[0], "chunkfile version 5 is not 2, 3 or 4 (the engine's error 9: bad version)");
}

TEST(SaveContainer, ACorruptStreamNamesItsChunkOnce) {
  Container c;
  c.chunk(0x1C, 1, testkit::wstr("x"));
  c.raw(0x0003'0044, 1, 7, testkit::text_bytes("definitely not zlib"), 100);
  auto r = SaveFile::open(c.bytes);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Parse);
  const auto& lines = r.error().context();
  ASSERT_EQ(lines.size(), 2u) << r.error().display();
  EXPECT_EQ(lines[0].rfind("zlib stream did not inflate", 0), 0u);
  EXPECT_EQ(lines[1], "chunk 0x00030044 (version 7) payload");

  // A size mismatch is the layer's message with the same line.
  Container d;
  d.raw(0x44, 1, 2, testkit::zlib(Bytes(10, 1), 9), 11);
  auto m = SaveFile::open(d.bytes);
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().context(), (std::vector<std::string>{"zlib stream inflated to 10 bytes, the descriptor declares 11",
                                                           "chunk 0x00000044 (version 2) payload"}));
}

TEST(SaveContainer, EveryPrefixEndingInsideAChunkFailsAndNamesWhatRanShort) {
  Container c;
  c.chunk(0x1C, 1, testkit::wstr("maps/fen"));
  c.chunk(0x24, 1, testkit::dump_payload("maps/fen", testkit::map_dump_container(300, 1, 3)), Pack::Fast);
  c.chunk(0x1770, 2, Bytes(12, 4), Pack::Best);
  for (const auto& [start, end] : c.extents) {
    for (std::size_t len = start + 1; len < end; ++len) {
      auto r = SaveFile::open(ByteView(c.bytes.data(), len));
      ASSERT_FALSE(r.ok()) << "prefix of " << len << " bytes";
      EXPECT_EQ(r.error().kind(), ErrorKind::Parse);
      const std::string shown = r.error().display();
      const bool in_descriptor = len < start + 16;
      EXPECT_NE(shown.find(in_descriptor ? "descriptor" : "payload bytes"), std::string::npos)
          << len << ": " << shown;
    }
    // Cut at a chunk's end, the container holds the chunks before it.
    EXPECT_TRUE(SaveFile::open(ByteView(c.bytes.data(), end)).ok());
  }
  for (std::size_t len = 0; len < 20; ++len) {
    auto r = SaveFile::open(ByteView(c.bytes.data(), len));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().context()[0], "chunkfile is " + std::to_string(len) + " bytes, a header is 20");
  }
}

TEST(SaveContainer, ParseNamedAndLoadSayWhichFile) {
  Container bad;
  bad.chunk(0x2F, 3, testkit::save_info("m", "l", 64, 0));
  auto named = SaveFile::parse_named(bad.bytes, "slot 3");
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(named.error().context().back(), "in slot 3");

  const auto dir = std::filesystem::temp_directory_path() / ("rw-save-load-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "quick.sav";
  const Bytes good = testkit::game_save();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
  }
  auto loaded = SaveFile::load(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error().display();
  EXPECT_EQ(loaded->source(), good);
  EXPECT_TRUE(loaded->save_name().has_value());

  auto missing = SaveFile::load(dir / "absent.sav");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  ASSERT_EQ(missing.error().context().size(), 2u);
  EXPECT_EQ(missing.error().context()[0], "read " + (dir / "absent.sav").string());
  EXPECT_EQ(missing.error().context()[1], "No such file or directory");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rw_save
