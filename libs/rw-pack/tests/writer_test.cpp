#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rw/pack/archive.hpp"
#include "rw/pack/writer.hpp"

namespace {

using rw_pack::Archive;
using rw_pack::Compression;
using rw_pack::EntryInput;
using rw_pack::PackError;
using rw_pack::PackWriter;

std::vector<EntryInput> inputs() {
  return {
      {"Shaders\\small.txt", fx::Bytes(63, 'a'), std::nullopt},
      {"shaders/big.txt", fx::Bytes(64, 'a'), std::nullopt},
      {"noise.bin", fx::random_bytes(64), std::nullopt},
      {"forced.bin", fx::random_bytes(200), Compression::Zstd},
      {"kept.txt", fx::Bytes(4000, 'k'), Compression::Stored},
      {"empty", {}, std::nullopt},
      {"\xC3\x84rger/Z.TXT", fx::bytes_of("umlaut"), std::nullopt},
  };
}

fx::Bytes build(std::vector<EntryInput> in) {
  PackWriter w;
  for (auto& e : in) w.add(std::move(e));
  return std::move(w).finish().value();
}

TEST(PackWriter, EmptyPackageIsTheBareHeader) {
  fx::Bytes out = build({});
  EXPECT_EQ(out, fx::package({}));
}

TEST(PackWriter, OutputMatchesTheLayoutAndIgnoresAddingOrder) {
  auto in = inputs();
  fx::Bytes out = build(in);
  std::reverse(in.begin(), in.end());
  EXPECT_EQ(build(in), out);
  std::rotate(in.begin(), in.begin() + 3, in.end());
  EXPECT_EQ(build(in), out);

  // Same bytes as the layout written out by hand with the same choices.
  std::vector<fx::Member> expect = {
      {"shaders/small.txt", fx::Bytes(63, 'a')}, {"shaders/big.txt", fx::Bytes(64, 'a'), true},
      {"noise.bin", fx::random_bytes(64)},       {"forced.bin", fx::random_bytes(200)},
      {"kept.txt", fx::Bytes(4000, 'k')},        {"empty", {}},
      {"\xC3\xA4rger/z.txt", fx::bytes_of("umlaut")},
  };
  EXPECT_EQ(out, fx::package(expect));

  auto a = Archive::open_memory(std::make_shared<const fx::Bytes>(out));
  ASSERT_TRUE(a.ok());
  for (const auto& m : inputs()) EXPECT_EQ(a->read(m.name).value(), m.data) << m.name;
  EXPECT_EQ(a->entry("shaders/big.txt")->compression, Compression::Zstd);
  EXPECT_EQ(a->entry("shaders/small.txt")->compression, Compression::Stored);
  EXPECT_EQ(a->entry("noise.bin")->compression, Compression::Stored);
  EXPECT_EQ(a->entry("forced.bin")->stored_size, 200u);
  const auto& empty = *a->entry("empty");
  EXPECT_EQ(empty.stored_size, 0u);
  EXPECT_EQ(empty.payload_offset, a->entry("forced.bin")->payload_offset);  // the next one in name order
}

TEST(PackWriter, RefusesBadInputs) {
  struct Case {
    std::vector<EntryInput> in;
    PackError error;
  } cases[] = {
      {{{"A.TXT", {}, std::nullopt}, {"b", {}, std::nullopt}, {"a.txt", {}, std::nullopt}},
       PackError::malformed("'a.txt' is in the archive twice")},
      {{{"ok", {}, std::nullopt}, {"../x", {}, std::nullopt}}, PackError::bad_name("'../x' names no file")},
      {{{std::string(1025, 'N'), {}, std::nullopt}},
       PackError::bad_name("'" + std::string(1025, 'n') + "' is 1025 bytes, the ceiling is 1024")},
  };
  for (auto& c : cases) {
    PackWriter w;
    for (auto& e : c.in) w.add(std::move(e));
    auto r = std::move(w).finish();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(PackWriter, CompressedMembersDecodeWithTheZstdTool) {
  if (!fx::have("zstd")) GTEST_SKIP() << "no zstd command";
  fx::Bytes data;
  for (int i = 0; i < 2000; ++i) {
    std::string line = "line " + std::to_string(i * 7919 % 1000) + " of the text\n";
    data.insert(data.end(), line.begin(), line.end());
  }
  fx::Bytes out = build({{"t.txt", data, std::nullopt}});
  auto a = Archive::open_memory(std::make_shared<const fx::Bytes>(out));
  const auto& e = *a->entry("t.txt");
  ASSERT_EQ(e.compression, Compression::Zstd);
  fx::TempDir dir;
  fx::write_file(dir / "t.zst", fx::Bytes(out.begin() + static_cast<long>(e.payload_offset),
                                          out.begin() + static_cast<long>(e.payload_offset + e.stored_size)));
  ASSERT_EQ(fx::run("zstd -q -d " + (dir / "t.zst").string() + " -o " + (dir / "t.txt").string()), 0);
  EXPECT_EQ(fx::read_file(dir / "t.txt"), data);
}

}  // namespace
