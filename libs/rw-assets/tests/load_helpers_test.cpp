#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "fixture.hpp"
#include "gamedata_fixture.hpp"
#include "rw/assets/bob.hpp"
#include "rw/assets/bor.hpp"
#include "rw/assets/bsi.hpp"
#include "rw/assets/des.hpp"
#include "rw/assets/msb.hpp"
#include "rw/assets/msh.hpp"

namespace rw_assets {
namespace {

TEST(DocumentLoad, ReadsFilesAndReportsUnreadableOnes) {
  gdfx::Scratch dir;
  const auto missing = dir / "none.msb";
  auto r = MsbDocument::load(missing);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), rw_core::ErrorKind::Io);
  EXPECT_EQ(r.error().context(), (std::vector<std::string>{"read " + missing.string(), "No such file or directory"}));
  EXPECT_FALSE(BorDocument::load(dir.mkdir("folder.bor")).ok());
  EXPECT_FALSE(BsiDocument::load(missing).ok());
  EXPECT_FALSE(BobDocument::load(missing).ok());
  EXPECT_FALSE(MshDocument::load(missing).ok());

  const auto bytes = fixture::msb({fixture::Submesh{}});
  auto loaded = MsbDocument::load(dir.write("m.msb", bytes));
  ASSERT_TRUE(loaded.ok()) << loaded.error().display();
  EXPECT_EQ(loaded->submeshes.size(), 1u);
  // A parse failure comes back as the parser gives it.
  auto junk = MsbDocument::load(dir.write("junk.msb", "junk"));
  ASSERT_FALSE(junk.ok());
  EXPECT_EQ(junk.error().display(), MsbDocument::parse(gdfx::bytes_of("junk")).error().display());
  EXPECT_EQ(loaded->validate(), loaded->audit().failures);
}

TEST(MaterialTiling, FiniteFloatsAtFixedOffsets) {
  SubMesh s;
  auto put = [&](std::size_t at, float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) s.material[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
  };
  s.material.assign(17, 0);
  EXPECT_EQ(s.material_tiling_u(), std::nullopt);
  s.material.assign(18, 0);
  put(14, INFINITY);
  EXPECT_EQ(s.material_tiling_u(), std::nullopt);
  put(14, 2.5f);
  EXPECT_EQ(s.material_tiling_u(), 2.5f);
  EXPECT_EQ(s.material_second_tiling(), std::nullopt);
  s.material.assign(98, 0);
  put(94, NAN);
  EXPECT_EQ(s.material_second_tiling(), std::nullopt);
  put(94, -1.0f);
  EXPECT_EQ(s.material_second_tiling(), -1.0f);
}

TEST(DesRecordHelpers, NumberListsAndQuotedText) {
  auto record = [](std::string value) { return DesRecord{"", "K", std::move(value)}; };
  EXPECT_EQ(record(" 1 , 2,\t3 ").as_u32_list(), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(record("+7").as_u32_list(), (std::vector<std::uint32_t>{7}));
  EXPECT_EQ(record("4294967295").as_u32_list(), (std::vector<std::uint32_t>{4294967295u}));
  for (const char* bad : {"", "1,,2", "1,x", "-1", "4294967296", "1,", "1 2"})
    EXPECT_EQ(record(bad).as_u32_list(), std::nullopt) << bad;
  EXPECT_EQ(record(" \"abc\" ").as_quoted(), "abc");
  EXPECT_EQ(record("\"\"").as_quoted(), "");
  for (const char* bad : {"\"", "\"abc", "abc", ""}) EXPECT_EQ(record(bad).as_quoted(), std::nullopt) << bad;
}

}  // namespace
}  // namespace rw_assets
