#include <gtest/gtest.h>

#include "cff_fixture.hpp"
#include "rw/data/cff_write.hpp"
#include "rw/io/chunkfile.hpp"

using namespace rw_data;
using cff_write::ChunkChange;
using cff_write::rewrite_database;

namespace {

struct Fixture {
  cff::Bytes source;
  Database db;
};

Fixture every_table() {
  Fixture f{cff::container(cff::every_table()), {}};
  f.db = Database::parse(f.source).value();
  return f;
}

// The stored bytes of every chunk, in order.
std::vector<cff::Bytes> stored_chunks(const cff::Bytes& file) {
  auto cf = rw_io::ChunkFile::parse(file).value();
  std::vector<cff::Bytes> out;
  for (const auto& d : cf.descriptors) out.push_back(cf.stored_payload(d, file).value());
  return out;
}

}  // namespace

TEST(Rewrite, UneditedDatabaseGivesTheSourceBytes) {
  Fixture f = every_table();
  auto out = rewrite_database(f.source, f.db);
  ASSERT_TRUE(out.ok()) << out.error().display();
  EXPECT_EQ(out->bytes, f.source);
  EXPECT_TRUE(out->changes.empty());
  EXPECT_TRUE(out->skipped.empty());
}

TEST(Rewrite, OneEditedFieldChangesOnlyItsChunk) {
  Fixture f = every_table();
  Database edited = f.db.clone();
  Record& row = edited.table(2029)->records[1];
  cff::put_u16(row.raw, row.field("Health")->offset, 4321);

  auto out = rewrite_database(f.source, edited);
  ASSERT_TRUE(out.ok()) << out.error().display();
  ASSERT_EQ(out->changes.size(), 1u);
  EXPECT_EQ(out->changes[0], (ChunkChange{"buildings", 2029, 69, 69, 3, 3}));

  auto before = stored_chunks(f.source);
  auto after = stored_chunks(out->bytes);
  Database reread = Database::parse(out->bytes).value();
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t k = 0; k < before.size(); ++k) {
    if (reread.chunk_ids[k] == 2029) {
      EXPECT_NE(before[k], after[k]);
    } else {
      EXPECT_EQ(before[k], after[k]) << reread.chunk_ids[k];
    }
  }
  EXPECT_EQ(reread.table(2029)->records[1].u16("LifePoints"), 4321);
}

TEST(Rewrite, AppendedRowsResizeACompressedChunk) {
  Fixture f = every_table();
  // The fixture compresses every third table; find a compressed one.
  Database edited = f.db.clone();
  Table* t = nullptr;
  for (Table& cand : edited.tables) {
    if (cand.chunk_flags == 1 && !fields::spec(cand.id)->variable) {
      t = &cand;
      break;
    }
  }
  ASSERT_NE(t, nullptr);
  const TableSpec& spec = *fields::spec(t->id);
  t->records.push_back(Record::from_raw(cff::Bytes(spec.record_size, 0xEE), 3, spec.fields));
  t->records.push_back(Record::from_raw(cff::Bytes(spec.record_size, 0xEF), 4, spec.fields));

  auto out = rewrite_database(f.source, edited);
  ASSERT_TRUE(out.ok()) << out.error().display();
  ASSERT_EQ(out->changes.size(), 1u);
  const ChunkChange& c = out->changes[0];
  EXPECT_EQ(c.id, t->id);
  EXPECT_EQ(c.old_records, 3u);
  EXPECT_EQ(c.new_records, 5u);
  EXPECT_EQ(c.new_bytes, c.old_bytes + 2u * spec.record_size);

  auto before = rw_io::ChunkFile::parse(f.source).value();
  auto after = rw_io::ChunkFile::parse(out->bytes).value();
  for (std::size_t k = 0; k < before.descriptors.size(); ++k) {
    if ((before.descriptors[k].id & 0xFFFF) != t->id) continue;
    EXPECT_EQ(after.descriptors[k].flags, before.descriptors[k].flags);
    EXPECT_EQ(after.descriptors[k].unpacked_size, c.new_bytes);
  }
  EXPECT_EQ(Database::parse(out->bytes).value().table(t->id)->records.size(), 5u);
}

TEST(Rewrite, TablesTheSourceLacksAreSkipped) {
  cff::Bytes source = cff::container({{2027, cff::patterned(1, 8, 2)}, {2008, {1, 2}}});
  Database edited = Database::parse(source).value();
  Table extra = *edited.table(2027);
  extra.id = 2037;
  extra.name = "race_extension";
  extra.records.pop_back();
  edited.tables.push_back(extra);

  auto out = rewrite_database(source, edited);
  ASSERT_TRUE(out.ok()) << out.error().display();
  EXPECT_EQ(out->skipped, std::vector<std::uint16_t>{2037});
  EXPECT_TRUE(out->changes.empty());
  EXPECT_EQ(out->bytes, source);

  // A source table that the edited database lacks is copied as it is.
  edited.tables.clear();
  auto kept = rewrite_database(source, edited);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->bytes, source);
}

TEST(Rewrite, RefusesWhatCannotBeRewrittenById) {
  cff::Bytes twice = cff::container({{2016, cff::text_row(1, 1, "a")}, {2003, {}}, {2016, cff::text_row(2, 1, "b")}});
  Database db = Database::parse(twice).value();
  auto out = rewrite_database(twice, db);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().kind(), rw_core::ErrorKind::Schema);
  EXPECT_EQ(out.error().context(),
            std::vector<std::string>{"chunk 2016 appears twice in the original; it cannot be rewritten by id"});
}

TEST(Rewrite, AnEditThatDoesNotReadBackIsRefused) {
  Fixture f = every_table();
  Database edited = f.db.clone();
  // An outline record whose Count now claims more points than it holds.
  edited.table(2057)->records[2].raw[4] = 200;
  auto out = rewrite_database(f.source, edited);
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error().context()[0].find("chunk 2057 record 2 at byte 18: Count overruns the payload (Count 200)"),
            std::string::npos)
      << out.error().display();
}
