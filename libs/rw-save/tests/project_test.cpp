// Parsing a save: the projection of its known chunks, its two modes, and the
// coverage that accounts for every byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "rw/save/savefile.hpp"
#include "rw/save/testkit/fixture.hpp"

namespace rw_save {
namespace {

using testkit::Container;
using testkit::Pack;

std::vector<Span> spans_of(const SaveFile& save, std::uint32_t chunk) {
  std::vector<Span> out;
  for (const Span& s : save.spans())
    if (s.chunk == chunk) out.push_back(s);
  return out;
}

// Every byte of every chunk lies in a span of that chunk.
::testing::AssertionResult covers_every_byte(const SaveFile& save) {
  for (std::size_t i = 0; i < save.chunks().size(); ++i) {
    const SaveChunk& c = save.chunks()[i];
    std::vector<bool> seen(c.payload.size(), false);
    for (const Span& s : save.spans()) {
      // Chunks of one raw id share their spans; those of a longer one are
      // left out here.
      if (s.chunk != c.raw_id || s.start > s.end || s.end > c.payload.size()) continue;
      for (std::size_t b = s.start; b < s.end; ++b) seen[b] = true;
    }
    for (std::size_t b = 0; b < seen.size(); ++b)
      if (!seen[b]) return ::testing::AssertionFailure() << "chunk " << i << " byte " << b << " lies in no span";
  }
  return ::testing::AssertionSuccess();
}

TEST(SaveProjection, AGameSaveIsDecodedAndCovered) {
  const Bytes source = testkit::game_save();
  SaveFile save = SaveFile::parse(source).value();
  EXPECT_EQ(save.save_class(), SaveClass::GameSave);
  ASSERT_TRUE(save.save_name().has_value());
  EXPECT_EQ(save.save_name()->text, "maps/fen");
  EXPECT_EQ(save.save_name()->chunk, 0x1Cu);
  ASSERT_TRUE(save.map_info().has_value());
  EXPECT_EQ(save.map_info()->label.text, "Before the bridge");
  EXPECT_TRUE(save.map_info()->picture.has_value());
  EXPECT_FALSE(save.char_save().has_value());

  ASSERT_EQ(save.dump_locations().size(), 2u);
  EXPECT_EQ(save.dump_locations()[0], (DumpLocation{63, 6, 0x24, 3, 0, 0}));
  EXPECT_EQ(save.dump_locations()[1], (DumpLocation{63, 1, 0x24, 2, 0, 0}));

  std::vector<std::string> notes;
  for (const SaveNote& n : save.notes()) notes.push_back(n.text);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "chunk 0x00001770 (version 2) is preserved verbatim; no layout of it is decoded",
                       "chunk 0x00001770 (version 2) is preserved verbatim; no layout of it is decoded",
                   }));
  EXPECT_EQ(save.notes()[0].chunk, 0x1770u);

  const auto info = spans_of(save, 0x2F);
  ASSERT_EQ(info.size(), 11u);
  EXPECT_EQ(info.front().label, "saveinfo.avatar_level");
  EXPECT_EQ(info.back().label, "gd_state_128x128x3_display_export");
  EXPECT_EQ(info.back().end - info.back().start, kMapPictureBytes);
  EXPECT_TRUE(info.back().opaque);
  EXPECT_FALSE(info.front().opaque);
  const auto dumps = spans_of(save, 0x24);
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0].label, "nested_db_gd_container_opaque");
  EXPECT_TRUE(covers_every_byte(save));

  // Sorted by chunk, then start.
  for (std::size_t i = 1; i < save.spans().size(); ++i) {
    const Span& a = save.spans()[i - 1];
    const Span& b = save.spans()[i];
    EXPECT_TRUE(a.chunk < b.chunk || (a.chunk == b.chunk && a.start <= b.start));
  }
  EXPECT_EQ(save.reseal().value(), source);
}

TEST(SaveProjection, SaveNamePadding) {
  for (std::size_t padding : {0u, 3u}) {
    Bytes name = testkit::wstr("fen");
    name.insert(name.end(), padding, 0xCC);
    Container c;
    c.chunk(0x1C, 1, name);
    SaveFile save = SaveFile::parse(c.bytes).value();
    const auto spans = spans_of(save, 0x1C);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0], (Span{"save_name", 0, 10, 0x1C, false}));
    EXPECT_EQ(spans[1], (Span{"save_name_padding", 10, 10 + padding, 0x1C, true}));
  }
}

TEST(SaveProjection, TheLastOfRepeatedChunksWins) {
  Container c;
  c.chunk(0x2F, 3, testkit::save_info("first", "a", 0, 0));
  c.chunk(0x1C, 1, testkit::wstr("one"));
  c.chunk(0x2F, 3, testkit::save_info("second", "b", 0, 0), Pack::Fast);
  c.chunk(0x0001'001C, 1, testkit::wstr("two"));
  SaveFile save = SaveFile::parse(c.bytes).value();
  EXPECT_EQ(save.map_info()->map_path.text, "second");
  EXPECT_EQ(save.save_name()->text, "two");
  EXPECT_EQ(save.save_name()->chunk, 0x0001'001Cu);
}

TEST(SaveProjection, StrictModeFailsAKnownChunkThatDoesNotDecode) {
  struct Case {
    std::uint32_t id;
    Bytes payload;
    std::string line;
    std::string note;
    std::string label;
  };
  testkit::CharPayload hero;
  hero.item_count = 2;
  const std::vector<Case> cases = {
      {0x2F, testkit::save_info("m", "l", 64, 12288), "chunk 0x0000002f (version 4) save-info payload",
       "save-info payload not decoded: rw error [schema]: chunk 0x0000002f declares a GD grid of 64\u00d764",
       "save_info_not_decoded"},
      {0x1C, Bytes{9, 0, 0, 0, 1}, "chunk 0x0000001c (version 4) save-name payload",
       "save-name payload not decoded: rw error [parse]: read bytes at offset 0x4", "save_name_not_decoded"},
      {0x1B59, hero.bytes(), "chunk 0x00001b59 (version 4) hero payload",
       "hero payload not decoded: rw error [parse]: chunk 0x00001b59 declares 2 item records",
       "hero_payload_not_decoded"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    Container c;
    c.chunk(k.id, 4, k.payload);
    c.chunk(0x1B5A, 1, Bytes{1, 2});
    auto strict = SaveFile::parse(c.bytes);
    ASSERT_FALSE(strict.ok());
    EXPECT_EQ(strict.error().context().back(), k.line);

    SaveFile kept = SaveFile::open(c.bytes).value();
    const std::size_t base = kept.notes().size();  // a lone save name leaves the class unknown
    ASSERT_TRUE(kept.project(true).ok());
    ASSERT_EQ(kept.notes().size(), base + 2);
    EXPECT_EQ(kept.notes()[base].text.rfind(k.note, 0), 0u) << kept.notes()[base].text;
    EXPECT_EQ(kept.notes()[base].chunk, k.id);
    EXPECT_EQ(spans_of(kept, k.id), (std::vector<Span>{Span{k.label, 0, k.payload.size(), k.id, true}}));
    EXPECT_EQ(spans_of(kept, 0x1B5A), (std::vector<Span>{Span{"char_extra_chunk_0x1B5A_opaque", 0, 2, 0x1B5A, true}}));
    EXPECT_TRUE(covers_every_byte(kept));
    EXPECT_FALSE(kept.map_info().has_value());
    EXPECT_FALSE(kept.save_name().has_value());
    EXPECT_FALSE(kept.char_save().has_value());

    // A strict projection that fails leaves what the save held.
    EXPECT_FALSE(kept.project(false).ok());
    EXPECT_EQ(kept.notes().size(), base + 2);
    // Projecting again replaces the earlier projection instead of adding to it.
    ASSERT_TRUE(kept.project(true).ok());
    EXPECT_EQ(kept.notes().size(), base + 2);
  }
}

TEST(SaveProjection, ADumpWithoutAContainerIsOnlyNoted) {
  SaveFile save = SaveFile::open(testkit::damaged_save()).value();
  ASSERT_TRUE(save.project(true).ok());
  EXPECT_TRUE(save.dump_locations().empty());
  bool noted = false;
  for (const SaveNote& n : save.notes())
    if (n.text == "no nested ChunkFile confirmed inside the payload" && n.chunk == 0x24u) noted = true;
  EXPECT_TRUE(noted);
  EXPECT_EQ(spans_of(save, 0x24), (std::vector<Span>{Span{"nested_db_gd_container_opaque", 0, 80, 0x24, true}}));
}

TEST(SaveProjection, ACharacterSaveKeepsItsCoverage) {
  SaveFile save = SaveFile::parse(testkit::character_save()).value();
  EXPECT_EQ(save.save_class(), SaveClass::CharacterSave);
  EXPECT_TRUE(save.notes().empty());
  ASSERT_TRUE(save.char_save().has_value());
  EXPECT_EQ(save.char_save()->char_name, "Arin");
  EXPECT_EQ(save.char_save()->items.size(), 2u);
  EXPECT_EQ(spans_of(save, 0x1B59), save.char_save()->spans);
  EXPECT_TRUE(covers_every_byte(save));
}

// The fuzz seeds are the fixtures; every one that projects is covered.
TEST(SaveProjection, EveryProjectedSeedIsCovered) {
  const std::filesystem::path seeds = std::filesystem::path(RW_TEST_SOURCE_DIR) / ".." / "fuzz" / "seeds";
  std::size_t checked = 0;
  for (const auto& dir : std::filesystem::directory_iterator(seeds)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (bool preserving : {false, true}) {
        auto save = SaveFile::open(bytes);
        if (!save.ok() || !save->project(preserving).ok()) continue;
        EXPECT_TRUE(covers_every_byte(*save)) << entry.path();
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, 8u);
}

TEST(Coverage, SealFillsTheGaps) {
  CoverageBuilder b;
  ASSERT_TRUE(b.push(7, 2, 5, "field", false, 10).ok());
  EXPECT_EQ(seal(b.spans(), 7, 10), (std::vector<Span>{
                                         {"not decoded", 0, 2, 7, true},
                                         {"field", 2, 5, 7, false},
                                         {"not decoded", 5, 10, 7, true},
                                     }));

  CoverageBuilder o;
  ASSERT_TRUE(o.push(7, 4, 9, "late", false, 10).ok());
  ASSERT_TRUE(o.push(7, 1, 6, "early", false, 10).ok());
  ASSERT_TRUE(o.push(7, 1, 3, "short", true, 10).ok());
  EXPECT_EQ(seal(o.spans(), 7, 10), (std::vector<Span>{
                                         {"not decoded", 0, 1, 7, true},
                                         {"short", 1, 3, 7, true},
                                         {"early", 1, 6, 7, false},
                                         {"late", 4, 9, 7, false},
                                         {"not decoded", 9, 10, 7, true},
                                     }));

  EXPECT_EQ(seal({}, 7, 10), (std::vector<Span>{{"not decoded", 0, 10, 7, true}}));
  EXPECT_TRUE(seal({}, 7, 0).empty());
  // Spans of other chunks neither fill this one's gaps nor stay.
  EXPECT_EQ(seal({{"x", 0, 10, 8, false}}, 7, 4), (std::vector<Span>{{"not decoded", 0, 4, 7, true}}));
}

TEST(Coverage, SpansOutsideThePayloadAreRefused) {
  CoverageBuilder b;
  EXPECT_TRUE(b.push(0x2F, 3, 10, "to the end", false, 10).ok());
  EXPECT_TRUE(b.push(0x2F, 10, 10, "empty at the end", true, 10).ok());
  auto past = b.push(0x2F, 3, 11, "saveinfo.gd_x", false, 10);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error().kind(), ErrorKind::Internal);
  EXPECT_EQ(past.error().context(), std::vector<std::string>{
                                        "coverage span [3..11) for saveinfo.gd_x is outside the 10-byte payload of "
                                        "chunk 0x0000002f"});
  EXPECT_FALSE(b.push(0x2F, 5, 4, "backwards", false, 10).ok());
  EXPECT_EQ(b.spans().size(), 2u);
  EXPECT_EQ(gaps(b.spans(), 0x2F, 10), (std::vector<Span>{{"not decoded", 0, 3, 0x2F, true}}));
}

}  // namespace
}  // namespace rw_save
