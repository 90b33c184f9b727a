#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/assets/bor.hpp"

using fixture::bytes_of;
using fixture::failure;
using rw_assets::BorDocument;
using rw_core::ErrorKind;

namespace {

const char* kSkeleton =
    "[AnimData]\n"
    "{\n"
    "  [Bone0] {\n"
    "    N = \"Root\"\n"
    "    Id = 10\n"
    "    F = -1\n"
    "    [SV0] {\n"
    "      T = 0\n      P = 1, 2\n      Rre = 1\n      Rim = 0, 0, 0\n"
    "      [V0] {\n        I = 5\n        P = 0.5, 0, 0\n        W = 1\n      }\n"
    "    }\n"
    "    [SV1] {\n"
    "      T = 0\n      P = 1, 2, 3\n      Rre = 0.5\n      Rim = 0.5, 0.5, 0.5\n"
    "      [V7] {\n        I = 6\n        P = 0, 0, 1\n        W = 0.25\n      }\n"
    "      [V8] {\n        I = 7\n        P = 0, 0\n        W = 1\n      }\n"
    "      [X] {\n        I = 8\n        P = 0, 0, 0\n        W = 1\n      }\n"
    "    }\n"
    "    [SV2] {\n"
    "      T = 9\n      P = 9, 9, 9\n      Rre = 9\n      Rim = 9, 9, 9\n"
    "    }\n"
    "  }\n"
    "  [Bone1] {\n"
    "    N = Unquoted\n"
    "  }\n"
    "  [Bone2] {\n"
    "    N = \"Arm\"\n"
    "    F = 0\n"
    "    Id = x\n"
    "    [S] {\n      T = 0\n      P = 1, 2, 3\n      Rre = 1\n      Rim = 0, 0, 0\n    }\n"
    "  }\n"
    "  [Bone3] {\n"
    "    N = \"Leaf\"\n"
    "  }\n"
    "}\n";

}  // namespace

TEST(Bor, Bones) {
  auto doc = BorDocument::parse(bytes_of(kSkeleton)).value();
  auto bones = doc.bones();
  ASSERT_EQ(bones.size(), 3u);  // the unquoted bone is left out

  const auto& root = bones[0];
  EXPECT_EQ(root.name, "Root");
  EXPECT_EQ(root.id, 10u);
  EXPECT_EQ(root.parent, -1);
  ASSERT_TRUE(root.pose.has_value());
  // SV0's P has two numbers, so the pose comes from SV1 and SV2 never replaces it.
  EXPECT_EQ(root.pose->translation, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(root.pose->rotation_re, 0.5f);
  EXPECT_EQ(root.pose->rotation_im, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
  // Bindings from both SV sections in order; the two-number P is skipped.
  ASSERT_EQ(root.bindings.size(), 2u);
  EXPECT_EQ(root.bindings[0].index, 5u);
  EXPECT_EQ(root.bindings[0].position[0], 0.5f);
  EXPECT_EQ(root.bindings[1].index, 6u);
  EXPECT_EQ(root.bindings[1].weight, 0.25f);

  const auto& arm = bones[1];
  EXPECT_EQ(arm.name, "Arm");
  EXPECT_EQ(arm.parent, 0);
  EXPECT_EQ(arm.id, std::nullopt);
  EXPECT_EQ(arm.pose, std::nullopt);  // "S" is not an SV section

  EXPECT_EQ(bones[2].parent, std::nullopt);
  EXPECT_TRUE(bones[2].bindings.empty());

  EXPECT_EQ(doc.bone_names(), (std::vector<std::optional<std::string>>{"Root", std::nullopt, "Arm", "Leaf"}));
}

TEST(Bor, NeedsAnimData) {
  auto r = BorDocument::parse(bytes_of("[Mesh] { }\n[Skin] { }\n"));
  EXPECT_EQ(failure(r),
            std::make_pair(ErrorKind::Schema,
                           std::vector<std::string>{"bor has no [AnimData] section; top-level sections were [Mesh, Skin]"}));
  EXPECT_EQ(failure(BorDocument::parse(bytes_of("}"))).second.at(0), "des line 1: unmatched '}'");
  EXPECT_TRUE(BorDocument::parse(bytes_of("[AnimData] { }")).value().bones().empty());
}
