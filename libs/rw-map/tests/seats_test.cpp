#include <gtest/gtest.h>

#include "rw/map/views.hpp"

namespace {

using namespace rw_map;

TEST(Seats, LoaderSkipsFourObjectTypes) {
  for (std::uint16_t type : {824, 827, 832, 835, 0}) {
    ObjectPlacement o;
    o.type = type;
    EXPECT_FALSE(o.is_loader_skipped()) << type;
  }
  for (std::uint16_t type : {825, 826, 833, 834}) {
    ObjectPlacement o;
    o.type = type;
    EXPECT_TRUE(o.is_loader_skipped()) << type;
  }
}

// A group of `n` markers whose word0 values count up from `first`.
MarkerGroup group(std::size_t n, std::uint16_t first) {
  MarkerGroup g;
  for (std::size_t i = 0; i < n; ++i) g.push_back(Marker{static_cast<std::uint16_t>(first + i), 0, 0, "", ""});
  return g;
}

std::vector<std::uint16_t> words(const std::vector<const Marker*>& seats) {
  std::vector<std::uint16_t> out;
  for (const Marker* m : seats) out.push_back(m->word0);
  return out;
}

TEST(Seats, SectionsFollowTheTwoThreeFourSlots) {
  // Tagged: header of 2 markers, no 2- or 3-seat section, 4 groups.
  LightmapPrefix p{{group(2, 1), {}, {}, group(1, 10), group(1, 20), group(0, 0), group(2, 30)}, true};
  auto s = p.sections();
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->header.size(), 2u);
  EXPECT_TRUE(s->two.empty());
  EXPECT_TRUE(s->three.empty());
  ASSERT_EQ(s->four.size(), 4u);
  EXPECT_EQ(s->four[3].data(), p.groups[6].data());  // refers, does not copy
  EXPECT_EQ(words(p.seats()), (std::vector<std::uint16_t>{1, 2}));

  // The same with an empty header: the markers of the four groups in order.
  p.groups[0].clear();
  EXPECT_EQ(words(p.seats()), (std::vector<std::uint16_t>{10, 20, 30, 31}));

  // Tagged with a 3-seat section only.
  LightmapPrefix three{{{}, {}, group(1, 5), group(1, 6), group(1, 7), {}}, true};
  ASSERT_TRUE(three.sections().has_value());
  EXPECT_EQ(words(three.seats()), (std::vector<std::uint16_t>{5, 6, 7}));

  // Untagged, only the groups of a 4-player map.
  LightmapPrefix untagged{{{}, {}, group(1, 1), group(1, 2), group(1, 3), group(1, 4)}, false};
  auto u = untagged.sections();
  ASSERT_TRUE(u.has_value());
  EXPECT_TRUE(u->header.empty());
  EXPECT_EQ(u->four.size(), 4u);
  EXPECT_TRUE(untagged.seats().empty());  // untagged: the first group's markers
}

TEST(Seats, MalformedLayoutsGiveNoSections) {
  struct Case {
    const char* name;
    LightmapPrefix prefix;
    std::vector<std::uint16_t> seats;
  };
  const std::vector<Case> cases = {
      {"untagged single group of three", {{group(3, 1)}, false}, {1, 2, 3}},
      {"tagged without groups", {{}, true}, {}},
      {"one group too many", {{{}, {}, {}, group(1, 9)}, false}, {}},
      {"4-seat section cut short", {{group(1, 4), {}, {}, group(1, 1), group(1, 2)}, true}, {4}},
      {"slots missing", {{{}, {}}, false}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.prefix.sections().has_value()) << c.name;
    EXPECT_EQ(words(c.prefix.seats()), c.seats) << c.name;
  }
}

}  // namespace
