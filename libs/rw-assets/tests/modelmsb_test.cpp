#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "rw/assets/bsi.hpp"
#include "rw/assets/modelimport.hpp"
#include "rw/assets/msb.hpp"

namespace {

using fixture::bytes_of;
using fixture::failure;
using rw_assets::BsiDocument;
using rw_assets::MsbDocument;
using rw_assets::modelimport::ImportModel;
using rw_assets::modelimport::ImportSubMesh;
using rw_assets::modelimport::ImportVertex;
using rw_assets::modelimport::material_block;
using rw_assets::modelimport::skeleton_bone_names;
using rw_assets::modelimport::to_msb;
using rw_core::ErrorKind;
using Names = std::optional<std::vector<std::string>>;
using W4 = std::array<std::uint8_t, 4>;

// A submesh of one triangle per three given vertices, placed on a small grid.
ImportSubMesh submesh(const std::string& name, std::vector<ImportVertex> vertices, std::vector<std::string> joints = {}) {
  ImportSubMesh s;
  s.name = name;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    vertices[i].position = {static_cast<float>(i % 3), static_cast<float>(i / 3), static_cast<float>(i == 1)};
    vertices[i].normal = {0, 1, 0};
    s.indices.push_back(static_cast<std::uint32_t>(i));
  }
  s.vertices = std::move(vertices);
  s.joint_names = std::move(joints);
  return s;
}

ImportVertex skinned(std::array<std::uint16_t, 4> joints, std::array<float, 4> weights) {
  ImportVertex v;
  v.joints = joints;
  v.weights = weights;
  return v;
}

float f32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, b.data() + at, 4);
  return std::bit_cast<float>(bits);
}

TEST(ModelToMsb, WeightBytesSumTo255) {
  const struct {
    std::array<float, 4> weights;
    W4 bytes;
  } cases[] = {
      {{0.5f, 0.5f, 0, 0}, {127, 128, 0, 0}},       {{0.25f, 0.25f, 0.25f, 0.25f}, {63, 64, 64, 64}},
      {{0.6f, 0.3f, 0.1f, 0}, {152, 77, 26, 0}},    {{1, 1, 1, 0}, {85, 85, 85, 0}},
      {{255, 0, 0, 0}, {255, 0, 0, 0}},             {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{3e38f, 3e38f, 0, 0}, {0, 0, 0, 0}} /* the sum overflows */,
  };
  for (const auto& c : cases) {
    ImportModel model;
    model.submeshes.push_back(submesh("s", {skinned({0, 0, 0, 0}, c.weights), skinned({0, 0, 0, 0}, {1, 0, 0, 0}),
                                             skinned({0, 0, 0, 0}, {1, 0, 0, 0})},
                                        {"a"}));
    const auto out = to_msb(model, std::nullopt);
    ASSERT_TRUE(out.ok()) << out.error().display();
    const auto doc = MsbDocument::parse(out->msb);
    ASSERT_TRUE(doc.ok()) << doc.error().display();
    EXPECT_EQ(doc->submeshes[0].vertices[0].bone_weights, c.bytes) << c.weights[0] << " " << c.weights[1];
  }
}

TEST(ModelToMsb, SkinnedModelWithoutSkeletonUsesTheJointOrder) {
  ImportModel model;
  model.warnings = {"from the import"};
  model.submeshes.push_back(submesh("plain", {ImportVertex{}, ImportVertex{}, ImportVertex{}}));
  model.submeshes.push_back(submesh("body",
                                    {skinned({2, 1, 0, 0}, {0.5f, 0.5f, 0, 0}), skinned({1, 0, 0, 0}, {1, 0, 0, 0}),
                                     skinned({0, 3, 0, 0}, {0, 1, 0, 0})},
                                    {"root", "spine", "arm", "hand"}));
  model.submeshes[1].texture = "bark";
  const auto out = to_msb(model, std::nullopt);
  ASSERT_TRUE(out.ok()) << out.error().display();
  EXPECT_EQ(out->warnings, (std::vector<std::string>{"from the import",
                                                     "no skeleton was named: the glTF joint order is written as the bone "
                                                     "ids, so the mesh deforms only where that order is the rig's own"}));
  EXPECT_EQ(out->bones, (std::vector<std::uint16_t>{0, 1, 2, 3}));
  EXPECT_EQ(out->vertex_count, 6u);
  EXPECT_EQ(out->triangle_count, 2u);

  const auto doc = MsbDocument::parse(out->msb);
  ASSERT_TRUE(doc.ok()) << doc.error().display();
  EXPECT_TRUE(doc->audit().failures.empty());
  const auto& plain = doc->submeshes[0].vertices[1];
  EXPECT_EQ(plain.bone_weights, (W4{255, 255, 255, 255}));
  EXPECT_EQ(plain.bone_indices, (W4{0, 0, 0, 0}));
  // Palette of "body" in order of first use: bones 2, 1, 3.
  const auto& body = doc->submeshes[1].vertices;
  EXPECT_EQ(body[0].bone_indices, (W4{0, 1, 0, 0}));
  EXPECT_EQ(body[1].bone_indices, (W4{1, 0, 0, 0}));
  EXPECT_EQ(body[2].bone_indices, (W4{0, 2, 0, 0}));  // slot 0 weighs nothing
  EXPECT_EQ(body[2].bone_weights, (W4{0, 255, 0, 0}));
  EXPECT_EQ(doc->submeshes[1].triangles[0], (rw_assets::MeshTriangle{0, 1, 2, 0}));
  EXPECT_EQ(doc->material_texture_name(1), "bark");
  EXPECT_FALSE(doc->material_texture_name(0));
  EXPECT_EQ(doc->bounds_min, (rw_assets::Vec3{0, 0, 0}));
  EXPECT_EQ(doc->bounds_max, (rw_assets::Vec3{2, 0, 1}));

  ASSERT_TRUE(out->bsi);
  const auto bsi = BsiDocument::parse(*out->bsi);
  ASSERT_TRUE(bsi.ok()) << bsi.error().display();
  EXPECT_EQ(bsi->submesh_count, 2u);
  EXPECT_EQ(bsi->first_palette, (std::vector<std::uint32_t>{0}));  // the unskinned submesh
  ASSERT_EQ(bsi->records.size(), 1u);
  EXPECT_EQ(bsi->records[0].map, (std::vector<std::uint32_t>{2, 1, 3}));
}

TEST(ModelToMsb, UnskinnedModelHasNoPaletteFile) {
  ImportModel model;
  model.submeshes.push_back(submesh("a", {ImportVertex{}, ImportVertex{}, ImportVertex{}}));
  const auto out = to_msb(model, Names{{"root"}});
  ASSERT_TRUE(out.ok()) << out.error().display();
  EXPECT_FALSE(out->bsi);
  EXPECT_EQ(out->bones, (std::vector<std::uint16_t>{0}));
  EXPECT_TRUE(out->warnings.empty());
  EXPECT_EQ(failure(to_msb(model, Names{std::vector<std::string>(257, "b")})),
            std::make_pair(ErrorKind::Limit, std::vector<std::string>{
                "model import: the skeleton has 257 bones, over the 256 the engine allows for animated mesh computation"}));
}

TEST(ModelToMsb, MatchesJointsToSkeletonBonesByName) {
  const Names skeleton{{"Pelvis", " Root ", "ROOT", "Arm"}};
  ImportModel model;
  // "Tail" is weighted by nothing: a warning, given once for the two submeshes that name it.
  for (const char* name : {"a", "b"})
    model.submeshes.push_back(submesh(name,
                                      {skinned({0, 1, 0, 0}, {0.75f, 0.25f, 0, 0}), skinned({1, 0, 0, 0}, {1, 0, 0, 0}),
                                       skinned({2, 0, 0, 0}, {0, 0, 0, 0})},
                                      {"root", "arm ", "Tail"}));
  auto out = to_msb(model, skeleton);
  ASSERT_TRUE(out.ok()) << out.error().display();
  EXPECT_EQ(out->warnings, (std::vector<std::string>{"joint 'Tail' has no bone of that name in the skeleton"}));
  EXPECT_EQ(out->bones, (std::vector<std::uint16_t>{1, 3}));
  const auto bsi = BsiDocument::parse(*out->bsi);
  ASSERT_TRUE(bsi.ok());
  EXPECT_EQ(bsi->first_palette, (std::vector<std::uint32_t>{1, 3}));
  const auto doc = MsbDocument::parse(out->msb);
  ASSERT_TRUE(doc.ok());
  // A skinned vertex whose weights are all 0 keeps bytes and indices 0.
  EXPECT_EQ(doc->submeshes[0].vertices[2].bone_weights, (W4{0, 0, 0, 0}));
  EXPECT_EQ(doc->submeshes[0].vertices[2].bone_indices, (W4{0, 0, 0, 0}));

  // Weight on the missing bone fails.
  model.submeshes[1].vertices[2].weights = {0.5f, 0, 0, 0};
  EXPECT_EQ(failure(to_msb(model, skeleton)),
            std::make_pair(ErrorKind::Schema, std::vector<std::string>{
                "model import: submesh 1 ('b'): a vertex weights joint 2 ('Tail'), which the skeleton does not name"}));
  model.submeshes[1].vertices[2].joints = {7, 0, 0, 0};
  EXPECT_EQ(failure(to_msb(model, skeleton)).second,
            (std::vector<std::string>{"model import: submesh 1 ('b'): a vertex weights joint 7 ('?'), which the skeleton does not name"}));
}

TEST(ModelToMsb, PaletteHoldsAt256Bones) {
  std::vector<std::string> joints;
  for (int i = 0; i < 257; ++i) joints.push_back("j" + std::to_string(i));
  for (const std::size_t bones : {std::size_t{256}, std::size_t{257}}) {
    std::vector<ImportVertex> vertices;
    for (std::size_t i = 0; i < 258; ++i)
      vertices.push_back(skinned({static_cast<std::uint16_t>(std::min(i, bones - 1)), 0, 0, 0}, {1, 0, 0, 0}));
    ImportModel model;
    model.submeshes.push_back(submesh("big", vertices, joints));
    model.submeshes[0].indices.resize(258 - 258 % 3);
    const auto out = to_msb(model, std::nullopt);
    if (bones == 256) {
      ASSERT_TRUE(out.ok()) << out.error().display();
      EXPECT_EQ(out->bones.size(), 256u);
    } else {
      EXPECT_EQ(failure(out), std::make_pair(ErrorKind::Limit, std::vector<std::string>{
                                  "model import: submesh 0 ('big'): more than 256 bones, the engine's animated-mesh limit"}));
    }
  }
}

TEST(ModelToMsb, RefusesWhatTheMeshFileCannotHold) {
  ImportModel model;
  model.submeshes.push_back(submesh("a", {ImportVertex{}, ImportVertex{}, ImportVertex{}}));
  model.submeshes[0].indices[2] = 70000;
  EXPECT_EQ(failure(to_msb(model, std::nullopt)),
            std::make_pair(ErrorKind::Limit, std::vector<std::string>{"model import: submesh 0 ('a'): index 70000 does not fit the 16-bit index"}));
  model.submeshes[0].indices[2] = 5;  // fits 16 bits but names no vertex
  const auto bad = failure(to_msb(model, std::nullopt));
  EXPECT_EQ(bad.first, ErrorKind::Schema);
  EXPECT_EQ(bad.second, (std::vector<std::string>{"model import: the written mesh does not validate",
                                                  "submesh 0 triangle 0: index 5 (slot 2) >= vertexCount 3"}));
  model.submeshes[0].vertices.clear();
  EXPECT_EQ(failure(to_msb(model, std::nullopt)),
            std::make_pair(ErrorKind::Schema, std::vector<std::string>{"model import: submesh 0 ('a'): no vertices"}));
}

TEST(ModelToMsb, MaterialBlockLayout) {
  const auto block = material_block(std::string(70, 't'), {-1, -2, -3}, {4, 5, 6});
  ASSERT_TRUE(block.ok());
  ASSERT_EQ(block->size(), 206u);
  std::vector<std::uint8_t> want(206, 0);
  const std::uint8_t head[] = {0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0xFF, 0x07, 0x00, 0x00, 0x00, 0x80, 0x3F};
  std::copy(std::begin(head), std::end(head), want.begin());
  std::fill(want.begin() + 18, want.begin() + 81, 't');  // 63 bytes of the stem
  want[162] = want[163] = want[164] = 0x95;
  const float corners[] = {-1, -2, -3, 4, 5, 6};
  std::memcpy(want.data() + 174, corners, sizeof corners);
  EXPECT_EQ(*block, want);

  const auto bare = material_block(std::nullopt, {0, 0, 0}, {1, 1, 1});
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(std::all_of(bare->begin() + 18, bare->begin() + 81, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(f32_at(*bare, 186), 1.0f);
}

TEST(ModelToMsb, SkeletonBoneNames) {
  const std::string bor =
      "[AnimData]\n{\n"
      "  [Bone0] {\n    N = \"Root\"\n    F = -1\n  }\n"
      "  [Bone1] {\n    N = Unquoted\n    F = 0\n  }\n"
      "  [Bone2] {\n    N = \"Arm\"\n    F = 0\n  }\n"
      "}\n";
  EXPECT_EQ(skeleton_bone_names(bytes_of(bor)).value(), (std::vector<std::string>{"Root", "Arm"}));
  EXPECT_EQ(failure(skeleton_bone_names(bytes_of("[AnimData] { }"))),
            std::make_pair(ErrorKind::Schema, std::vector<std::string>{"model import: the skeleton names no bones"}));
  const auto broken = failure(skeleton_bone_names(bytes_of("[Mesh] { }")));
  EXPECT_EQ(broken.second.back(), "model import: the skeleton");
  std::string many = "[AnimData]\n{\n";
  for (int i = 0; i < 257; ++i) many += "  [B" + std::to_string(i) + "] {\n    N = \"b" + std::to_string(i) + "\"\n  }\n";
  many += "}\n";
  EXPECT_EQ(failure(skeleton_bone_names(bytes_of(many))).first, ErrorKind::Limit);
}

}  // namespace
