#include "rw/render/walk/contact.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace rw_render::walk {
namespace {

constexpr std::size_t kEdge = 8;
constexpr std::size_t kSide = kEdge * 4;

std::uint8_t at(const std::vector<std::uint8_t>& map, float x, float y) {
  const auto j = static_cast<std::size_t>(x / kContactTexel);
  const auto i = static_cast<std::size_t>(y / kContactTexel);
  return map[i * kSide + j];
}

TEST(ContactMap, DiscIsFullInsideAndFadesToNothing) {
  const ContactPatch disc{1, 7.0f, 7.0f, 1.0f, 0.0f, 1.0f};
  const auto map = contact_map(kEdge, std::span(&disc, 1));
  ASSERT_EQ(map.size(), kSide * kSide);
  for (std::size_t i = 0; i < kSide; ++i) {
    for (std::size_t j = 0; j < kSide; ++j) {
      const float d = std::hypot((j + 0.5f) * kContactTexel - 7.0f, (i + 0.5f) * kContactTexel - 7.0f);
      const std::uint8_t v = map[i * kSide + j];
      if (d <= 1.0f) {
        EXPECT_EQ(v, 115) << i << "," << j;
      } else if (d >= 2.0f) {
        EXPECT_EQ(v, 0) << i << "," << j;
      } else {
        EXPECT_LE(v, 115) << i << "," << j;
        if (d > 1.1f) EXPECT_LT(v, 115) << i << "," << j;
      }
    }
  }
  // The rim's values fall with the distance.
  EXPECT_GT(at(map, 7.0f + 1.2f, 7.0f), at(map, 7.0f + 1.6f, 7.0f));
}

TEST(ContactMap, OverlapsKeepTheDarkerValueAndEmptyFadesLeaveNoMark) {
  const ContactPatch soft{2, 4.0f, 4.0f, 3.0f, 0.0f, 1.0f};
  const ContactPatch box{0, 5.0f, 4.0f, 0.5f, 0.5f, 0.5f};
  const ContactPatch both[] = {soft, box};
  const ContactPatch reversed[] = {box, soft};
  const auto a = contact_map(kEdge, both);
  EXPECT_EQ(a, contact_map(kEdge, reversed));
  const auto only_soft = contact_map(kEdge, std::span(&soft, 1));
  const auto only_box = contact_map(kEdge, std::span(&box, 1));
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k], std::max(only_soft[k], only_box[k])) << k;
  EXPECT_EQ(at(a, 5.0f, 4.0f), 115);

  for (float fade : {0.0f, -1.0f, NAN, INFINITY}) {
    const ContactPatch none{1, 4.0f, 4.0f, 2.0f, 0.0f, fade};
    const auto map = contact_map(kEdge, std::span(&none, 1));
    EXPECT_EQ(map, std::vector<std::uint8_t>(kSide * kSide, 0)) << fade;
  }
  EXPECT_TRUE(contact_map(0, both).empty());
  // Patches past the map's edge are cut, not written out of bounds.
  const ContactPatch outside{0, -3.0f, 100.0f, 5.0f, NAN, 1.0f};
  EXPECT_EQ(contact_map(kEdge, std::span(&outside, 1)), std::vector<std::uint8_t>(kSide * kSide, 0));
}

}  // namespace
}  // namespace rw_render::walk
