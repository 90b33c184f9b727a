#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/assets/bsi.hpp"

using fixture::Bytes;
using fixture::failure;
using rw_assets::BsiDocument;
using rw_core::ErrorKind;
using Lines = std::vector<std::string>;

TEST(Bsi, ReadsAndWritesTheSameBytes) {
  auto smallest = fixture::bsi(1, 0, {}, {});
  ASSERT_EQ(smallest.size(), 12u);
  auto doc = BsiDocument::parse(smallest).value();
  EXPECT_TRUE(doc.first_palette.empty());
  EXPECT_TRUE(doc.records.empty());
  EXPECT_EQ(doc.write(), smallest);

  std::vector<std::uint32_t> full(256);
  for (std::uint32_t i = 0; i < 256; ++i) full[i] = 1000 + i;
  auto file = fixture::bsi(3, 0xCAFEF00D, {4, 2, 0xFFFFFFFF}, {{7, {}}, {0, full}});
  doc = BsiDocument::parse(file).value();
  EXPECT_EQ(doc.submesh_count, 3u);
  EXPECT_EQ(doc.unknown_1, 0xCAFEF00Du);
  EXPECT_EQ(doc.first_palette, (std::vector<std::uint32_t>{4, 2, 0xFFFFFFFF}));
  ASSERT_EQ(doc.records.size(), 2u);
  EXPECT_EQ(doc.records[0].prefix, 7u);
  EXPECT_TRUE(doc.records[0].map.empty());
  EXPECT_EQ(doc.records[1].map, full);
  EXPECT_EQ(doc.write(), file);

  // A count of 0 holds no records either.
  EXPECT_EQ(BsiDocument::parse(fixture::bsi(0, 0, {1}, {})).value().write(), fixture::bsi(0, 0, {1}, {}));
}

TEST(Bsi, Errors) {
  auto with_trailing = fixture::bsi(2, 0, {1}, {{0, {2}}});
  with_trailing.insert(with_trailing.end(), 4, 0);
  std::vector<std::uint32_t> over(257, 1);
  auto cut_record = fixture::bsi(2, 0, {1, 2, 3}, {});
  cut_record.insert(cut_record.end(), {0, 0, 0});

  const fixture::ErrorCase cases[] = {
      {"count", {1, 0}, ErrorKind::Parse,
       {"read bytes at offset 0x0", "need 4 bytes, 2 remaining", "bsi submesh count", "2-byte file"}},
      {"unknown", Bytes().u32(1).u8(0).v, ErrorKind::Parse,
       {"read bytes at offset 0x4", "need 4 bytes, 1 remaining", "bsi unknown_1", "after the submesh count"}},
      {"first length", Bytes().u32(1).u32(0).v, ErrorKind::Parse,
       {"read bytes at offset 0x8", "need 4 bytes, 0 remaining", "bsi first palette length", "after unknown_1"}},
      {"too many", Bytes().u32(3).u32(0).u32(0).zeros(15).v, ErrorKind::Parse,
       {"bsi declares 3 submeshes but a 27-byte file cannot hold more than 1 (a later record costs at least 8 bytes)"}},
      {"first palette room", Bytes().u32(1).u32(0).u32(3).u32(1).u32(2).v, ErrorKind::Parse,
       {"bsi first palette declares 3 entries, needing 12 bytes, but only 8 remain"}},
      {"first palette limit", fixture::bsi(1, 0, over, {}), ErrorKind::Limit,
       {"bsi first palette has 257 entries, over the 256 bones the engine allows for animated mesh computation"}},
      {"record limit", Bytes().u32(2).u32(0).u32(0).u32(9).u32(257).v, ErrorKind::Limit,
       {"bsi submesh 1 declares a 257-entry palette, over the 256 bones the engine allows for animated mesh "
        "computation"}},
      {"record room", Bytes().u32(2).u32(0).u32(0).u32(0).u32(2).u32(5).v, ErrorKind::Parse, {"bsi local-index map declares 2 entries, needing 8 bytes, but only 4 remain"}},
      {"record prefix", cut_record, ErrorKind::Parse,
       {"read bytes at offset 0x18", "need 4 bytes, 3 remaining", "bsi submesh 1 prefix at offset 0x18"}},
      {"record length", Bytes().u32(2).u32(0).u32(1).u32(0).u32(0).u16(1).v, ErrorKind::Parse,
       {"read bytes at offset 0x14", "need 4 bytes, 2 remaining", "bsi submesh 1 map length at offset 0x10"}},
      {"trailing", with_trailing, ErrorKind::Schema, {"bsi has 4 trailing bytes after the last record"}},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(BsiDocument::parse(c.file)), std::make_pair(c.kind, c.lines)) << c.name;
}

TEST(Bsi, WriteUsesTheHeldCount) {
  BsiDocument doc;
  doc.submesh_count = 2;
  doc.first_palette = {3};
  doc.records.push_back({{4, 5}, 0});
  EXPECT_EQ(doc.write(), fixture::bsi(2, 0, {3}, {{0, {4, 5}}}));
}
