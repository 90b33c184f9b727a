#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "rw/config/keys.hpp"
#include "rw/config/values.hpp"
#include "rw/game/rules.hpp"

using rw_game::rules::Rules;

namespace {

// Rules read from a table of integers by key name; missing keys take the
// key's built-in default.
Rules from_table(const std::map<std::string, std::int64_t>& values) {
  return Rules::from_lookup([&](const rw_config::keys::Key& key) {
    auto it = values.find(std::string(key.name));
    return it != values.end() ? it->second : key.default_value.integer;
  });
}

// FNV-1a 64 over the packed image written out from the table of offsets
// and widths.
std::uint64_t fnv(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001B3ull;
  }
  return h;
}

std::vector<std::uint8_t> default_image() {
  struct Entry {
    int offset, width;
    std::uint64_t value;
  };
  const Entry table[] = {
      {0, 4, 35},   {4, 4, 40},    {8, 4, 3},    {12, 4, 6},   {16, 4, 1400}, {20, 4, 3000}, {24, 4, 20},
      {28, 4, 3},   {32, 4, 60},   {36, 4, 7281}, {40, 2, 10000}, {42, 2, 12000}, {44, 2, 2},  {46, 2, 2},
      {48, 2, 10},  {50, 2, 1000}, {52, 2, 10},  {54, 2, 60},   {56, 2, 4},    {58, 8, 3},    {66, 8, 2},
      {74, 8, 200}, {82, 8, 60},   {90, 8, 16},  {98, 8, 10},   {106, 8, 6},   {114, 1, 0},
  };
  std::vector<std::uint8_t> image(115, 0xEE);
  for (const auto& e : table)
    for (int i = 0; i < e.width; ++i) image[static_cast<std::size_t>(e.offset + i)] = static_cast<std::uint8_t>(e.value >> (8 * i));
  return image;
}

}  // namespace

TEST(Rules, DefaultsAndTheirHashFromTheImageTable) {
  const Rules defaults = Rules::from_config(rw_config::values::Config{});
  EXPECT_TRUE(defaults.is_default());
  EXPECT_EQ(defaults, Rules{});
  EXPECT_EQ(defaults.image(), default_image());
  EXPECT_EQ(defaults.hash(), fnv(default_image()));
  EXPECT_EQ(Rules::from_config(rw_config::values::Config::defaults()), Rules{});
}

TEST(Rules, OutOfRangeValuesFallBackAndMinimumsAndClampsHold) {
  struct Case {
    const char* key;
    std::int64_t set;
    std::uint64_t want;
  };
  const Case cases[] = {
      {"chase_limit", -1, 40},
      {"chase_limit", 4294967296, 40},
      {"chase_limit", 4294967295, 4294967295},
      {"engaged_aggro", 70000, 10000},
      {"work_needed", 0, 1},
      {"slot_timer", 0, 0},
      {"missile_flight_denominator", 0, 1},
      {"sight_stride", 0, 1},
      {"sight_stride", -5, 16},
      {"sight_stride", 65535, 65535},
      {"sight_stride", 65536, 65535},  // the sight pass counts it in 16 bits
      {"sight_stride", 1ll << 40, 65535},
      {"decay_period_ticks", 0, 1},
      {"decay_period_ticks", 65536, 65535},  // the saved fog timer is 16 bits
      {"decay_period_ticks", 4294967295, 65535},
      {"decay_period_ticks", 4294967296, 60},
      {"max_drop_items", 0, 0},
      {"respawn_heartbeat_ticks", 0, 1},
      {"ai_knowledge", -1, 1},
      {"ai_knowledge", 2, 1},
      {"ai_knowledge", 0, 0},
  };
  for (const auto& c : cases) {
    const Rules r = from_table({{c.key, c.set}});
    const std::string text = rw_core::debug::to_debug(r);
    const std::string field = std::string(c.key) + ": ";
    const auto at = text.find(field);
    ASSERT_NE(at, std::string::npos) << c.key;
    const std::string got = text.substr(at + field.size(), text.find_first_of(",}", at) - at - field.size());
    const std::string want = std::string(c.key) == "ai_knowledge" ? (c.want ? "true" : "false") : std::to_string(c.want);
    EXPECT_EQ(got.substr(0, got.find(' ')), want) << c.key << " = " << c.set;
  }
  // The hash holds the clamped value.
  EXPECT_EQ(from_table({{"sight_stride", 65536}}).hash(), from_table({{"sight_stride", 65535}}).hash());
}

TEST(Rules, EverySingleChangeMovesTheHashAndTheSwitchAddsAByte) {
  const Rules base;
  const std::uint64_t h = base.hash();
  Rules auras = base;
  auras.allied_auras = true;
  EXPECT_EQ(auras.image().size(), 116u);
  EXPECT_NE(auras.hash(), h);
  EXPECT_FALSE(auras.is_default());
  auras.allied_auras = false;
  EXPECT_EQ(auras.hash(), h);

  std::set<std::uint64_t> seen{h};
  for (const rw_config::keys::KeyList& list : rw_config::keys::schema()) {
    for (const rw_config::keys::Key* key : list) {
      if (!key->rule || key->kind != rw_config::keys::Kind::Int) continue;
      const Rules r = from_table({{std::string(key->name), key->default_value.integer + 1}});
      if (r == base) continue;  // not one of the simulation's rules
      EXPECT_FALSE(r.is_default()) << key->name;
      EXPECT_TRUE(seen.insert(r.hash()).second) << key->name;
    }
  }
  EXPECT_EQ(seen.size(), 29u);  // the defaults and 28 single changes
}
