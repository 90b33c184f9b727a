#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fixture.hpp"
#include "rw/assets/bor.hpp"

namespace {

using rw_assets::BorBone;
using rw_assets::BorDocument;
using rw_assets::BorForest;
using Problems = std::vector<std::string>;

// Bones named A, B, C, ... with the given F records.
std::vector<BorBone> bones(const std::vector<std::optional<std::int32_t>>& links) {
  std::vector<BorBone> out;
  for (std::size_t i = 0; i < links.size(); ++i) {
    BorBone b;
    b.name = std::string(1, static_cast<char>('A' + i));
    b.parent = links[i];
    out.push_back(std::move(b));
  }
  return out;
}

TEST(BorForest, BuildsRootsAndChildren) {
  const auto built = BorForest::build(bones({-1, 0, 3, -1, 0}));
  ASSERT_TRUE(std::holds_alternative<BorForest>(built)) << std::get<Problems>(built)[0];
  const auto& f = std::get<BorForest>(built);
  EXPECT_EQ(f.roots, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(f.parents, (std::vector<std::optional<std::size_t>>{std::nullopt, 0, 3, std::nullopt, 0}));
  EXPECT_EQ(f.children, (std::vector<std::vector<std::size_t>>{{1, 4}, {}, {}, {2}, {}}));

  const auto empty = BorForest::build({});
  ASSERT_TRUE(std::holds_alternative<BorForest>(empty));
  EXPECT_TRUE(std::get<BorForest>(empty).roots.empty());
}

TEST(BorForest, ReportsEveryProblem) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::int32_t>> links;
    Problems problems;
  };
  const std::vector<Case> cases = {
      {"two-bone cycle", {1, 0},
       {"bone 0 ('A'): the F links form a cycle through bone 0", "bone 0 ('A') is not reachable from any root"}},
      {"bad links",
       {-1, 7, std::nullopt, -2},
       {"bone 1 ('B'): F = 7 is outside [0, 4)", "bone 2 ('C') has no F record, so its place in the forest is unknown",
        "bone 3 ('D'): F = -2 is neither -1 nor a bone index"}},
      // Bone 0 climbs into the cycle of 2 and 3 and reports it; bone 4 meets
      // finished bones and the self-loop of 5 is a cycle of its own.
      {"cycles reported once", {2, -1, 3, 2, 0, 5},
       {"bone 0 ('A'): the F links form a cycle through bone 2", "bone 5 ('F'): the F links form a cycle through bone 5",
        "bone 0 ('A') is not reachable from any root"}},
  };
  for (const auto& c : cases) {
    const auto built = BorForest::build(bones(c.links));
    ASSERT_TRUE(std::holds_alternative<Problems>(built)) << c.name;
    EXPECT_EQ(std::get<Problems>(built), c.problems) << c.name;
  }
}

TEST(BorForest, FromDocument) {
  const char* text =
      "[AnimData]\n{\n"
      "  [B0] {\n    N = \"Root\"\n    F = -1\n  }\n"
      "  [B1] {\n    N = \"Jaw\"\n    F = 0\n  }\n"
      "}\n";
  auto doc = BorDocument::parse(fixture::bytes_of(text));
  ASSERT_TRUE(doc.ok()) << doc.error().display();
  const auto built = doc->forest();
  ASSERT_TRUE(std::holds_alternative<BorForest>(built));
  EXPECT_EQ(std::get<BorForest>(built).children[0], (std::vector<std::size_t>{1}));

  // Letter case counts: "animdata" is not the bone list.
  auto other = rw_assets::DesDocument::parse(fixture::bytes_of("[animdata]\n{\n  [B0] {\n    N = \"X\"\n  }\n}\n"));
  ASSERT_TRUE(other.ok()) << other.error().display();
  const auto none = BorDocument{std::move(*other)}.forest();
  ASSERT_TRUE(std::holds_alternative<BorForest>(none));
  EXPECT_TRUE(std::get<BorForest>(none).parents.empty());
}

}  // namespace
