#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.hpp"
#include "rw/pack/archive.hpp"

namespace {

using rw_pack::Archive;
using rw_pack::StoredEntry;
using Kind = rw_pack::PackError::Kind;

std::vector<fx::Member> members() {
  return {{"movies/intro.bik", fx::random_bytes(1000)}, {"movies/packed.txt", fx::Bytes(500, 'p'), true},
          {"movies/empty", {}}};
}

// Reads to the end in pieces of `chunk` bytes; the bytes, or the first error.
rw_pack::PackResult<fx::Bytes> drain(StoredEntry& s, std::size_t chunk) {
  fx::Bytes out, buf(chunk);
  for (;;) {
    auto n = s.read(buf);
    if (!n) return n.error();
    if (*n == 0) return out;
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*n));
  }
}

TEST(PackStored, LoopsReturnTheExactBytesFromFileAndMemory) {
  fx::TempDir dir;
  const fx::Bytes pkg = fx::package(members());
  auto on_disk = Archive::open(dir.file("v.elpak", pkg)).value();
  auto in_memory = Archive::open_memory(std::make_shared<const fx::Bytes>(pkg)).value();
  for (const Archive* a : {&on_disk, &in_memory}) {
    for (std::size_t chunk : {1u, 7u, 4096u}) {
      auto s = a->open_stored("Movies/Intro.BIK").value();
      EXPECT_EQ(s.size(), 1000u);
      EXPECT_EQ(drain(s, chunk).value(), members()[0].original) << chunk;
      std::uint8_t one[1];
      EXPECT_EQ(s.read(one).value(), 0u);  // and stays at the end
    }
    auto s = a->open_stored("movies/intro.bik").value();
    EXPECT_EQ(s.read({}).value(), 0u);
    EXPECT_EQ(s.read_all().value(), members()[0].original);
    s.seek(990);
    const fx::Bytes intro = members()[0].original;
    EXPECT_EQ(drain(s, 3).value(), fx::Bytes(intro.end() - 10, intro.end()));
    auto empty = a->open_stored("movies/empty").value();
    EXPECT_TRUE(empty.read_all().value().empty());
  }
  // The reader outlives the package value it came from.
  std::optional<StoredEntry> kept;
  {
    auto a = Archive::open(dir / "v.elpak").value();
    kept.emplace(a.open_stored("movies/intro.bik").value());
  }
  EXPECT_EQ(kept->read_all().value(), members()[0].original);
}

TEST(PackStored, RefusesAbsentAndCompressedMembers) {
  auto a = Archive::open_memory(std::make_shared<const fx::Bytes>(fx::package(members()))).value();
  auto absent = a.open_stored("Movies/None.bik");
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error(), rw_pack::PackError::missing("Movies/None.bik"));
  auto packed = a.open_stored("movies/packed.txt");
  ASSERT_FALSE(packed.ok());
  EXPECT_EQ(packed.error(),
            rw_pack::PackError::malformed("'movies/packed.txt' is compressed; a seekable read needs a stored entry"));
}

TEST(PackStored, ChecksumAndTruncationAreReported) {
  fx::TempDir dir;
  fx::Bytes pkg = fx::package(members());
  // The first payload is intro.bik's (the members sort by name); spoil its last byte.
  auto a = Archive::open_memory(std::make_shared<const fx::Bytes>(pkg)).value();
  const auto* e = a.entry("movies/intro.bik");
  pkg[e->payload_offset + e->stored_size - 1] ^= 0x55;
  auto spoiled = Archive::open(dir.file("bad.elpak", pkg)).value();
  auto s = spoiled.open_stored("movies/intro.bik").value();
  auto streamed = drain(s, 64);
  ASSERT_FALSE(streamed.ok());
  EXPECT_EQ(streamed.error().kind(), Kind::Io);
  EXPECT_TRUE(streamed.error().text().starts_with("stored entry 'movies/intro.bik': hash 0x")) << streamed.error().text();
  auto all = s.read_all();
  ASSERT_FALSE(all.ok());
  EXPECT_EQ(all.error().kind(), Kind::Corrupt);
  EXPECT_TRUE(all.error().text().starts_with("stored entry: stored entry 'movies/intro.bik': hash ")) << all.error().text();
  // A read that starts after a seek cannot check the sum and does not.
  s.seek(500);
  EXPECT_TRUE(drain(s, 64).ok());

  // A package cut short after it was opened.
  auto cut_path = dir.file("cut.elpak", fx::package(members()));
  auto cut = Archive::open(cut_path).value();
  const auto* ce = cut.entry("movies/intro.bik");
  std::filesystem::resize_file(cut_path, ce->payload_offset + 100);
  auto cs = cut.open_stored("movies/intro.bik").value();
  auto short_read = cs.read_all();
  ASSERT_FALSE(short_read.ok());
  EXPECT_EQ(short_read.error(),
            rw_pack::PackError::corrupt("stored entry: stored entry 'movies/intro.bik': unexpected end of file"));
}

TEST(PackStored, MemberCeilingHoldsOnASparseFile) {
  fx::TempDir dir;
  for (std::uint64_t size : {std::uint64_t{1} << 30, (std::uint64_t{1} << 30) + 1}) {
    fx::Bytes pkg = fx::package({{"big.bin", fx::Bytes(1, 'x')}});
    const std::uint64_t payload = 80 + 56 + 7;
    fx::put_at(pkg, fx::record_at(0, 16), size, 8);
    fx::put_at(pkg, fx::record_at(0, 24), size, 8);
    auto path = dir.file("big.elpak", pkg);
    std::filesystem::resize_file(path, payload + size);
    auto a = Archive::open(path);
    if (size == std::uint64_t{1} << 30) {
      ASSERT_TRUE(a.ok()) << a.error().display();
      auto s = a->open_stored("big.bin").value();
      EXPECT_EQ(s.size(), size);
      fx::Bytes head(4);
      EXPECT_EQ(s.read(head).value(), 4u);
      EXPECT_EQ(head, (fx::Bytes{'x', 0, 0, 0}));
    } else {
      ASSERT_FALSE(a.ok());
      EXPECT_EQ(a.error().kind(), Kind::Limit);
    }
  }
}

}  // namespace
