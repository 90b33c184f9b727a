#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cff_fixture.hpp"
#include "rw/core/testkit/alloc_peak.hpp"
#include "rw/data/database.hpp"

using namespace rw_data;

namespace {

Database parse_ok(const cff::Bytes& bytes) {
  auto db = Database::parse(bytes);
  EXPECT_TRUE(db.ok()) << (db.ok() ? "" : db.error().display());
  return std::move(db).value();
}

Database one_table(std::uint32_t id, const cff::Bytes& payload) { return parse_ok(cff::container({{id, payload}})); }

}  // namespace

TEST(Database, EveryTableOfTheSchemaParsesAndKeepsItsPayload) {
  auto chunks = cff::every_table();
  Database db = parse_ok(cff::container(chunks));

  ASSERT_EQ(db.chunk_ids.size(), chunks.size());
  for (std::size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(db.chunk_ids[i], chunks[i].id);
  EXPECT_EQ(db.tables.size(), 54u);
  ASSERT_EQ(db.undecoded.size(), 2u);
  EXPECT_EQ(db.undecoded[0].id, 2008);
  EXPECT_EQ(db.undecoded[0].payload, (cff::Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(db.undecoded[0].stored_size, 5u);
  EXPECT_EQ(db.undecoded[0].chunk_version, 9);
  EXPECT_EQ(db.undecoded[1].id, 5000);
  EXPECT_EQ(db.undecoded[1].chunk_flags, 1);
  EXPECT_EQ(db.undecoded[1].payload, cff::Bytes(40, 0x5A));
  EXPECT_EQ(db.header, (std::array<std::uint32_t, 2>{0x0A0B0C0D, 0x01020304}));
  EXPECT_EQ(db.total_records(), 54u * 3);
  EXPECT_TRUE(db.notes.empty());
  EXPECT_TRUE(db.path.empty());

  for (const cff::Chunk& c : chunks) {
    const Table* t = db.table(static_cast<std::uint16_t>(c.id));
    if (t == nullptr) continue;
    EXPECT_EQ(t->raw_payload(), c.payload) << c.id;
    EXPECT_EQ(t->records.size(), 3u) << c.id;
    EXPECT_EQ(t->chunk_flags, c.compressed ? 1 : 0) << c.id;
    EXPECT_EQ(t->chunk_version, c.version) << c.id;
    EXPECT_EQ(t->name, fields::spec(t->id)->name);
    for (std::size_t i = 0; i < t->records.size(); ++i) EXPECT_EQ(t->records[i].index, i);
  }
}

TEST(Database, LayoutAndTailByPayloadLength) {
  struct Case {
    std::uint32_t id;
    std::size_t length;
    std::size_t records;
    std::size_t tail;
    std::uint8_t layout;
    std::uint16_t record_size;
  };
  const Case cases[] = {
      {2016, 0, 0, 0, 0, 566},          // empty chunk
      {2016, 66 * 3, 3, 0, 1, 66},      // older layout
      {2016, 18678, 33, 0, 0, 566},     // a multiple of both sizes: the main layout
      {2016, 566 + 10, 1, 10, 0, 566},  // neither: main layout with a tail
      {2003, 10, 0, 10, 0, 22},         // shorter than one record
      {2003, 22 * 2 + 1, 2, 1, 0, 22},
  };
  for (const Case& c : cases) {
    cff::Bytes payload = cff::patterned(1, 1, c.length);
    Database db = one_table(c.id, payload);
    const Table* t = db.table(static_cast<std::uint16_t>(c.id));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->records.size(), c.records) << c.id << "/" << c.length;
    EXPECT_EQ(t->tail.size(), c.tail) << c.id << "/" << c.length;
    EXPECT_EQ(t->layout, c.layout) << c.id << "/" << c.length;
    EXPECT_EQ(t->record_size, c.record_size) << c.id << "/" << c.length;
    EXPECT_EQ(t->raw_payload(), payload);
    // A remainder is kept, and not silently: the database notes it.
    EXPECT_EQ(db.notes.size(), c.tail ? 1u : 0u);
  }

  Database older = one_table(2016, cff::patterned(1, 66, 2));
  const Record& r = older.table(2016)->records[1];
  EXPECT_TRUE(r.field("StringID"));
  EXPECT_TRUE(r.field("Text"));
  EXPECT_FALSE(r.field("TextID"));

  Database tailed = one_table(2003, cff::patterned(1, 1, 45));
  EXPECT_EQ(tailed.notes[0], "chunk 2003 (items): 45 bytes are not a whole number of 22-byte records; the last 1 bytes are kept unread");
}

TEST(Database, OutlineRecords) {
  cff::Bytes payload = cff::outline_row(4, 0, {});
  cff::append(payload, cff::outline_row(4, 1, {{1, -2}, {-32768, 32767}, {0, 5}}));
  Database db = one_table(2057, payload);
  const Table* t = db.table(2057);
  ASSERT_EQ(t->records.size(), 2u);
  EXPECT_EQ(t->records[0].raw.size(), 5u);
  EXPECT_TRUE(t->records[0].points().empty());
  EXPECT_EQ(t->records[1].raw.size(), 17u);
  EXPECT_EQ(t->records[1].points(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{1, -2}, {-32768, 32767}, {0, 5}}));
  EXPECT_EQ(t->records[1].u8("PolygonID"), 1);
  EXPECT_EQ(t->record_size, 5);
  EXPECT_TRUE(t->tail.empty());
  EXPECT_EQ(t->raw_payload(), payload);
  EXPECT_TRUE(one_table(2030, {}).table(2030)->records.empty());
}

TEST(Database, MalformedOutlinePayloadsFail) {
  // 41 bytes of a 9-point record, then a record that claims 9 points in 20 bytes.
  std::vector<std::pair<std::int16_t, std::int16_t>> nine(9, {1, 1});
  cff::Bytes overrun = cff::outline_row(1, 0, nine);
  cff::Bytes second = cff::outline_row(1, 1, nine);
  second.resize(20);
  cff::append(overrun, second);
  ASSERT_EQ(overrun.size(), 61u);

  cff::Bytes truncated = cff::outline_row(1, 0, {{1, 1}});
  cff::append(truncated, {1, 2, 3});

  const std::pair<cff::Bytes, std::string> cases[] = {
      {overrun,
       "chunk 2030 record 1 at byte 41: Count overruns the payload (Count 9); the payload is not a whole number of "
       "outline records"},
      {truncated,
       "chunk 2030 record 1 at byte 9: truncated 5-byte header (no Count read); the payload is not a whole number of "
       "outline records"},
  };
  for (const auto& [payload, message] : cases) {
    auto db = Database::parse(cff::container({{2001, cff::patterned(1, 5, 1)}, {2030, payload}}));
    ASSERT_FALSE(db.ok());
    EXPECT_EQ(db.error().kind(), rw_core::ErrorKind::Parse);
    EXPECT_EQ(db.error().context(), std::vector<std::string>{message});
  }
}

TEST(Database, ContainerAndPayloadErrorsPassThrough) {
  cff::Bytes bad_magic = cff::container({});
  bad_magic[0] = 0x13;
  auto e = Database::parse(bad_magic);
  ASSERT_FALSE(e.ok());
  EXPECT_NE(e.error().context()[0].find("chunkfile magic 0xdd72dd13"), std::string::npos);

  // A compressed chunk whose stream is garbage: no partial database results.
  cff::Bytes broken = cff::container({{2001, cff::patterned(1, 5, 2), true}});
  broken[broken.size() - 3] ^= 0xFF;
  EXPECT_FALSE(Database::parse(broken).ok());
}

// Small files whose chunks inflate far: their payloads, and the records a
// table makes of them, are held against the database's budget.
TEST(Database, DecodedChunksAndTheirRecordsStayWithinTheBudget) {
  std::vector<cff::Chunk> unknown;
  for (int i = 0; i < 8; ++i) unknown.push_back({1999, cff::Bytes(std::size_t{4} << 20, 0), true});
  // 209,715 outline records without points: about 1 MiB of zeros.
  const cff::Bytes outlines = cff::container({{2057, cff::Bytes(std::size_t{209'715} * 5, 0), true}});
  struct Case {
    const char* what;
    cff::Bytes file;
    std::uint64_t budget;
    std::string error;  // empty: parses
  };
  const std::vector<Case> cases = {
      {"eight 4 MiB chunks without a schema", cff::container(unknown), std::uint64_t{16} << 20,
       "rw error [limit]: the decoded chunks pass the game database budget of 16777216 bytes: "
       "chunk 0x000007cf (version 1) payload"},
      {"a table of tiny records", outlines, std::uint64_t{16} << 20,
       "rw error [limit]: the decoded chunks pass the game database budget of 16777216 bytes: "
       "chunk 2057 (object_outlines) records"},
      {"the same table within a larger budget", outlines, std::uint64_t{32} << 20, ""},
  };
  for (const auto& c : cases) {
    ASSERT_LT(c.file.size(), std::size_t{64} << 10) << c.what;
    const rw_core::testkit::AllocationPeak heap;
    auto db = Database::parse(c.file, c.budget);
    EXPECT_LE(heap.peak(), c.budget + (64 << 10)) << c.what;  // and a few small lists
    if (c.error.empty()) {
      ASSERT_TRUE(db.ok()) << c.what << ": " << db.error().display();
      EXPECT_EQ(db->table(2057)->records.size(), 209'715u) << c.what;
      EXPECT_GE(heap.peak(), 209'715 * sizeof(Record)) << c.what;
    } else {
      ASSERT_FALSE(db.ok()) << c.what;
      EXPECT_EQ(db.error().display(), c.error) << c.what;
    }
  }
  EXPECT_EQ(kDatabasePayloadBudget, std::uint64_t{512} << 20);
}

TEST(Database, DuplicateIdsAndUnknownIdsKeepTheirPlaces) {
  Database db = parse_ok(cff::container(
      {{2003, cff::item_row(1, 1)}, {2007, {9}}, {2003, cff::item_row(2, 2)}, {0x10007D3, cff::item_row(3, 3)}}));
  // The low 16 bits of a wide id name the table.
  EXPECT_EQ(db.chunk_ids, (std::vector<std::uint16_t>{2003, 2007, 2003, 2003}));
  EXPECT_EQ(db.tables.size(), 3u);
  EXPECT_EQ(db.table(2003)->records[0].u16("ItemID"), 1);
  EXPECT_EQ(db.table(2029), nullptr);
}

TEST(Database, FindU16) {
  cff::Bytes payload = cff::item_row(17, 1);
  cff::append(payload, cff::item_row(5, 2));
  cff::append(payload, cff::item_row(17, 3));
  Database db = one_table(2003, payload);
  const Table* t = db.table(2003);
  auto rows = t->find_u16("itemid", 17);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->index, 0u);
  EXPECT_EQ(rows[1]->index, 2u);
  EXPECT_TRUE(t->find_u16("SpellID", 17).empty());
  EXPECT_TRUE(t->find_u16("ItemID", 99).empty());
}

TEST(Database, LoadSetsThePathAndReportsReadFailures) {
  auto dir = std::filesystem::temp_directory_path() / ("rw-data-load-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  auto file = dir / "GameData.cff";
  cff::Bytes bytes = cff::container({{2003, cff::item_row(1, 1)}});
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  auto db = Database::load(file);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(db->path, file.string());
  EXPECT_EQ(db->total_records(), 1u);

  auto missing = Database::load(dir / "absent.cff");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), rw_core::ErrorKind::Io);
  ASSERT_EQ(missing.error().context().size(), 2u);
  EXPECT_EQ(missing.error().context()[0], "read " + (dir / "absent.cff").string());
  EXPECT_EQ(missing.error().context()[1], "No such file or directory");
  std::filesystem::remove_all(dir);
}

TEST(Database, CloneIsIndependentAndKeepsABuiltIndex) {
  Database db = parse_ok(cff::container(cff::every_table()));
  Database fresh = db.clone();
  EXPECT_FALSE(fresh.text_index.built());
  ASSERT_EQ(db.text_exact(100, 1), "Sword");
  Database copy = db.clone();
  EXPECT_TRUE(copy.text_index.built());
  EXPECT_EQ(copy.text_exact(100, 0), "Schwert");

  copy.table(2003)->records[0].raw[0] = 0x77;
  copy.tables.pop_back();
  EXPECT_EQ(db.table(2003)->records[0].u16("ItemID"), 17);
  EXPECT_EQ(db.tables.size(), 54u);
  // The immutable field lists stay shared.
  EXPECT_EQ(copy.table(2003)->records[0].fields, db.table(2003)->records[0].fields);
}
