// Save texts, the save-info record with its picture, the current map's dump
// and the save error value.
#include <gtest/gtest.h>

#include "rw/save/savefile.hpp"
#include "rw/save/testkit/fixture.hpp"

namespace rw_save {
namespace {

using testkit::Container;

const std::string kReplacement = "\xEF\xBF\xBD";

WStr read_all(const Bytes& bytes) {
  rw_io::Cursor c(bytes);
  auto w = WStr::read(c);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(c.pos(), bytes.size());
  return w.value();
}

TEST(SaveText, UnitsAreKeptAndShownOneCharacterEach) {
  struct Case {
    std::vector<std::uint16_t> units;
    std::string text;
    bool lossy;
  };
  const std::vector<Case> cases = {
      {{}, "", false},
      {{'A', 0x00E9, 0x20AC}, "A\xC3\xA9\xE2\x82\xAC", false},
      {{0xD83D, 0xDE00}, kReplacement + kReplacement, false},  // a pair shows as two
      {{0xD800}, kReplacement, true},
      {{'a', 0xDC00, 'b'}, "a" + kReplacement + "b", true},
      {{0xDE00, 0xD83D}, kReplacement + kReplacement, true},  // reversed: both unpaired
      {{'x', 0, 'y', 0}, std::string("x\0y\0", 4), false},
  };
  for (const Case& k : cases) {
    const Bytes stored = testkit::wstr(k.units);
    const WStr w = read_all(stored);
    EXPECT_EQ(w.units, k.units);
    EXPECT_EQ(w.text(), k.text);
    EXPECT_EQ(w.lossy, k.lossy);
    EXPECT_EQ(w.encode(), stored);
  }
  EXPECT_EQ(testkit::wstr(std::vector<std::uint16_t>{}), (Bytes{0, 0, 0, 0}));
}

TEST(SaveText, ShortOrOddTextsFail) {
  auto odd = WStr::from_bytes(Bytes{1, 2, 3});
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error().display(), "rw error [parse]: utf-16le payload of 3 bytes is odd");

  Bytes short_text{3, 0, 0, 0, 'a', 0};
  rw_io::Cursor c(short_text);
  auto r = WStr::read(c);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context(), (std::vector<std::string>{"read bytes at offset 0x4", "need 6 bytes, 2 remaining"}));
  EXPECT_EQ(c.pos(), 0u);

  // A count near the top of its range is refused without allocating.
  Bytes huge{0xFF, 0xFF, 0xFF, 0xFF};
  rw_io::Cursor h(huge);
  EXPECT_FALSE(WStr::read(h).ok());

  auto bad = read_wstr(Bytes{2, 0});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind(), SaveGameErrorKind::Container);
  EXPECT_EQ(bad.error().display(),
            "save container: rw error [parse]: read bytes at offset 0x0: need 4 bytes, 2 remaining");
  EXPECT_EQ(read_wstr(testkit::wstr("maps/fen")).value(), "maps/fen");
}

TEST(SaveText, MapInfoReadsEveryFieldAndThePicture) {
  const Bytes payload = testkit::save_info("Maps/Fen.map", "Before", 128, kMapPictureBytes);
  auto info = MapInfo::parse_with(0x2F, payload);
  ASSERT_TRUE(info.ok()) << info.error().display();
  EXPECT_EQ(info->avatar_level, 17);
  EXPECT_EQ(info->map_path.text, "Maps/Fen.map");
  EXPECT_EQ(info->map_path.chunk, 0x2Fu);
  EXPECT_EQ(info->label.text, "Before");
  EXPECT_EQ(info->timestamp, 0x65432100u);
  EXPECT_EQ(info->byte_0, 0xB0);
  EXPECT_EQ(info->byte_1, 0xB1);
  EXPECT_EQ(info->word_1, 0x1234);
  EXPECT_EQ(info->equipment_item_ids[0], 1000);
  EXPECT_EQ(info->equipment_item_ids[15], 1015);
  EXPECT_EQ(info->item_ids_offset, 1 + 28 + 16 + 8u);
  EXPECT_EQ(info->display_offset, info->item_ids_offset + 40);
  EXPECT_EQ(info->payload_length, payload.size());
  const PictureView pic = info->display_export();
  EXPECT_EQ(pic.width, 128u);
  EXPECT_EQ(pic.height, 128u);
  ASSERT_EQ(pic.pixels.size(), kMapPictureBytes);
  EXPECT_TRUE(std::equal(pic.pixels.begin(), pic.pixels.end(), payload.begin() + info->display_offset));

  auto empty = MapInfo::parse_with(0x2F, testkit::save_info("m", "", 0, 0));
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->picture.has_value());
  const PictureView none = empty->display_export();
  EXPECT_TRUE(none.pixels.empty());
  EXPECT_EQ(none.width, 0u);
  EXPECT_EQ(none.height, 0u);
}

TEST(SaveText, MapInfoRefusesOtherGrids) {
  struct Case {
    std::uint32_t side;
    std::size_t picture;
    ErrorKind kind;
    std::string message;
  };
  const std::string contract =
      "; the reader contract is 128\u00d7128 (a frame) or 0\u00d70 (no frame); no other size is guessed";
  const std::vector<Case> cases = {
      {128, 49151, ErrorKind::Parse,
       "chunk 0x0001002f has 49151 bytes after the grid words; the contract for gdX*gdY*3 is exactly 49152 "
       "(gdX = 128, gdY = 128)"},
      {128, 49153, ErrorKind::Parse,
       "chunk 0x0001002f has 49153 bytes after the grid words; the contract for gdX*gdY*3 is exactly 49152 "
       "(gdX = 128, gdY = 128)"},
      {0, 1, ErrorKind::Parse,
       "chunk 0x0001002f has 1 bytes after the grid words; the contract for gdX*gdY*3 is exactly 0 (gdX = 0, gdY = 0)"},
      {64, 64 * 64 * 3, ErrorKind::Schema, "chunk 0x0001002f declares a GD grid of 64\u00d764" + contract},
  };
  for (const Case& k : cases) {
    auto r = MapInfo::parse_with(0x0001'002F, testkit::save_info("m", "l", k.side, k.picture));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), k.kind);
    EXPECT_EQ(r.error().context(), std::vector<std::string>{k.message});
  }
  Bytes uneven = testkit::save_info("m", "l", 0, 0);
  uneven[uneven.size() - 4] = 128;  // 0 x 128
  auto r = MapInfo::parse_with(0x2F, uneven);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context()[0], "chunk 0x0000002f declares a GD grid of 0\u00d7128" + contract);

  // Cut anywhere before the grid words, the cursor names the offset.
  const Bytes whole = testkit::save_info("m", "l", 0, 0);
  for (std::size_t len = 0; len < whole.size(); ++len) {
    auto cut = MapInfo::parse_with(0x2F, ByteView(whole.data(), len));
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().context()[0].rfind("read bytes at offset 0x", 0), 0u);
  }
}

TEST(SaveText, TheCurrentDumpIsNamedBySaveName) {
  SaveFile save = SaveFile::open(testkit::game_save()).value();
  EXPECT_EQ(current_dump_name(save).value(), "Maps/Fen");

  Container other;
  other.chunk(0x1C, 1, testkit::wstr("maps/moor"));
  other.chunk(0x24, 1, testkit::dump_payload("Maps/Fen", testkit::map_dump_container(10, 0, 1)));
  auto none = current_dump_name(SaveFile::open(other.bytes).value());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().display(), "save container: the save holds no dump maps/moor");

  Container nameless;
  nameless.chunk(0x24, 1, testkit::dump_payload("Maps/Fen", testkit::map_dump_container(10, 0, 1)));
  EXPECT_EQ(current_dump_name(SaveFile::open(nameless.bytes).value()).error().display(),
            "save container: the save has no 0x1C map file name");

  Container odd;
  odd.chunk(0x1C, 1, Bytes{1, 0, 0, 0, 'a'});
  EXPECT_EQ(current_dump_name(SaveFile::open(odd.bytes).value()).error().display(),
            "save container: rw error [parse]: read bytes at offset 0x4: need 2 bytes, 1 remaining");
}

struct Other {
  std::string display() const { return "figure 7 is missing"; }
};

TEST(SaveText, SaveErrorsShowTheirKind) {
  const Error parse(ErrorKind::Io, {"read x", "gone"});
  const SaveGameError container = SaveGameError::container(parse);
  EXPECT_EQ(container.display(), "save container: rw error [io]: read x: gone");
  EXPECT_EQ(container.to_error(), Error(ErrorKind::Io, "save container: rw error [io]: read x: gone"));
  EXPECT_EQ(SaveGameError::map("Maps/Fen.map: no such map").display(), "map: Maps/Fen.map: no such map");
  EXPECT_EQ(SaveGameError::chunk("figures", Other{}).display(), "save chunk: figures: figure 7 is missing");
  EXPECT_EQ(SaveGameError::chunk("clock", parse).display(), "save chunk: clock: rw error [io]: read x: gone");
  EXPECT_EQ(SaveGameError::chunk("chunk 0x0E is version 5; versions 4 and 3 are written").display(),
            "save chunk: chunk 0x0E is version 5; versions 4 and 3 are written");

  SaveResult<int> fine = 4;
  EXPECT_TRUE(fine.ok());
  EXPECT_EQ(fine.to_error().value(), 4);
  SaveResult<int> failed = SaveGameError::container("x");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.to_error().error().display(), "rw error [parse]: save container: x");
  SaveResult<void> done;
  EXPECT_TRUE(done.to_error().ok());
}

}  // namespace
}  // namespace rw_save
