#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rw/pack/format.hpp"

namespace {

using rw_pack::EntryRecord;
using rw_pack::Header;
using rw_pack::PackError;
using Kind = rw_pack::PackError::Kind;

fx::Bytes empty_header() { return fx::package({}); }

TEST(PackFormat, HeaderParseFailuresInOrder) {
  fx::Bytes good = empty_header();
  fx::Bytes v2 = good;
  fx::put_at(v2, 8, 2, 4);  // version 2 and a stale crc: the version is reported
  fx::Bytes flags = good;
  fx::put_at(flags, 12, 5, 4);  // flags changed without resealing
  const std::uint32_t stored = fx::crc(fx::Bytes(good.begin(), good.begin() + 72));
  fx::Bytes bad_crc = good;
  fx::put_at(bad_crc, 72, stored ^ 1, 4);
  struct Case {
    fx::Bytes bytes;
    Kind kind;
    std::string text;
  } cases[] = {
      {fx::Bytes(7, 0x45), Kind::NotAnArchive, "shorter than its magic"},
      {fx::Bytes(80, 0), Kind::NotAnArchive, "wrong magic"},
      {fx::Bytes(good.begin(), good.begin() + 10), Kind::Malformed, "version is past the end of the file"},
      {fx::Bytes(good.begin(), good.begin() + 30), Kind::Malformed, "index offset is past the end of the file"},
      {fx::Bytes(good.begin(), good.begin() + 75), Kind::Malformed, "header crc is past the end of the file"},
      {v2, Kind::NotAnArchive, "format version 2, this build reads 1"},
      {bad_crc, Kind::Corrupt, "header hash " + rw_pack::hex8(stored) + ", stored " + rw_pack::hex8(stored ^ 1)},
  };
  for (const auto& c : cases) {
    auto h = Header::parse(c.bytes);
    ASSERT_FALSE(h.ok()) << c.text;
    EXPECT_EQ(h.error(), PackError(c.kind, c.text));
  }
  auto f = Header::parse(flags);
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().kind(), Kind::Corrupt);
  fx::reseal(flags);
  ASSERT_TRUE(Header::parse(flags).ok());
  EXPECT_EQ(Header::parse(flags)->flags, 5u);
}

TEST(PackFormat, HeaderCrcMessageAsTheUserSeesIt) {
  fx::Bytes pkg = empty_header();
  fx::put_at(pkg, 72, 0x0000abcd, 4);
  auto h = Header::parse(pkg);
  ASSERT_FALSE(h.ok());
  rw_core::Error e = std::move(h).error().into_error();
  EXPECT_EQ(e.kind(), rw_core::ErrorKind::Parse);
  const std::string computed = rw_pack::hex8(fx::crc(fx::Bytes(pkg.begin(), pkg.begin() + 72)));
  EXPECT_EQ(e.display(), "rw error [parse]: pack: corrupt: header hash " + computed + ", stored 0x0000abcd");
}

TEST(PackFormat, ValidateAgainstFileLength) {
  auto header = [](auto change) {
    Header h = Header::laid_out(0, 0, 0);
    change(h);
    return h;
  };
  struct Case {
    Header h;
    std::uint64_t len;
    std::optional<PackError> error;
  } cases[] = {
      {header([](Header&) {}), 80, std::nullopt},
      {header([](Header& h) { h.name_pool_offset = 0; }), 80, std::nullopt},
      {header([](Header& h) { h.entry_count = 4'000'000, h.index_length = 56 * 4'000'000, h.name_pool_offset = 80; }),
       80 + 56 * 4'000'000ull, std::nullopt},
      {header([](Header& h) { h.entry_count = 4'000'001; }), 80,
       PackError::limit("4000001 entries, the ceiling is 4000000")},
      {header([](Header& h) { h.entry_count = 2, h.index_length = 111; }), 1000,
       PackError::malformed("index length 111 but 2 entries need 112")},
      {header([](Header& h) { h.index_offset = 79; }), 80, PackError::malformed("index at 79, inside the header")},
      {header([](Header& h) { h.entry_count = 1, h.index_length = 56, h.index_offset = UINT64_MAX - 10; }), 80,
       PackError::malformed("index overflows")},
      {header([](Header& h) { h.entry_count = 1, h.index_length = 56; }), 100,
       PackError::malformed("index ends at 136, the file is 100 bytes")},
      {header([](Header& h) { h.name_pool_offset = 2, h.name_pool_length = UINT64_MAX; }), 80,
       PackError::malformed("name pool overflows")},
      {header([](Header& h) { h.entry_count = 1, h.index_length = 56, h.name_pool_offset = 136, h.name_pool_length = 40; }), 150,
       PackError::malformed("name pool ends at 176, the file is 150 bytes")},
      {header([](Header& h) { h.payload_offset = 79; }), 80, PackError::malformed("payload area at 79, the file is 80 bytes")},
      {header([](Header& h) { h.payload_offset = 81; }), 80, PackError::malformed("payload area at 81, the file is 80 bytes")},
      // More pool than 1024 bytes per member: no writer makes that.
      {header([](Header& h) { h.entry_count = 1, h.index_length = 56, h.name_pool_offset = 136, h.name_pool_length = 1025; }),
       5000, PackError::limit("name pool of 1025 bytes for 1 entries, the ceiling is 1024")},
  };
  for (const auto& c : cases) {
    auto st = c.h.validate(c.len);
    if (!c.error) {
      EXPECT_TRUE(st.ok()) << st.error().display();
    } else {
      ASSERT_FALSE(st.ok()) << c.error->text();
      EXPECT_EQ(st.error(), *c.error);
    }
  }
}

TEST(PackFormat, EntryRecordsAndNames) {
  fx::Bytes pkg = fx::package({{"a", fx::bytes_of("x")}, {"b", fx::bytes_of("yy")}});
  fx::Bytes index(pkg.begin() + 80, pkg.begin() + 80 + 112);
  auto r = EntryRecord::parse(index, 56);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->name_offset, 1u);
  EXPECT_EQ(r->original_size, 2u);
  EXPECT_EQ(r->payload_offset, 80u + 112 + 2 + 1);

  index[56 + 6] = 2;
  EXPECT_EQ(EntryRecord::parse(index, 56).error(), PackError::malformed("entry record at 56: compression 2 unknown"));
  EXPECT_EQ(EntryRecord::parse(fx::Bytes(6, 0), 0).error(), PackError::malformed("entry record at 0 is cut"));
  EXPECT_EQ(EntryRecord::parse(fx::Bytes(20, 0), 0).error(),
            PackError::malformed("stored size is past the end of the file"));

  // The record layout round-trips through the writers' encoding.
  std::uint8_t raw[56];
  r = EntryRecord::parse(fx::Bytes(pkg.begin() + 80, pkg.begin() + 136), 0);
  r->encode_into(raw);
  EXPECT_TRUE(std::equal(raw, raw + 56, pkg.begin() + 80));

  std::string pool(1030, 'n');
  pool[3] = '\xC3';  // a lead byte without its continuation
  const rw_pack::ByteView pv(reinterpret_cast<const std::uint8_t*>(pool.data()), pool.size());
  auto rec = [](std::uint32_t off, std::uint16_t len) {
    EntryRecord e;
    e.name_offset = off;
    e.name_length = len;
    return e;
  };
  EXPECT_EQ(rw_pack::name_of(rec(4, 1024), pv).value().size(), 1024u);
  EXPECT_EQ(rw_pack::name_of(rec(0, 1025), pv).error(), PackError::bad_name("length 1025"));
  EXPECT_EQ(rw_pack::name_of(rec(0, 0), pv).error(), PackError::bad_name("length 0"));
  EXPECT_EQ(rw_pack::name_of(rec(1020, 20), pv).error(), PackError::bad_name("1020..1040 is past the pool"));
  EXPECT_EQ(rw_pack::name_of(rec(0, 5), pv).error(),
            PackError::bad_name("not UTF-8: invalid utf-8 sequence of 1 bytes from index 3"));
  EXPECT_EQ(rw_pack::name_of(rec(0, 4), pv).error(),
            PackError::bad_name("not UTF-8: incomplete utf-8 byte sequence from index 3"));
}

TEST(PackFormat, NormaliseName) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"Data\\Textures\\Stone.DDS", "data/textures/stone.dds"},
      {"/a//./b/", "a/b"},
      {"A\\\\B", "a/b"},
      {"file.", "file."},
      {".../.x", ".../.x"},
      {"a/../b", std::nullopt},
      {"./", std::nullopt},
      {"", std::nullopt},
      {"\\\\", std::nullopt},
      {"\xC3\x84pfel/\xC3\x96L", "\xC3\xA4pfel/\xC3\xB6l"},          // A and O with diaeresis
      {"\xC4\xB0", "i\xCC\x87"},                                      // capital I with dot: two code points
      {"\xCE\x9F\xCE\xA3.TXT", "\xCE\xBF\xCF\x83.txt"},              // sigma inside a word
      {"\xCE\x9F\xCE\xA3/x", "\xCE\xBF\xCF\x82/x"},                   // word-final sigma
      {"\xE1\xBA\x9E", "\xC3\x9F"},                                   // capital sharp s
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                       // a Deseret capital
      {"bad\xFF", std::nullopt},                                      // not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(rw_pack::normalise_name(c.in), c.out) << c.in;
}

TEST(PackFormat, ErrorDisplayAndKinds) {
  using rw_core::ErrorKind;
  struct Case {
    PackError e;
    std::string line;
    ErrorKind kind;
  } cases[] = {
      {PackError::not_an_archive("wrong magic"), "pack: not an Emberlane archive: wrong magic", ErrorKind::Schema},
      {PackError::malformed("m"), "pack: malformed: m", ErrorKind::Parse},
      {PackError::corrupt("c"), "pack: corrupt: c", ErrorKind::Parse},
      {PackError::bad_name("b"), "pack: bad name: b", ErrorKind::Parse},
      {PackError::missing("a/b"), "pack: no entry 'a/b'", ErrorKind::Io},
      {PackError::limit("l"), "pack: limit: l", ErrorKind::Limit},
      {PackError::cancelled(), "pack: io: cancelled", ErrorKind::Io},
  };
  for (const auto& c : cases) {
    rw_core::Error e = c.e;
    EXPECT_EQ(e.kind(), c.kind);
    EXPECT_EQ(e.context(), std::vector<std::string>{c.line});
  }
}

}  // namespace
