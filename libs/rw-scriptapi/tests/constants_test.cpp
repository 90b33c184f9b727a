#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>

#include "constant_runs.hpp"
#include "rw/scriptapi/constants.hpp"

namespace rw_scriptapi {
namespace {

using constants::CONSTANTS;

TEST(Constants, TableHoldsItsGroupsInOrderWithUniqueNames) {
  ASSERT_EQ(CONSTANTS.size(), 1356u);
  std::array<std::size_t, 5> per_group{};
  std::uint8_t last_group = 0;
  std::set<std::string_view> names;
  std::size_t unnamed = 0;
  for (const auto& c : CONSTANTS) {
    ASSERT_LT(c.group, 5);
    EXPECT_GE(c.group, last_group) << c.name;
    last_group = c.group;
    ++per_group[c.group];
    if (c.name.empty()) {
      ++unnamed;
    } else {
      EXPECT_TRUE(names.insert(c.name).second) << c.name;
    }
  }
  EXPECT_EQ(per_group, (std::array<std::size_t, 5>{704, 92, 420, 119, 21}));
  EXPECT_EQ(unnamed, 11u);
}

TEST(Constants, RunsAndNamedValues) {
  for (const auto& end : test::kRunEnds) {
    ASSERT_LT(end.place, CONSTANTS.size());
    EXPECT_EQ(CONSTANTS[end.place].name, end.name) << end.place;
    EXPECT_EQ(CONSTANTS[end.place].value, end.value) << end.place;
  }
  std::map<std::string_view, std::uint16_t> by_name;
  for (const auto& c : CONSTANTS) by_name.emplace(c.name, c.value);
  const std::pair<std::string_view, std::uint16_t> expected[] = {
      {"kGdEffectNone", 0},      {"kGdMaxBuildingTypes", 214}, {"kGdMaxSpellLines", 242},
      {"kGtAllianceNone", 255},  {"kGdLocalAnimCast", 2000},   {"kUiSoundMax", 371},
      {"kMnuSoundNone", 0},      {"kDrwWtThrow", 21},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(by_name.at(name), value) << name;
}

}  // namespace
}  // namespace rw_scriptapi
