#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rw/mod/runtime.hpp"

namespace rw_mod {
namespace {

using test::Scratch;
namespace fs = std::filesystem;

// A game database container (version 3) with one chunk that has no table
// schema, written from the container's byte layout: magic, version, two
// header words, a zero word, then per chunk its id, flags, stored size,
// version, unpacked size (0: stored) and payload.
std::string database(std::uint32_t word8, std::string_view payload) {
  std::string out;
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF); };
  auto u16 = [&](std::uint16_t v) { out += static_cast<char>(v & 0xFF), out += static_cast<char>(v >> 8); };
  u32(0xDD72DD12), u32(3), u32(word8), u32(0x01020304), u32(0);
  u32(900), u16(0), u32(static_cast<std::uint32_t>(payload.size())), u16(1), u32(0);
  out += payload;
  return out;
}

ModSet session(std::vector<fs::path> dirs) {
  ModSet set;
  for (auto& d : dirs) set.mods.push_back(LoadedMod{set.mods.size(), "layer", "0", d, {}});
  set.session_layers = set.mods.size();
  return set;
}

TEST(SessionDatabase, LayerOrBase) {
  Scratch dir;
  const fs::path base = dir.write("GameData.cff", database(1, "base"));
  dir.write("variant/data/GameData.cff", database(2, "variant"));
  dir.write("payload/data/GameData.cff", database(3, "payload"));
  dir.mkdir("empty");

  auto plain = ModSet{}.load_database(base);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->header[0], 1u);

  // The payload comes after the variant, so it is asked first.
  auto db = session({dir / "variant", dir / "payload", dir / "empty"}).load_database(base);
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(db->header[0], 3u);
  EXPECT_EQ(db->path, (dir / "payload").string() + " (data/GameData.cff)");
  EXPECT_EQ(session({dir / "variant", dir / "empty"}).load_database(base)->header[0], 2u);
  EXPECT_EQ(session({dir / "empty"}).load_database(base)->header[0], 1u);

  // An invalid session database is an error, with no fallback to the base.
  dir.write("bad/data/GameData.cff", "not a database");
  auto bad = session({dir / "variant", dir / "bad"}).load_database(base);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with((dir / "bad").string() + ": ")) << bad.error();

  // Planned mods change the chosen database through their overlays; a
  // faulty overlay fails the whole load.
  ModSet planned = session({dir / "variant"});
  PlannedMod mod;
  mod.id = "m";
  mod.directory = dir.mkdir("m");
  planned.plan.mods.push_back(mod);
  auto merged = planned.load_database(base);
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_EQ(merged->header[0], 2u);
  dir.write("m/data/readme.txt", "");
  auto refused = planned.load_database(base);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("mod \"m\": data/readme.txt is not named <chunk id>.json"), std::string::npos)
      << refused.error();

  auto missing = ModSet{}.load_database(dir / "absent.cff");
  EXPECT_FALSE(missing);
}

}  // namespace
}  // namespace rw_mod
