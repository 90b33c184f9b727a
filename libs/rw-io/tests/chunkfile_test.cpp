#include <gtest/gtest.h>
#include <sys/mman.h>

#include <optional>

#include "chunk_fixture.hpp"
#include "rw/core/testkit/alloc_peak.hpp"
#include "rw/core/text.hpp"
#include "rw/io/chunkfile.hpp"

using rw_io::ByteView;
using rw_io::ChunkFile;
using rw_core::ErrorKind;

namespace {

std::vector<std::uint8_t> pattern(std::size_t n, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = seed;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

std::vector<std::vector<std::uint8_t>> stored_all(const ChunkFile& f, ByteView bytes) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& d : f.descriptors) out.push_back(f.stored_payload(d, bytes).value());
  return out;
}

// Anonymous memory that is reserved but never touched: lets a test hand over a
// view of 4 GiB without allocating it.
struct HugeView {
  std::size_t size;
  void* p;
  explicit HugeView(std::size_t n) : size(n) {
    p = mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~HugeView() {
    if (p != MAP_FAILED) munmap(p, size);
  }
  ByteView view() const { return {static_cast<const std::uint8_t*>(p), size}; }
};

}  // namespace

TEST(ChunkFile, HeaderErrors) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {std::vector<std::uint8_t>(19), "rw error [parse]: chunkfile is 19 bytes, a header is 20"},
      {fixture::Container(3, 0, 0, 0, 0x12345678).bytes,
       "rw error [parse]: chunkfile magic 0x12345678 is not 0xdd72dd12 (the engine's error 8: bad magic)"},
      {fixture::Container(3, 0, 0, 0, 0x00000012).bytes,
       "rw error [parse]: chunkfile magic 0x00000012 is not 0xdd72dd12 (the engine's error 8: bad magic)"},
      {fixture::Container(5).bytes,
       "rw error [parse]: chunkfile version 5 is not 2, 3 or 4 (the engine's error 9: bad version)"},
      {fixture::Container(1).bytes,
       "rw error [parse]: chunkfile version 1 is not 2, 3 or 4 (the engine's error 9: bad version)"},
  };
  for (const auto& c : cases) {
    auto r = ChunkFile::parse(c.bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display(), c.message);
  }
  for (std::uint32_t v : {2u, 3u, 4u}) {
    auto f = ChunkFile::parse(fixture::Container(v, 7, 8, 9).bytes).value();
    EXPECT_TRUE(f.descriptors.empty());
    EXPECT_EQ(f.version, v);
    EXPECT_EQ(f.header_words, (std::array<std::uint32_t, 3>{7, 8, 9}));
  }
}

TEST(ChunkFile, Version2DescriptorSplitsFirstWord) {
  fixture::Container c(2);
  c.chunk(0x0BB8, 0x20, 7, fixture::text("abc"), 0, 2);
  auto f = ChunkFile::parse(c.bytes).value();
  ASSERT_EQ(f.descriptors.size(), 1u);
  const auto& d = f.descriptors[0];
  EXPECT_EQ(d.id, 0x0BB8u);
  EXPECT_EQ(d.extra, 2);
  EXPECT_EQ(d.flags, 0x20);
  EXPECT_EQ(d.version, 7);
  EXPECT_EQ(d.unpacked_size, 0u);
  EXPECT_EQ(d.offset, 32u);
  auto out = f.write(stored_all(f, c.bytes)).value();
  EXPECT_EQ(out, c.bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 20, out.begin() + 24),
            (std::vector<std::uint8_t>{0xB8, 0x0B, 0x02, 0x00}));
}

TEST(ChunkFile, TruncatedDescriptorAndPayload) {
  fixture::Container partial(3);
  partial.chunk(1, 0, 1, fixture::text("xy"));
  partial.bytes.insert(partial.bytes.end(), {1, 2, 3});
  auto r = ChunkFile::parse(partial.bytes);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context(), (std::vector<std::string>{"read bytes at offset 0x26", "need 4 bytes, 3 remaining",
                                                         "chunk descriptor 1 at offset 0x26"}));

  fixture::Container exact(3);
  exact.chunk(0xABC, 0, 4, fixture::text("payload"));
  EXPECT_TRUE(ChunkFile::parse(exact.bytes).ok());

  fixture::Container over(3);
  over.chunk(0xABC, 0, 4, fixture::text("payload"), 0, 0, 8);
  auto o = ChunkFile::parse(over.bytes);
  ASSERT_FALSE(o.ok());
  EXPECT_EQ(o.error().display(),
            "rw error [parse]: read seek at offset 0x2c: need 44 bytes, 7 remaining: "
            "chunk 0x00000abc (version 4) declares 8 payload bytes");
}

TEST(ChunkFile, StoredPayloadOutsideOfferedBytes) {
  fixture::Container c(3);
  c.chunk(0x10, 0, 1, pattern(16));
  auto f = ChunkFile::parse(c.bytes).value();
  ByteView shorter(c.bytes.data(), 40);
  auto r = f.stored_payload(f.descriptors[0], shorter);
  EXPECT_EQ(r.error().display(), "rw error [parse]: chunk 0x00000010 payload [0x24..0x34) is outside the 40 bytes offered");
  auto d = f.descriptors[0];
  d.offset = SIZE_MAX - 4;
  EXPECT_EQ(f.stored_payload(d, c.bytes).error().display(), "rw error [parse]: chunk 0x00000010 payload offset overflowed");
  EXPECT_EQ(f.payload_at(1, c.bytes).error().display(), "rw error [parse]: no chunk at index 1 (1 chunks)");
}

TEST(ChunkFile, MixedChunksRoundTripByteExact) {
  const auto raw_a = fixture::text("the quick brown fox jumps over the lazy dog, the quick brown fox");
  const auto raw_b = pattern(5000);
  for (std::uint32_t version : {2u, 3u, 4u}) {
    SCOPED_TRACE(version);
    fixture::Container c(version, 0xA, 0xB, 0xC0000000);
    c.chunk(1, 0x0000, 1, raw_a);
    c.chunk(2, 0x0001, 2, fixture::zlib(raw_b, 9), 5000);
    c.chunk(3, 0x8001, 3, fixture::zlib(raw_a, 1), 0, 9);  // unknown flag bit, undeclared size
    c.chunk(4, 0x0004, 4, raw_b);                          // scramble bit without compression: as stored
    c.chunk(5, 0x0000, 5, {});
    auto f = ChunkFile::parse(c.bytes).value();
    ASSERT_EQ(f.descriptors.size(), 5u);
    EXPECT_EQ(f.payload_at(0, c.bytes).value(), raw_a);
    EXPECT_EQ(f.payload_at(1, c.bytes).value(), raw_b);
    EXPECT_EQ(f.payload_at(2, c.bytes).value(), raw_a);
    EXPECT_EQ(f.payload_at(3, c.bytes).value(), raw_b);
    EXPECT_TRUE(f.payload_at(4, c.bytes).value().empty());
    EXPECT_EQ(f.write(stored_all(f, c.bytes)).value(), c.bytes);
  }
}

TEST(ChunkFile, CompressedChunkInVersion3IsNotDescrambled) {
  const auto raw = pattern(300);
  fixture::Container c(3, 0, 0, 0x70000000);
  c.chunk(9, 0x0005, 1, fixture::zlib(raw), 300);
  auto f = ChunkFile::parse(c.bytes).value();
  EXPECT_EQ(f.payload_at(0, c.bytes).value(), raw);
}

TEST(ChunkFile, Version4ScrambledChunkDescrambles) {
  const auto raw = pattern(1000, 7);
  for (std::uint32_t word : {0x00000000u, 0x40000000u, 0x70000000u, 0x12345678u}) {
    auto scrambled = raw;
    rw_io::scramble_in_place(scrambled, word, static_cast<std::uint8_t>(raw.size()));
    EXPECT_NE(scrambled, raw);
    fixture::Container c(4, 1, 2, word);
    c.chunk(0x77, 0x0005, 1, fixture::zlib(scrambled), 1000);
    auto f = ChunkFile::parse(c.bytes).value();
    EXPECT_EQ(f.payload_at(0, c.bytes).value(), raw);
  }
}

TEST(ChunkFile, ScrambleAndDescrambleAreInverse) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  for (std::uint32_t t = 0; t < 8; ++t) {
    for (int base : {0, 1, 0x80, 0xFF}) {
      auto v = all;
      rw_io::scramble_in_place(v, t << 28, static_cast<std::uint8_t>(base));
      rw_io::descramble_in_place(v, t << 28, static_cast<std::uint8_t>(base));
      EXPECT_EQ(v, all) << t << " " << base;
    }
  }
}

TEST(ChunkFile, SetPayloadOnScrambledChunkRoundTrips) {
  fixture::Container c(4, 0, 0, 0x5A5A5A5A);
  c.chunk(1, 0x0005, 1, fixture::zlib(fixture::text("old")), 3);
  c.chunk(2, 0x0000, 1, fixture::text("plain"));
  c.chunk(3, 0x0005, 1, fixture::zlib({}), 0);
  auto f = ChunkFile::parse(c.bytes).value();
  auto stored = stored_all(f, c.bytes);
  const auto fresh = pattern(256 * 3);  // a length whose low byte is 0: fallback base
  stored[0] = f.set_payload(0, fresh).value();
  EXPECT_EQ(f.descriptors[0].unpacked_size, fresh.size());
  EXPECT_EQ(f.descriptors[0].stored_size, stored[0].size());
  stored[1] = f.set_payload(1, fixture::text("changed")).value();
  EXPECT_EQ(stored[1], fixture::text("changed"));
  stored[2] = f.set_payload(2, {}).value();

  auto bytes = f.write(stored).value();
  auto g = ChunkFile::parse(bytes).value();
  EXPECT_EQ(g.payload_at(0, bytes).value(), fresh);
  EXPECT_EQ(g.payload_at(1, bytes).value(), fixture::text("changed"));
  EXPECT_TRUE(g.payload_at(2, bytes).value().empty());
  EXPECT_EQ(f.set_payload(3, {}).error().display(), "rw error [parse]: no chunk at index 3 (3 chunks)");
}

TEST(ChunkFile, InflationDeclaredSizeMustMatch) {
  fixture::Container c(3);
  c.chunk(0x44, 0x0001, 1, fixture::zlib(pattern(101)), 100);
  auto f = ChunkFile::parse(c.bytes).value();
  EXPECT_EQ(f.payload_at(0, c.bytes).error().display(),
            "rw error [parse]: zlib stream inflated to 101 bytes, the descriptor declares 100: "
            "chunk 0x00000044 (version 1) payload");

  fixture::Container shorter(3);
  shorter.chunk(0x44, 0x0001, 1, fixture::zlib(pattern(99)), 100);
  auto g = ChunkFile::parse(shorter.bytes).value();
  EXPECT_EQ(g.payload_at(0, shorter.bytes).error().context()[0],
            "zlib stream inflated to 99 bytes, the descriptor declares 100");
}

TEST(ChunkFile, BrokenStreamsFailAsParse) {
  auto good = fixture::zlib(pattern(4000));
  auto truncated = std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  auto garbage = fixture::text("this is not a zlib stream at all");
  for (const auto& stored : {truncated, garbage, std::vector<std::uint8_t>{}}) {
    fixture::Container c(3);
    c.chunk(0x45, 0x0001, 2, stored, 4000);
    auto f = ChunkFile::parse(c.bytes).value();
    auto r = f.payload_at(0, c.bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ErrorKind::Parse);
    EXPECT_EQ(r.error().context()[0].rfind("zlib stream did not inflate: ", 0), 0u) << r.error().display();
    EXPECT_EQ(r.error().context()[1], "chunk 0x00000045 (version 2) payload");
  }
}

TEST(ChunkFile, InflationBoundDeclared) {
  fixture::Container c(3);
  c.chunk(0x46, 0x0001, 1, fixture::zlib(fixture::text("x")), 268435457);
  auto f = ChunkFile::parse(c.bytes).value();
  auto r = f.payload_at(0, c.bytes);
  EXPECT_EQ(r.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(r.error().display(),
            "rw error [limit]: declares 268435457 inflated bytes, above the 268435456-byte bound: "
            "chunk 0x00000046 (version 1) payload");
}

// The large inflation cases build their streams once: 256 MiB of zeros
// deflate to about 256 KiB.
class ChunkBound : public ::testing::Test {
 protected:
  // A zlib stream of n zero bytes, fed in blocks so the input is never held whole.
  static std::vector<std::uint8_t> zeros_stream(std::size_t n) {
    static const std::vector<std::uint8_t> block(1 << 20, 0);
    z_stream zs{};
    deflateInit(&zs, 1);
    std::vector<std::uint8_t> out(1 << 20);
    std::size_t left = n;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      if (zs.avail_in == 0 && left > 0) {
        const std::size_t k = std::min(left, block.size());
        zs.next_in = const_cast<Bytef*>(block.data());
        zs.avail_in = static_cast<uInt>(k);
        left -= k;
      }
      if (zs.total_out == out.size()) out.resize(out.size() * 2);
      zs.next_out = out.data() + zs.total_out;
      zs.avail_out = static_cast<uInt>(out.size() - zs.total_out);
      rc = deflate(&zs, left == 0 && zs.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
  }
};

TEST_F(ChunkBound, UndeclaredSizeStopsOneBytePastTheBound) {
  const std::size_t bound = 268435456;
  {
    fixture::Container c(3);
    c.chunk(0x47, 0x0001, 1, zeros_stream(bound), 0);
    auto f = ChunkFile::parse(c.bytes).value();
    auto r = f.payload_at(0, c.bytes);
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(r.value().size(), bound);
  }
  {
    fixture::Container c(3);
    c.chunk(0x47, 0x0001, 1, zeros_stream(bound + 4096), 0);
    auto f = ChunkFile::parse(c.bytes).value();
    auto r = f.payload_at(0, c.bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ErrorKind::Limit);
    EXPECT_EQ(r.error().context()[0], "zlib stream exceeds the 268435456-byte bound and declares no size");
  }
  {
    // Declaring exactly the bound is accepted.
    fixture::Container c(3);
    c.chunk(0x48, 0x0001, 1, zeros_stream(bound), static_cast<std::uint32_t>(bound));
    auto f = ChunkFile::parse(c.bytes).value();
    EXPECT_EQ(f.payload_at(0, c.bytes).value().size(), bound);
  }
}

// A document's chunks share one budget: eight chunks of 4 MiB of zeros
// (about 4 KiB each in the file) against 16 MiB. A declared size is refused
// before anything is inflated; an undeclared one stops when its growing
// buffer would no longer fit. Either way the heap never holds more.
TEST_F(ChunkBound, ChunksOfOneDocumentShareOneBudget) {
  const std::size_t chunk = std::size_t{4} << 20;
  const std::uint64_t total = std::uint64_t{16} << 20;
  const auto zeros = zeros_stream(chunk);
  struct Case {
    const char* what;
    std::uint16_t flags;
    std::uint32_t declared;
    std::size_t kept;  // chunks decoded before the refusal
  };
  const std::vector<std::uint8_t> plain(chunk, 0);
  for (const Case& c : {Case{"declared", 0x0001, static_cast<std::uint32_t>(chunk), 4},
                        Case{"undeclared", 0x0001, 0, 3}, Case{"stored", 0x0000, 0, 4}}) {
    fixture::Container file(3);
    for (std::uint32_t i = 0; i < 8; ++i) file.chunk(0x100 + i, c.flags, 1, c.flags != 0 ? zeros : plain, c.declared);
    const auto parsed = ChunkFile::parse(file.bytes).value();
    rw_io::PayloadBudget budget(total, "map");
    std::vector<std::vector<std::uint8_t>> held;
    held.reserve(8);
    const rw_core::testkit::AllocationPeak heap;
    std::optional<rw_core::Error> refused;
    for (const auto& d : parsed.descriptors) {
      auto r = parsed.payload(d, file.bytes, budget);
      if (!r.ok()) {
        refused = r.error();
        break;
      }
      EXPECT_EQ(r->size(), chunk) << c.what;
      held.push_back(std::move(r).value());
    }
    EXPECT_LE(heap.peak(), total + (64 << 10)) << c.what;
    EXPECT_GE(heap.peak(), c.kept * chunk) << c.what;
    ASSERT_TRUE(refused.has_value()) << c.what;
    EXPECT_EQ(held.size(), c.kept) << c.what;
    EXPECT_EQ(refused->display(), rw_core::cat("rw error [limit]: the decoded chunks pass the map budget of 16777216 bytes: "
                                               "chunk 0x0000010", c.kept, " (version 1) payload"))
        << c.what;
    EXPECT_LE(budget.used(), total) << c.what;
  }
}

TEST(ChunkFile, PayloadBudgetCountsWhatIsHeld) {
  rw_io::PayloadBudget budget(100, "game database");
  EXPECT_TRUE(budget.charge(60).ok());
  EXPECT_EQ(budget.charge(41).error().display(),
            "rw error [limit]: the decoded chunks pass the game database budget of 100 bytes");
  budget.release(20);
  EXPECT_EQ(budget.left(), 60u);
  EXPECT_TRUE(budget.charge(60).ok());
  EXPECT_EQ(budget.left(), 0u);

  // The budget leaves the payload itself as the unbudgeted read gives it.
  fixture::Container c(3);
  c.chunk(0x49, 0x0001, 1, fixture::zlib(pattern(5000)), 5000);
  const auto f = ChunkFile::parse(c.bytes).value();
  rw_io::PayloadBudget ample(1 << 20, "map");
  EXPECT_EQ(f.payload(f.descriptors[0], c.bytes, ample).value(), pattern(5000));
  EXPECT_EQ(ample.used(), 5000u);
}

TEST(ChunkFile, WriteRefusesWhatItCannotRecord) {
  fixture::Container c(3);
  c.chunk(1, 0, 1, fixture::text("a"));
  c.chunk(2, 0, 1, fixture::text("b"));
  auto f = ChunkFile::parse(c.bytes).value();

  auto fewer = f.write(std::vector<std::vector<std::uint8_t>>{fixture::text("a")});
  ASSERT_FALSE(fewer.ok());
  EXPECT_EQ(fewer.error().kind(), ErrorKind::Internal);
  EXPECT_EQ(fewer.error().display(), "rw error [internal]: chunkfile write was given 1 payloads for 2 chunks");
  EXPECT_FALSE(f.write(std::vector<std::vector<std::uint8_t>>(3)).ok());

  HugeView huge((std::size_t{1} << 32) + 1);
  ASSERT_NE(huge.p, MAP_FAILED);
  const std::uint8_t one = 'x';
  const ByteView views[] = {huge.view(), ByteView(&one, 1)};
  auto big = f.write(std::span<const ByteView>(views));
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(f.set_payload(0, huge.view()).error().display(),
            "rw error [limit]: payload is larger than a chunk can record");
  EXPECT_EQ(f.descriptors[0].stored_size, 1u);

  fixture::Container v2(2);
  auto g = ChunkFile::parse(v2.bytes).value();
  g.append(0x12345, 1);
  auto wide = g.write(std::vector<std::vector<std::uint8_t>>{{}});
  ASSERT_FALSE(wide.ok());
  EXPECT_EQ(wide.error().kind(), ErrorKind::Limit);
}

TEST(ChunkFile, AppendedChunksWriteAndReadBack) {
  fixture::Container c(3, 1, 2, 3);
  auto f = ChunkFile::parse(c.bytes).value();
  auto i = f.append(0x7D1, 3);
  EXPECT_EQ(i, 0u);
  EXPECT_EQ(f.descriptors[0], (rw_io::ChunkDescriptor{0, 0x7D1, 0, 0, 0, 0, 3}));
  auto stored = f.set_payload(i, fixture::text("hello")).value();
  auto bytes = f.write(std::vector<std::vector<std::uint8_t>>{stored}).value();
  fixture::Container expect(3, 1, 2, 3);
  expect.chunk(0x7D1, 0, 3, fixture::text("hello"));
  EXPECT_EQ(bytes, expect.bytes);
}

TEST(ChunkFile, NestedContainerOffset) {
  auto at = [](std::size_t pos, std::uint32_t version, std::size_t total) {
    std::vector<std::uint8_t> v(total, 0xEE);
    std::vector<std::uint8_t> head;
    fixture::u32(head, 0xDD72DD12);
    fixture::u32(head, version);
    std::copy(head.begin(), head.end(), v.begin() + static_cast<std::ptrdiff_t>(pos));
    return v;
  };
  EXPECT_EQ(rw_io::nested_container_offset(at(100, 3, 200)), std::optional<std::size_t>(100));
  EXPECT_EQ(rw_io::nested_container_offset(at(0, 2, 8)), std::optional<std::size_t>(0));
  EXPECT_EQ(rw_io::nested_container_offset(at(100, 4, 200)), std::nullopt);
  EXPECT_EQ(rw_io::nested_container_offset(at(4092, 3, 5000)), std::optional<std::size_t>(4092));
  EXPECT_EQ(rw_io::nested_container_offset(at(4093, 3, 5000)), std::nullopt);
  EXPECT_EQ(rw_io::nested_container_offset(std::vector<std::uint8_t>{0x12, 0xDD, 0x72}), std::nullopt);
}
