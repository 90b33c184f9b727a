#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rw/pack/archive.hpp"

namespace {

using rw_pack::Archive;
using rw_pack::PackError;
using Kind = rw_pack::PackError::Kind;

fx::Bytes text(std::size_t n, char c = 'q') { return fx::Bytes(n, static_cast<std::uint8_t>(c)); }

std::vector<fx::Member> sample() {
  return {
      {"data/sound/a.wav", fx::bytes_of("RIFF....WAVE")},
      {"data/big.txt", text(5000), true},
      {"data/empty", {}},
      {"zz/last.bin", fx::random_bytes(300)},
  };
}

PackError open_error(const fx::Bytes& pkg) {
  auto a = Archive::open_memory(std::make_shared<const fx::Bytes>(pkg));
  EXPECT_FALSE(a.ok());
  return a.ok() ? PackError::io("opened") : a.error();
}

TEST(PackArchive, ReadsEveryMemberUnderAnySpelling) {
  fx::TempDir dir;
  auto path = dir.file("x.elpak", fx::package(sample()));
  auto a = Archive::open(path);
  ASSERT_TRUE(a.ok()) << a.error().display();
  ASSERT_EQ(a->entries().size(), 4u);
  EXPECT_EQ(a->entries()[0].name, "data/big.txt");
  EXPECT_EQ(a->original_bytes(), 12u + 5000 + 0 + 300);
  for (const auto& m : sample()) EXPECT_EQ(a->read(m.name).value(), m.original) << m.name;
  EXPECT_EQ(a->read("Data\\Sound\\A.WAV").value(), fx::bytes_of("RIFF....WAVE"));
  EXPECT_TRUE(a->contains("/DATA//big.TXT"));
  EXPECT_FALSE(a->contains("data/x/../big.txt"));
  EXPECT_EQ(a->read("Data\\Nope.WAV").error(), PackError::missing("Data\\Nope.WAV"));

  auto reader = a->open_reader();
  ASSERT_TRUE(reader.ok());
  for (const auto& m : sample()) EXPECT_EQ(reader->read(m.name).value(), m.original);

  // Only stored members give a prefix; the bytes come unchecked.
  EXPECT_EQ(a->read_prefix("data/sound/a.wav", 4), fx::bytes_of("RIFF"));
  EXPECT_EQ(a->read_prefix("data/sound/a.wav", 1000), fx::bytes_of("RIFF....WAVE"));
  EXPECT_EQ(a->read_prefix("data/big.txt", 4), std::nullopt);
  EXPECT_EQ(a->read_prefix("nothing", 4), std::nullopt);
}

TEST(PackArchive, MemoryPackageReadsAlikeAndDiskReadsAreCounted) {
  auto bytes = std::make_shared<const fx::Bytes>(fx::package(sample()));
  fx::TempDir dir;
  auto on_disk = Archive::open(dir.file("x.elpak", *bytes));
  auto in_memory = Archive::open_memory(bytes);
  ASSERT_TRUE(on_disk.ok() && in_memory.ok());
  EXPECT_EQ(on_disk->entries(), in_memory->entries());

  const std::uint64_t before = rw_pack::package_bytes_read();
  for (const auto& m : sample()) EXPECT_EQ(in_memory->read(m.name).value(), m.original);
  EXPECT_EQ(in_memory->read_prefix("data/sound/a.wav", 4), fx::bytes_of("RIFF"));
  EXPECT_EQ(rw_pack::package_bytes_read(), before);

  const auto& big = *on_disk->entry("data/big.txt");
  ASSERT_TRUE(on_disk->read_entry(big).ok());
  (void)on_disk->read_prefix("data/sound/a.wav", 4);
  EXPECT_EQ(rw_pack::package_bytes_read(), before + big.stored_size + 4);
}

TEST(PackArchive, EmptyPackage) {
  auto a = Archive::open_memory(std::make_shared<const fx::Bytes>(fx::package({})));
  ASSERT_TRUE(a.ok());
  EXPECT_TRUE(a->entries().empty());
  EXPECT_EQ(a->original_bytes(), 0u);
  EXPECT_FALSE(a->contains("a"));
  EXPECT_EQ(a->file_len(), 80u);
}

TEST(PackArchive, RefusesBrokenFilesAtOpening) {
  fx::TempDir dir;
  auto short_file = Archive::open(dir.file("short", fx::Bytes(79, 0)));
  ASSERT_FALSE(short_file.ok());
  EXPECT_EQ(short_file.error().kind(), Kind::Malformed);
  EXPECT_EQ(short_file.error().text().rfind("index at 0: ", 0), 0u) << short_file.error().text();
  EXPECT_EQ(Archive::open(dir.file("zeros", fx::Bytes(80, 0))).error(), PackError::not_an_archive("wrong magic"));

  auto none = Archive::open(dir / "none.elpak");
  ASSERT_FALSE(none.ok());
  rw_core::Error e = none.error();
  EXPECT_EQ(e.kind(), rw_core::ErrorKind::Io);
  EXPECT_EQ(e.context()[0], "pack: no entry '" + (dir / "none.elpak").string() + ": No such file or directory'");

  const fx::Bytes good = fx::package(sample());
  // Cut by one byte: the last payload now runs past the end.
  EXPECT_EQ(open_error(fx::Bytes(good.begin(), good.end() - 1)).kind(), Kind::Malformed);

  fx::Bytes dup = fx::package({{"a", text(1)}, {"a", text(2)}});
  EXPECT_EQ(open_error(dup), PackError::malformed("the index is not sorted at 'a'"));
  fx::Bytes unsorted = fx::package({{"b", text(1)}, {"a", text(2)}}, {.sort = false});
  EXPECT_EQ(open_error(unsorted), PackError::malformed("the index is not sorted at 'a'"));

  fx::Bytes huge = fx::package({{"a", text(1)}});
  fx::put_at(huge, fx::record_at(0, 24), 1'073'741'825, 8);
  EXPECT_EQ(open_error(huge), PackError::limit("entry 'a' is 1073741825 bytes, the ceiling is 1073741824"));

  fx::Bytes sizes = fx::package({{"a", text(4)}});
  fx::put_at(sizes, fx::record_at(0, 16), 3, 8);
  EXPECT_EQ(open_error(sizes), PackError::malformed("stored entry 'a' is 3 bytes for 4 recorded"));

  fx::Bytes wraps = fx::package({{"a", text(4)}});
  fx::put_at(wraps, fx::record_at(0, 8), UINT64_MAX - 1, 8);
  EXPECT_EQ(open_error(wraps), PackError::malformed("entry 'a' overflows"));
}

TEST(PackArchive, PayloadMayEndExactlyAtTheEndOfTheFile) {
  fx::Bytes pkg = fx::package({{"a", text(4)}});
  ASSERT_TRUE(Archive::open_memory(std::make_shared<const fx::Bytes>(pkg)).ok());
  fx::put_at(pkg, fx::record_at(0, 8), pkg.size() - 3, 8);
  EXPECT_EQ(open_error(pkg), PackError::malformed("entry 'a' ends at " + std::to_string(pkg.size() + 1) +
                                                  ", the file is " + std::to_string(pkg.size()) + " bytes"));
}

TEST(PackArchive, DamagedPayloadFailsOnlyThatMember) {
  const auto members = sample();
  const fx::Bytes good = fx::package(members);
  auto a = Archive::open_memory(std::make_shared<const fx::Bytes>(good));
  const auto big = *a->entry("data/big.txt");
  const auto wav = *a->entry("data/sound/a.wav");

  fx::Bytes zbad = good;
  zbad[big.payload_offset + big.stored_size / 2] ^= 0x40;
  fx::Bytes sbad = good;
  sbad[wav.payload_offset] ^= 0x01;
  for (const auto& [bytes, broken] : {std::pair{zbad, "data/big.txt"}, std::pair{sbad, "data/sound/a.wav"}}) {
    fx::TempDir dir;
    auto b = Archive::open(dir.file("d.elpak", bytes));
    ASSERT_TRUE(b.ok());
    for (const auto& m : members) {
      auto r = b->read(m.name);
      if (m.name != broken) {
        EXPECT_TRUE(r.ok()) << m.name;
        continue;
      }
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().kind(), Kind::Corrupt);
      EXPECT_EQ(r.error().text().rfind("entry '" + m.name + "': ", 0), 0u) << r.error().text();
    }
  }
  auto s = Archive::open_memory(std::make_shared<const fx::Bytes>(sbad));
  const std::uint32_t want = fx::crc(members[0].original);
  fx::Bytes flipped = members[0].original;
  flipped[0] ^= 1;
  EXPECT_EQ(s->read("data/sound/a.wav").error(),
            PackError::corrupt("entry 'data/sound/a.wav': hash " + rw_pack::hex8(fx::crc(flipped)) + ", stored " +
                               rw_pack::hex8(want)));
}

TEST(PackArchive, ZstdMemberLongerThanRecordedIsRefused) {
  fx::Bytes pkg = fx::package({{"a", text(1000), true}});
  fx::put_at(pkg, fx::record_at(0, 24), 999, 8);  // original_size one short
  auto a = Archive::open_memory(std::make_shared<const fx::Bytes>(pkg));
  ASSERT_TRUE(a.ok());
  auto r = a->read("a");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text().rfind("entry 'a': zstd: ", 0), 0u) << r.error().text();
}

TEST(PackArchive, ZstdMemberShorterThanRecordedIsRefused) {
  fx::Bytes pkg = fx::package({{"a", text(1000), true}});
  fx::put_at(pkg, fx::record_at(0, 24), 1'073'741'824, 8);
  auto a = Archive::open_memory(std::make_shared<const fx::Bytes>(pkg));
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->read("a").error(), PackError::corrupt("entry 'a': 1000 bytes read, 1073741824 recorded"));
}

TEST(PackArchive, CutFileFailsReadsNotTheArchive) {
  fx::TempDir dir;
  fx::Bytes pkg = fx::package(sample());
  auto path = dir.file("c.elpak", pkg);
  auto a = Archive::open(path);
  ASSERT_TRUE(a.ok());
  std::filesystem::resize_file(path, pkg.size() - 10);
  auto r = a->read("zz/last.bin");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), PackError::corrupt("entry 'zz/last.bin': unexpected end of file"));
  EXPECT_TRUE(a->read("data/sound/a.wav").ok());
  EXPECT_EQ(a->read_prefix("zz/last.bin", 1000), std::nullopt);
}

}  // namespace
