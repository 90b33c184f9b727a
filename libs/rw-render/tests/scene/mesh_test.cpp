#include "rw/render/scene/mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "rw/assets/msb.hpp"
#include "rw/assets/msh.hpp"

using namespace rw_render::scene;
using rw_render::anim::LocalPose;
using rw_render::anim::Pose;
using rw_render::anim::Skeleton;
using rw_render::anim::SkeletonBone;
using rw_render::anim::SkinBinding;
using rw_render::anim::SkinVertex;
using rw_render::math::Vec3;

namespace {

rw_assets::MeshVertex vertex(float x, std::array<std::uint8_t, 4> weights = {255, 255, 255, 255},
                             std::array<std::uint8_t, 4> bones = {0, 0, 0, 0}) {
  rw_assets::MeshVertex v;
  v.position = {x, 1, 2};
  v.normal = {0, 0, 1};
  v.uv = {x / 10, 0.5f};
  v.bone_weights = weights;
  v.bone_indices = bones;
  return v;
}

// Bones whose ids are 20, 21, 22, ... in order.
Skeleton skeleton_with_ids(std::size_t n) {
  Skeleton s;
  for (std::size_t i = 0; i < n; ++i)
    s.bones.push_back({std::nullopt, "b" + std::to_string(i), static_cast<std::uint32_t>(20 + i), i, {}});
  return s;
}

const std::string kNote0 =
    "a .bsi local bone index of submesh 0 does not resolve to a .bor bone id (bone-id binding unestablished); the "
    "figure is drawn unskinned";

rw_assets::MshDocument msh(const std::string& text) {
  return rw_assets::MshDocument::parse(std::vector<std::uint8_t>(text.begin(), text.end())).value();
}

std::string polygon(int n, int a, int b, int c, int material) {
  return "  [P" + std::to_string(n) + "] {\n    V0 = " + std::to_string(a) + "\n    V1 = " + std::to_string(b) +
         "\n    V2 = " + std::to_string(c) + "\n    M = " + std::to_string(material) +
         "\n    P0 = 0, 0\n    P1 = 1, 0\n    P2 = 0, 1\n  }\n";
}

Vec3 pos(const Vertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

}  // namespace

TEST(Mesh, FromMsbKeepsVerticesAndGoodTriangles) {
  rw_assets::MsbDocument doc;
  doc.submeshes.resize(3);
  doc.submeshes[0].vertices = {vertex(0), vertex(1), vertex(2)};
  doc.submeshes[0].triangles = {{0, 2, 1, 77}, {0, 1, 3, 0}};  // the second has a corner outside
  doc.submeshes[2].vertices = {vertex(5), vertex(6), vertex(7)};
  doc.submeshes[2].triangles = {{2, 1, 0, 0}};
  const auto [mesh, note] = Mesh::from_msb("hut", doc, nullptr, Skeleton{});
  EXPECT_FALSE(note);
  EXPECT_EQ(mesh.name, "hut");
  ASSERT_EQ(mesh.vertices.size(), 6u);
  EXPECT_EQ(mesh.vertices[4], (Vertex{{6, 1, 2}, {0, 0, 1}, {0.6f, 0.5f}}));
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 2, 1, 5, 4, 3}));
  // Every submesh has a range, the empty one too, numbered by its submesh.
  EXPECT_EQ(mesh.ranges, (std::vector<SubMeshRange>{{0, 3, 0}, {3, 0, 1}, {3, 3, 2}}));
  EXPECT_FALSE(mesh.skin);
}

TEST(Mesh, FromMsbSkinsOnlyWhenEveryLocalIndexResolves) {
  rw_assets::MsbDocument doc;
  doc.submeshes.resize(1);
  doc.submeshes[0].vertices = {vertex(0, {255, 0, 0, 0}, {3, 0, 0, 0}), vertex(1),  // 0xFFFFFFFF: unskinned
                               vertex(2, {128, 127, 0, 0}, {1, 2, 2, 2})};
  const Skeleton skeleton = skeleton_with_ids(4);
  SkinBinding binding{{{23, 22, 21, 20}}};
  const auto [mesh, note] = Mesh::from_msb("m", doc, &binding, skeleton);
  EXPECT_FALSE(note);
  ASSERT_TRUE(mesh.skin);
  ASSERT_EQ(mesh.skin->size(), 3u);
  EXPECT_EQ((*mesh.skin)[0], (SkinVertex{{0, 3, 3, 3}, {1, 0, 0, 0}}));
  EXPECT_EQ((*mesh.skin)[1], SkinVertex{});
  EXPECT_EQ((*mesh.skin)[2], (SkinVertex{{2, 1, 1, 1}, {128.0f / 255, 127.0f / 255, 0, 0}}));

  // A weight-0 local index past the palette spoils the whole mesh.
  doc.submeshes[0].vertices[2].bone_indices = {1, 2, 2, 4};
  const auto [spoiled, why] = Mesh::from_msb("m", doc, &binding, skeleton);
  EXPECT_FALSE(spoiled.skin);
  EXPECT_EQ(why, kNote0);

  // A bone id that no bone carries fails the same way.
  doc.submeshes[0].vertices[2].bone_indices = {1, 2, 2, 2};
  EXPECT_TRUE(Mesh::from_msb("m", doc, &binding, skeleton).first.skin);
  binding.palettes[0][0] = 99;
  EXPECT_EQ(Mesh::from_msb("m", doc, &binding, skeleton).second, kNote0);

  // The first bone that carries an id is the one.
  Skeleton twice = skeleton_with_ids(2);
  twice.bones[0].id = 7;
  twice.bones[1].id = 7;
  rw_assets::MsbDocument one;
  one.submeshes.resize(1);
  one.submeshes[0].vertices = {vertex(0, {255, 0, 0, 0})};
  const SkinBinding sevens{{{7}}};
  EXPECT_EQ((*Mesh::from_msb("m", one, &sevens, twice).first.skin)[0].bones,
            (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
}

TEST(Mesh, FromMsbNamesTheFirstSubmeshThatFails) {
  rw_assets::MsbDocument doc;
  doc.submeshes.resize(3);
  doc.submeshes[0].vertices = {vertex(0, {255, 0, 0, 0})};
  doc.submeshes[1].vertices = {vertex(1), vertex(2, {10, 0, 0, 0})};  // no palette for submesh 1
  doc.submeshes[2].vertices = {vertex(3, {10, 0, 0, 0}, {9, 0, 0, 0})};
  const SkinBinding binding{{{20}}};
  const auto [mesh, note] = Mesh::from_msb("m", doc, &binding, skeleton_with_ids(1));
  EXPECT_FALSE(mesh.skin);
  EXPECT_EQ(note, "a .bsi local bone index of submesh 1 does not resolve to a .bor bone id (bone-id binding "
                  "unestablished); the figure is drawn unskinned");
  EXPECT_EQ(mesh.vertices.size(), 4u);

  // A binding over a document without submeshes gives an empty skin.
  const auto empty = Mesh::from_msb("e", rw_assets::MsbDocument{}, &binding, Skeleton{});
  ASSERT_TRUE(empty.first.skin);
  EXPECT_TRUE(empty.first.skin->empty());
}

TEST(Mesh, FromMshBuildsFlatTrianglesPerMaterial) {
  const std::string vertices = "[Vertex]\n{\n  V0 = 0, 0, 0\n  V1 = 1, 0, 0\n  V2 = 0, 0, 1\n  V3 = 2, 0, 0\n}\n";
  const std::string two_materials = vertices + "[Polygon]\n{\n" + polygon(0, 0, 2, 1, 1) + polygon(1, 0, 1, 3, 1) +
                                    polygon(2, 0, 1, 2, 0) + polygon(3, 0, 1, 9, 0) + polygon(4, 0, 1, 2, 5) +
                                    "}\n[Material]\n{\n  [M0]\n  {\n    Name = \"a\"\n  }\n  [M1] { }\n  [M2] { }\n}\n";
  const Mesh mesh = Mesh::from_msh("rock", msh(two_materials));
  EXPECT_EQ(mesh.name, "rock");
  ASSERT_EQ(mesh.vertices.size(), 9u);
  // Polygon 0 turns up (its corners 0, 2, 1 wind about +y).
  EXPECT_EQ(mesh.vertices[0], (Vertex{{0, 0, 0}, {0, 1, 0}, {0, 0}}));
  EXPECT_EQ(mesh.vertices[2], (Vertex{{1, 0, 0}, {0, 1, 0}, {0, 1}}));
  // Polygon 1 lies on a line: the normal (0, 1, 0) by default.
  EXPECT_EQ(mesh.vertices[4].normal, (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(mesh.vertices[6].normal, (std::array<float, 3>{0, -1, 0}));  // polygon 2, the other way round
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{6, 7, 8, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(mesh.ranges, (std::vector<SubMeshRange>{{0, 3, 0}, {3, 6, 1}}));  // material 2 has no polygon
  EXPECT_FALSE(mesh.skin);

  // Without materials every polygon of material 0 shares one range; others are dropped.
  const std::string bare = vertices + "[Polygon]\n{\n" + polygon(0, 0, 2, 1, 0) + polygon(1, 0, 2, 1, 1) + "}\n";
  const Mesh plain = Mesh::from_msh("bare", msh(bare));
  EXPECT_EQ(plain.ranges, (std::vector<SubMeshRange>{{0, 3, 0}}));
  EXPECT_EQ(plain.vertices.size(), 3u);
}

TEST(Mesh, UnitCubeFacesPointOutwards) {
  const Mesh cube = Mesh::unit_cube("placeholder");
  EXPECT_EQ(cube.name, "placeholder");
  ASSERT_EQ(cube.vertices.size(), 24u);
  ASSERT_EQ(cube.indices.size(), 36u);
  EXPECT_EQ(cube.ranges, (std::vector<SubMeshRange>{{0, 36, 0}}));
  EXPECT_FALSE(cube.skin);
  for (std::size_t t = 0; t < 12; ++t) {
    const Vertex& a = cube.vertices[cube.indices[3 * t]];
    const Vec3 n{a.normal[0], a.normal[1], a.normal[2]};
    const Vec3 cross = (pos(cube.vertices[cube.indices[3 * t + 1]]) - pos(a)).cross(pos(cube.vertices[cube.indices[3 * t + 2]]) - pos(a));
    EXPECT_GT(cross.dot(n), 0.0f) << "triangle " << t;
    EXPECT_EQ(pos(a).dot(n), 0.5f) << "triangle " << t;  // on its face
    EXPECT_EQ(a.uv, (std::array<float, 2>{0, 0}));
  }
}

TEST(Mesh, DeformBlendsBonesByWeight) {
  // Two root bones at rest at the origin and at (2, 0, 0); the pose lifts the
  // first by one and turns the second 90° about y in place.
  Skeleton skeleton;
  skeleton.bones = {{std::nullopt, "a", 0, 0, {}}, {std::nullopt, "b", 1, 1, {{1, 0, 0, 0}, {2, 0, 0}}}};
  const float h = std::sqrt(0.5f);
  const Pose pose{{{{1, 0, 0, 0}, {0, 1, 0}}, {{h, 0, h, 0}, {2, 0, 0}}}};

  Mesh mesh;
  mesh.name = "figure";
  for (float x : {1.0f, 3.0f, 2.0f, 4.0f, 5.0f}) mesh.vertices.push_back({{x, 0, 0}, {1, 0, 0}, {0.25f, 0.5f}});
  mesh.indices = {0, 1, 2};
  mesh.skin = std::vector<SkinVertex>{{{0, 0, 0, 0}, {1, 0, 0, 0}},
                                      {{1, 0, 0, 0}, {1, 0, 0, 0}},
                                      {{0, 9, 0, 0}, {0.5f, 0.5f, 0, 0}},  // the second bone is missing
                                      {{0, 0, 0, 0}, {0, 0, 0, 0}}};      // no weight; vertex 4 has no entry
  const Mesh before = mesh;
  const Mesh out = Mesh::deform(mesh, pose, skeleton);
  EXPECT_EQ(mesh, before);
  EXPECT_FALSE(out.skin);
  EXPECT_EQ(out.indices, mesh.indices);
  EXPECT_EQ(pos(out.vertices[0]), (Vec3{1, 1, 0}));
  const Vec3 turned = pos(out.vertices[1]);
  EXPECT_NEAR(turned.x, 2, 1e-6);
  EXPECT_NEAR(turned.z, -1, 1e-6);
  EXPECT_NEAR(out.vertices[1].normal[2], -1, 1e-6);
  EXPECT_EQ(pos(out.vertices[2]), (Vec3{1, 0.5f, 0}));  // half the first bone's point
  EXPECT_EQ(out.vertices[2].normal, (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(out.vertices[3], mesh.vertices[3]);
  EXPECT_EQ(out.vertices[4], mesh.vertices[4]);
  EXPECT_EQ(out.vertices[1].uv, (std::array<float, 2>{0.25f, 0.5f}));

  // A mesh without skin comes back as it was.
  Mesh rigid = mesh;
  rigid.skin.reset();
  EXPECT_EQ(Mesh::deform(rigid, pose, skeleton), rigid);
}
