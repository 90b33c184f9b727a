// The player-database dump: its records, finding it in a save, the keyed
// pages carried from load to save, and the hero index page.
#include <gtest/gtest.h>

#include "rw/save/playerdb.hpp"
#include "rw/save/testkit/fixture.hpp"
#include "opened.hpp"

namespace rw_save {
namespace {

using testkit::Builder;
using testkit::Container;
using testkit::Pack;

// An 11-byte record: owner, slot, item, count, last byte.
Bytes record(std::uint32_t owner, std::uint16_t slot, std::uint16_t item, std::uint16_t count, std::uint8_t last) {
  return Builder().u32(owner).u16(slot).u16(item).u16(count).u8(last).bytes;
}

Bytes records(std::size_t n) { return testkit::inventory_records(n); }

Container db_container(const Bytes& player, const Bytes& equip, Pack equip_pack = Pack::Stored) {
  return testkit::player_db_container(player, equip, equip_pack);
}

Bytes goods_rows(const std::vector<std::tuple<std::uint32_t, std::uint16_t, std::uint32_t>>& rows) {
  Builder b;
  for (const auto& [k0, k1, v] : rows) b.u32(k0).u16(k1).u32(v);
  return b.bytes;
}

Bytes check_rows(const std::vector<std::array<std::uint32_t, 5>>& rows) {
  Builder b;
  for (const auto& r : rows)
    b.u32(r[0]).u8(static_cast<std::uint8_t>(r[1])).u16(static_cast<std::uint16_t>(r[2])).u32(r[3]).u32(r[4]);
  return b.bytes;
}

Bytes save_with_pages(std::string_view db_name, const Bytes& goods, const Bytes& checks) {
  return testkit::player_db_save(db_name, goods, checks);
}

TEST(SavePlayerDb, InventoryRecordsAreElevenBytesEach) {
  auto r = InventoryRecord::parse(record(0x01020304, 7, 1234, 3, 0x9C));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->owner(), 0x01020304u);
  EXPECT_EQ(r->slot(), 7);
  EXPECT_EQ(r->item_id(), 1234);
  EXPECT_EQ(r->count(), 3);
  EXPECT_EQ(r->last_byte(), 0x9C);
  Bytes longer = record(1, 2, 3, 4, 5);
  longer.push_back(0xFF);
  EXPECT_EQ(InventoryRecord::parse(longer)->bytes, InventoryRecord::parse(record(1, 2, 3, 4, 5))->bytes);
  EXPECT_EQ(InventoryRecord::parse(Bytes(10, 0)).error().display(),
            "rw error [parse]: InventoryEquip record is 10 bytes, the measured record is 11");

  EXPECT_TRUE(decode_records({}).value().empty());
  auto two = decode_records(records(2));
  ASSERT_TRUE(two.ok());
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].item_id(), 501);
  EXPECT_EQ(decode_records(Bytes(23, 0)).error().display(),
            "rw error [parse]: InventoryEquip payload is 23 bytes, which does not close on 11-byte records");
  auto over = decode_records(Bytes(11 * (kMaxInventoryRecords + 1), 0));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().display(), "rw error [limit]: 1048577 InventoryEquip records is above the 1048576 ceiling");
}

TEST(SavePlayerDb, ADumpChunkReadsAsThePlayerDatabase) {
  Container n = db_container(testkit::hero_block("Arin"), records(2), Pack::Best);
  n.chunk(kInventoryEquipChunk, 2, records(5));  // a second InventoryEquip is not read
  auto db = PlayerDb::parse(3, 0x0024, testkit::dump_payload("db.sav", n.bytes));
  ASSERT_TRUE(db.ok()) << db.error().display();
  ASSERT_TRUE(db->hero.has_value());
  EXPECT_EQ(db->hero->name, "Arin");
  EXPECT_EQ(db->hero_len, kHeroBlockSize);
  EXPECT_EQ(db->records.size(), 2u);
  ASSERT_TRUE(db->vars.has_value());
  EXPECT_EQ(db->vars->at(0).int_value, 5u);
  EXPECT_EQ(db->chunk_index, 3u);
  EXPECT_EQ(db->chunk_id, 0x24u);
  EXPECT_EQ(db->nested_offset, 63u);
  EXPECT_EQ(db->nested_chunks, 5u);
  EXPECT_EQ(db->equip_index, 2u);
  EXPECT_EQ(db->equip_len, 22u);
}

TEST(SavePlayerDb, ThePlayerRecordAndVariablesAreOptional) {
  // A record of a length the character save does not read: no hero, the
  // rest still there.
  Container odd = db_container(Bytes(100, 1), records(1));
  odd.chunk(2037, 3, Bytes{1});  // the first 2037 chunk is read, this one is not
  auto db = PlayerDb::parse(0, 0x24, testkit::dump_payload("db", odd.bytes));
  ASSERT_TRUE(db.ok()) << db.error().display();
  EXPECT_FALSE(db->hero.has_value());
  EXPECT_EQ(db->hero_len, 100u);
  EXPECT_EQ(db->records.size(), 1u);
  EXPECT_TRUE(db->vars.has_value());

  Container older(3, 0, 0, 0);
  older.chunk(kPlayerRecordChunk, 5, Bytes(kPlayerRecordV5Size, 0));
  older.chunk(kInventoryEquipChunk, 2, {});
  older.chunk(2037, 3, Bytes{1, 0, 0, 0});  // one row declared, none there
  auto v5 = PlayerDb::parse(0, 0x24, testkit::dump_payload("db", older.bytes));
  ASSERT_TRUE(v5.ok()) << v5.error().display();
  EXPECT_TRUE(v5->hero.has_value());
  EXPECT_EQ(v5->hero_len, kPlayerRecordV5Size);
  EXPECT_TRUE(v5->records.empty());
  EXPECT_FALSE(v5->vars.has_value());

  Container bare(3, 0, 0, 0);
  bare.chunk(kInventoryEquipChunk, 2, records(1));
  auto none = PlayerDb::parse(0, 0x24, testkit::dump_payload("db", bare.bytes));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->hero_len.has_value());
  EXPECT_FALSE(none->vars.has_value());
}

TEST(SavePlayerDb, TheNestedContainerIsLookedForInTheFirst4096Bytes) {
  const Bytes nested = db_container(testkit::hero_block("A"), records(1)).bytes;
  // The name field is 63 bytes; `gap` more put the container at 63 + gap.
  EXPECT_TRUE(PlayerDb::parse(0, 0x24, testkit::dump_payload("db", nested, 0)).ok());
  auto last = PlayerDb::parse(0, 0x24, testkit::dump_payload("db", nested, 4092 - 63));
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last->nested_offset, 4092u);
  EXPECT_EQ(PlayerDb::parse(0, 0x0001'0024, testkit::dump_payload("db", nested, 4093 - 63)).error().display(),
            "rw error [parse]: chunk 0x00010024 carries no nested ChunkFile in its first bytes");
}

TEST(SavePlayerDb, ADumpWithoutRecordsIsNotThePlayerDatabase) {
  Container no_equip(3, 0, 0, 0);
  no_equip.chunk(kPlayerRecordChunk, 5, testkit::hero_block("A"));
  auto missing = PlayerDb::parse(0, 0x24, testkit::dump_payload("db", no_equip.bytes));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Schema);
  EXPECT_EQ(missing.error().context()[0],
            "chunk 0x00000024: the nested container holds no 0x07d7 InventoryEquip chunk");

  auto uneven = PlayerDb::parse(0, 0x24, testkit::dump_payload("db", db_container({}, Bytes(12, 0)).bytes));
  ASSERT_FALSE(uneven.ok());
  EXPECT_EQ(uneven.error().context().back(), "chunk 0x00000024: the InventoryEquip payload is not a record list");

  Container packed(3, 0, 0, 0);
  packed.raw(kInventoryEquipChunk, 1, 2, Bytes{0x78, 0x9C, 0xFF, 0xFF}, 11);  // not a zlib stream
  auto broken = PlayerDb::parse(0, 0x24, testkit::dump_payload("db", packed.bytes));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().context().back(), "chunk 0x00000024: the InventoryEquip payload did not decode");

  Bytes cut = db_container({}, records(1)).bytes;
  cut.resize(cut.size() - 5);
  auto unparsed = PlayerDb::parse(0, 0x24, testkit::dump_payload("db", cut));
  ASSERT_FALSE(unparsed.ok());
  EXPECT_EQ(unparsed.error().context().back(), "chunk 0x00000024: the nested container at 63 did not parse");
}

TEST(SavePlayerDb, TheSaveOffersTheFirstDumpChunkThatReads) {
  Container c;
  c.chunk(0x24, 1, Bytes(80, 0x41));  // no container
  c.chunk(0x25, 1, testkit::dump_payload("other", db_container({}, records(3)).bytes));
  c.chunk(0x0002'0024, 1, testkit::dump_payload("first", db_container({}, records(1)).bytes), Pack::Fast);
  c.chunk(0x24, 1, testkit::dump_payload("second", db_container({}, records(2)).bytes));
  auto db = opened(c.bytes).player_db();
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(db->chunk_index, 2u);
  EXPECT_EQ(db->chunk_id, 0x0002'0024u);
  EXPECT_EQ(db->records.size(), 1u);

  Container none;
  none.chunk(0x24, 1, Bytes(80, 0x41));
  EXPECT_FALSE(opened(none.bytes).player_db().has_value());
}

TEST(SavePlayerDb, TheDatabaseDumpIsFoundByNameOrByItsChunks) {
  const Bytes db = db_container(testkit::hero_block("A"), records(1)).bytes;
  Container only_equip(3, 0, 0, 0);
  only_equip.chunk(kInventoryEquipChunk, 2, records(1));
  Container instance_one(3, 0, 0, 0);
  instance_one.chunk(0x0001'0000u | kPlayerRecordChunk, 5, testkit::hero_block("A"));
  instance_one.chunk(kInventoryEquipChunk, 2, records(1));

  Container by_chunks;
  by_chunks.chunk(0x24, 1, Bytes(80, 0x41));                                         // unnamed
  by_chunks.chunk(0x24, 1, testkit::dump_payload("broken", Bytes(40, 0)));          // does not open
  by_chunks.chunk(0x24, 1, testkit::dump_payload("equip only", only_equip.bytes));  // lacks 2000
  by_chunks.chunk(0x24, 1, testkit::dump_payload("instance", instance_one.bytes));  // 2000 at instance 1
  by_chunks.chunk(0x24, 1, testkit::dump_payload("Player", db), Pack::Best);
  by_chunks.chunk(0x24, 1, testkit::dump_payload("db.sav", db));
  EXPECT_EQ(db_dump_name(opened(by_chunks.bytes)), "Player");

  // The name wins even where the dump would not open.
  Container by_name;
  by_name.chunk(0x24, 1, testkit::dump_payload("DB.Sav", Bytes(40, 0)));
  by_name.chunk(0x24, 1, testkit::dump_payload("Player", db));
  EXPECT_EQ(db_dump_name(opened(by_name.bytes)), "DB.Sav");

  EXPECT_EQ(db_dump_name(opened(testkit::game_save())), std::nullopt);
}

TEST(SavePlayerDb, PagesReadInKeyOrderWithTheLaterRowOfAKey) {
  const Bytes goods = goods_rows({{7, 2, 70}, {3, 9, 30}, {7, 2, 71}, {3, 1, 31}});
  const Bytes checks = check_rows({{100, 0, 0, 0, 0}, {5, 255, 65535, 1, 2}});
  const SaveFile save = opened(save_with_pages("db.sav", goods, checks));
  auto pages = DbPages::read(save);
  ASSERT_TRUE(pages.ok()) << pages.error().display();
  EXPECT_EQ(pages->goods, (std::map<DbPages::GoodsKey, std::uint32_t>{{{3, 1}, 31}, {{3, 9}, 30}, {{7, 2}, 71}}));
  EXPECT_EQ(pages->checks.size(), 2u);
  EXPECT_EQ(pages->checks.at({5, 255, 65535}), (std::pair<std::uint32_t, std::uint32_t>{1, 2}));
  EXPECT_EQ(encode_check(pages->checks), check_rows({{5, 255, 65535, 1, 2}, {100, 0, 0, 0, 0}}));

  // The repeated key and the order make the goods page an edit; the checks
  // are edited for their order.
  const std::vector<ChunkEdit> edits = pages->edits(save);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0].id, kGoodsChunk);
  EXPECT_EQ(edits[0].payload, goods_rows({{3, 1, 31}, {3, 9, 30}, {7, 2, 71}}));
  EXPECT_EQ(edits[1].id, kChecksChunk);

  // Once written, the pages read back the same and ask for no edit.
  auto written = save.write_with_edits(SaveEdits{{}, {DumpEdit{"DB.SAV", edits}}});
  ASSERT_TRUE(written.ok()) << written.error().display();
  const SaveFile after = opened(written.value());
  EXPECT_EQ(DbPages::read(after).value(), pages.value());
  EXPECT_TRUE(pages->edits(after).empty());
}

TEST(SavePlayerDb, PagesInOrderAskForNoEdit) {
  const Bytes goods = goods_rows({{1, 1, 1}, {1, 2, 2}});
  const SaveFile save = opened(save_with_pages("Player", goods, {}));
  auto pages = DbPages::read(save);
  ASSERT_TRUE(pages.ok());
  EXPECT_EQ(encode_goods(pages->goods), goods);
  EXPECT_TRUE(pages->checks.empty());
  EXPECT_TRUE(pages->edits(save).empty());
  // A chunk the dump lacks is not added.
  DbPages more = *pages;
  more.checks = DbPages::start().checks;
  EXPECT_TRUE(more.edits(save).empty());
}

TEST(SavePlayerDb, PagesThatAreNotWholeRowsFail) {
  auto goods = DbPages::read(opened(save_with_pages("db.sav", Bytes(25, 0), {})));
  ASSERT_FALSE(goods.ok());
  EXPECT_EQ(goods.error().kind(), SaveGameErrorKind::Chunk);
  EXPECT_EQ(goods.error().display(), "save chunk: chunk 0x7FE: 25 bytes are not 10-byte rows");
  auto checks = DbPages::read(opened(save_with_pages("db.sav", {}, Bytes(16, 0))));
  ASSERT_FALSE(checks.ok());
  EXPECT_EQ(checks.error().display(), "save chunk: chunk 0x814: 16 bytes are not 15-byte rows");
}

TEST(SavePlayerDb, ASaveWithoutAPlayerDatabaseHasEmptyPages) {
  for (const Bytes& bytes : {testkit::game_save(), testkit::character_save()}) {
    const SaveFile save = opened(bytes);
    auto pages = DbPages::read(save);
    ASSERT_TRUE(pages.ok());
    EXPECT_EQ(pages.value(), DbPages{});
    EXPECT_TRUE(DbPages::start().edits(save).empty());
  }
  // A database found by name that does not open counts as none.
  Container broken;
  broken.chunk(0x24, 1, testkit::dump_payload("db.sav", Bytes(40, 0)));
  EXPECT_EQ(DbPages::read(opened(broken.bytes)).value(), DbPages{});
}

TEST(SavePlayerDb, FreshPagesAndTheHeroIndexPage) {
  const DbPages start = DbPages::start();
  EXPECT_TRUE(encode_goods(start.goods).empty());
  EXPECT_EQ(encode_check(start.checks), check_rows({{100, 0, 0, 0, 0}}));

  EXPECT_EQ(hero_index_page(Bytes(211, 0)), std::nullopt);
  Bytes block(212, 0xCC);
  block[210] = 7;
  block[211] = 0;
  EXPECT_EQ(hero_index_page(block), (Bytes{0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x64, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace rw_save
