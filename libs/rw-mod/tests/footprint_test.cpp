#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.hpp"
#include "rw/mod/footprint.hpp"

namespace rw_mod {
namespace {

TextResult<BuildingFootprint> parse(std::string_view json) { return BuildingFootprint::parse(test::bytes_of(json)); }

TEST(Footprint, ReadsAFullFile) {
  auto r = parse(R"({"id": 7, "name_id": 100, "description_id": 101, "race": 2, "flags": 3, "health": 900,
                     "slot_count": 4, "can_enter": true, "building_required": 5, "center_x": -32768, "center_y": 12,
                     "collisions": [{"shadow": true, "points": [{"x": -2147483648, "y": 1}, {"x": 2, "y": 3}]}, {"points": []}],
                     "resources": {"list": [{"type": "  Iron  ", "amount": 65535}, {"type": "WOOD", "amount": 0}]},
                     "other": "ignored"})");
  ASSERT_TRUE(r.ok()) << r.error();
  BuildingFootprint want;
  want.id = 7;
  want.name_id = 100;
  want.description_id = 101;
  want.race = 2;
  want.flags = 3;
  want.health = 900;
  want.slot_count = 4;
  want.can_enter = true;
  want.building_required = 5;
  want.center_x = -32768;
  want.center_y = 12;
  want.collisions = {CollisionPoly{{{INT32_MIN, 1}, {2, 3}}, true}, CollisionPoly{{}, false}};
  want.resources = {ResourceCost{"iron", 65535}, ResourceCost{"wood", 0}};
  EXPECT_EQ(*r, want);

  auto bare = parse(R"({"id": 7, "collisions": null, "resources": {"list": []}})");
  ASSERT_TRUE(bare.ok()) << bare.error();
  BuildingFootprint only;
  only.id = 7;
  EXPECT_EQ(*bare, only);
}

TEST(Footprint, Messages) {
  const std::string six_polys = R"([{"points": []}, {"points": []}, {"points": []}, {"points": []}, {"points": []}, {"points": []}])";
  const std::string six_lines = R"([1, 2, 3, 4, 5, 6])";
  std::string points256 = "[";
  for (int i = 0; i < 256; ++i) points256 += (i ? "," : "") + std::string(R"({"x": 0, "y": 0})");
  points256 += "]";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[1]", "a building file must be a single JSON object"},
      {"{}", "a building file needs an integer \"id\""},
      {R"({"id": null})", "a building file needs an integer \"id\""},
      {R"({"id": "7"})", "\"id\" must be a number, got \"7\""},
      {R"({"id": 7.0})", "\"id\" is out of range: 7.0"},
      {R"({"id": 65536})", "\"id\" is 65536, outside 0..=65535"},
      {R"({"id": 1, "center_x": -32769})", "\"center_x\" is -32769, outside -32768..=32767"},
      {R"({"id": 1, "race": 256})", "\"race\" is 256, outside 0..=255"},
      {R"({"id": 1, "health": 18446744073709551615})", "\"health\" is out of range: 18446744073709551615"},
      {R"({"id": 1, "can_enter": 1})", "\"can_enter\" must be a boolean, got 1"},
      {R"({"id": 1, "collisions": {}})", "\"collisions\" must be an array, got {}"},
      {R"({"id": 1, "collisions": )" + six_polys + "}", "\"collisions\" has 6 polygons; the maximum is 5"},
      {R"({"id": 1, "collisions": [[]]})", "a collision must be an object"},
      {R"({"id": 1, "collisions": [{"shadow": "yes", "points": []}]})", "a collision's \"shadow\" must be a boolean, got \"yes\""},
      {R"({"id": 1, "collisions": [{}]})", "a collision's \"points\" must be an array"},
      {R"({"id": 1, "collisions": [{"points": )" + points256 + "}]}", "a collision has 256 points; the maximum is 255"},
      {R"({"id": 1, "collisions": [{"points": [[1, 2]]}]})", "a point must be an object with x and y"},
      {R"({"id": 1, "collisions": [{"points": [{"x": 1}]}]})", "a point's \"y\" must be an integer"},
      {R"({"id": 1, "collisions": [{"points": [{"x": 1.5, "y": 1}]}]})", "a point's \"x\" must be an integer"},
      {R"({"id": 1, "collisions": [{"points": [{"x": 2147483648, "y": 1}]}]})", "a point's \"x\" is out of range: 2147483648"},
      {R"({"id": 1, "resources": []})", "\"resources\" must be an object, got []"},
      {R"({"id": 1, "resources": {}})", "\"resources\" needs a \"list\" array"},
      {R"({"id": 1, "resources": {"list": )" + six_lines + "}}", "\"resources\" has 6 lines; the maximum is 5"},
      {R"({"id": 1, "resources": {"list": [1]}})", "a resource line must be an object"},
      {R"({"id": 1, "resources": {"list": [{"type": 3, "amount": 1}]}})", "a resource line's \"type\" must be a string"},
      {R"({"id": 1, "resources": {"list": [{"type": "   ", "amount": 1}]}})", "a resource line's \"type\" is empty"},
      {R"({"id": 1, "resources": {"list": [{"type": ")" + std::string(32, 'A') + R"(", "amount": 1}]}})",
       "a resource type \"" + std::string(32, 'a') + "\" is 32 bytes; the maximum is 31"},
      {R"({"id": 1, "resources": {"list": [{"type": "iron", "amount": -1}]}})", "a resource line's \"amount\" must be a non-negative integer"},
      {R"({"id": 1, "resources": {"list": [{"type": "iron", "amount": 2.5}]}})", "a resource line's \"amount\" must be a non-negative integer"},
      {R"({"id": 1, "resources": {"list": [{"type": "iron", "amount": 65536}]}})", "a resource amount 65536 is outside 0..=65535"},
      // Collisions are read before resources, resources before the numbers.
      {R"({"id": 1, "race": 300, "resources": {}, "collisions": 5})", "\"collisions\" must be an array, got 5"},
      {R"({"id": 1, "race": 300, "resources": {}})", "\"resources\" needs a \"list\" array"},
  };
  for (const auto& [json, error] : cases) {
    auto r = parse(json);
    EXPECT_EQ(r.ok() ? "(accepted)" : r.error(), error) << json;
  }
  EXPECT_TRUE(parse("{").error().starts_with("not valid JSON: "));
  EXPECT_TRUE(parse(R"({"id": 1, "resources": {"list": [{"type": ")" + std::string(31, 'a') + R"(", "amount": 1}]}})").ok());
}

}  // namespace
}  // namespace rw_mod
