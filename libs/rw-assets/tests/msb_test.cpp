#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "fixture.hpp"
#include "rw/assets/msb.hpp"

using fixture::Bytes;
using fixture::failure;
using fixture::material_block;
using fixture::Submesh;
using fixture::Vertex;
using rw_assets::MeshAudit;
using rw_assets::MsbDocument;
using rw_core::ErrorKind;
using Lines = std::vector<std::string>;

namespace {

const float kNaNPayload = std::bit_cast<float>(0x7FC0BEEFu);
const float kNegNaN = std::bit_cast<float>(0xFF812345u);

Submesh triangle_submesh() {
  Submesh s;
  Vertex a{{0, 0, 0}, {0, 0, 1}, {255, 0, 0, 0}, {0, 0}, {0, 1, 2, 3}};
  Vertex b{{1, 0, 0}, {0, 0, 1}, {128, 127, 0, 0}, {1, 0}, {1, 0, 0, 0}};
  Vertex c{{0, 1, 0}, {0, 0, 1}, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 1}, {0, 0, 0, 0}};
  s.vertices = {a, b, c};
  s.triangles = {{0, 1, 2, 0xABCD}};
  s.material = material_block("Stone", "stone_wall.dds", "stone_bump.dds");
  return s;
}

MsbDocument doc_with(std::vector<rw_assets::MeshVertex> verts, std::vector<rw_assets::MeshTriangle> tris) {
  MsbDocument d;
  d.bounds_min = {-1, -1, -1};
  d.bounds_max = {1, 1, 1};
  d.submeshes.push_back({std::move(verts), std::move(tris), material_block("Mat")});
  return d;
}

rw_assets::MeshVertex mv(float x, float y, float z, float nz = 1) {
  rw_assets::MeshVertex v;
  v.position = {x, y, z};
  v.normal = {0, 0, nz};
  return v;
}

}  // namespace

TEST(Msb, SmallestFileRoundTrips) {
  auto file = fixture::msb({});
  ASSERT_EQ(file.size(), 30u);
  auto doc = MsbDocument::parse(file).value();
  EXPECT_TRUE(doc.submeshes.empty());
  EXPECT_EQ(doc.bounds_max[2], 1.0f);
  EXPECT_EQ(doc.write(), file);
}

TEST(Msb, ReadsFieldsAndWritesTheSameBytes) {
  Submesh weird = triangle_submesh();
  weird.vertices[0].pos = {kNaNPayload, -0.0f, std::numeric_limits<float>::infinity()};
  weird.vertices[1].nrm = {kNegNaN, -0.0f, std::numeric_limits<float>::denorm_min()};
  weird.vertices[2].uv = {-0.0f, kNaNPayload};
  Submesh empty;
  empty.material = material_block();
  empty.material[205] = 0x7F;
  auto file = fixture::msb({triangle_submesh(), empty, weird}, {-0.0f, kNaNPayload, 0}, {1, 2, 3});

  auto doc = MsbDocument::parse(file).value();
  ASSERT_EQ(doc.submeshes.size(), 3u);
  const auto& s = doc.submeshes[0];
  EXPECT_EQ(s.vertices[1].position, (rw_assets::Vec3{1, 0, 0}));
  EXPECT_EQ(s.vertices[1].bone_weights, (std::array<std::uint8_t, 4>{128, 127, 0, 0}));
  EXPECT_EQ(s.vertices[0].bone_indices, (std::array<std::uint8_t, 4>{0, 1, 2, 3}));
  EXPECT_EQ(s.vertices[2].uv[1], 1.0f);
  EXPECT_EQ(s.triangles[0], (rw_assets::MeshTriangle{0, 1, 2, 0xABCD}));
  EXPECT_EQ(s.material.size(), 206u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(doc.submeshes[2].vertices[0].position[0]), 0x7FC0BEEFu);
  EXPECT_TRUE(std::signbit(doc.bounds_min[0]));
  EXPECT_EQ(doc.vertex_count(), 6u);
  EXPECT_EQ(doc.triangle_count(), 2u);
  EXPECT_EQ(doc.write(), file);
}

TEST(Msb, Errors) {
  Bytes bad_sub_tag;
  bad_sub_tag.u16(0x0200).u32(1).u16(0x0300).u32(0).u32(0).zeros(206 + 24);

  Bytes over_cap;
  over_cap.u16(0x0200).u32(1).u16(0x0200).u32(65536).u32(0).zeros(206 + 24);

  Bytes v_room;
  v_room.u16(0x0200).u32(1).u16(0x0200).u32(6).u32(0).zeros(206 + 24);  // 230 left, 240 needed

  Bytes t_room;
  t_room.u16(0x0200).u32(1).u16(0x0200).u32(0).u32(29).zeros(206 + 24);  // 230 left, 232 needed

  // 28 triangles fit the 230 bytes on their own but not with 1 vertex before them.
  Bytes t_short;
  t_short.u16(0x0200).u32(1).u16(0x0200).u32(1).u32(28).zeros(190);
  t_short.zeros(40);

  auto trailing = fixture::msb({});
  trailing.push_back(0);

  auto no_box = fixture::msb({});
  no_box.resize(28);

  const fixture::ErrorCase cases[] = {
      {"empty", {}, ErrorKind::Parse,
       {"read bytes at offset 0x0", "need 2 bytes, 0 remaining", "msb file header tag", "0-byte file"}},
      {"tag", {0x01, 0x02, 0, 0, 0, 0}, ErrorKind::Parse, {"msb file tag 0x0201 is not 0x0200", "6-byte file"}},
      {"count", {0x00, 0x02, 0}, ErrorKind::Parse,
       {"read bytes at offset 0x2", "need 4 bytes, 1 remaining", "msb submesh count"}},
      {"too many", Bytes().u16(0x0200).u32(1).zeros(215).v, ErrorKind::Parse,
       {"msb declares 1 submeshes but a 221 byte file cannot hold more than 0 (smallest submesh is 216 bytes)"}},
      {"submesh tag", bad_sub_tag.v, ErrorKind::Parse, {"msb submesh 0 tag 0x0300 at offset 0x6 is not 0x0200"}},
      {"over cap", over_cap.v, ErrorKind::Limit,
       {"msb submesh 0 at offset 0x6: vertexCount 65536 exceeds the 16-bit index cap 65535 (the game engine "
        "refuses a mesh buffer with an index above 65535)"}},
      {"vertex room", v_room.v, ErrorKind::Parse, {"msb submesh 0: vertexCount 6 needs 240 bytes but only 230 remain"}},
      {"triangle room", t_room.v, ErrorKind::Parse,
       {"msb submesh 0: triangleCount 29 needs 232 bytes but only 230 remain"}},
      {"triangle short", t_short.v, ErrorKind::Parse, {"read bytes at offset 0xf0", "need 8 bytes, 6 remaining"}},
      {"box short", no_box, ErrorKind::Parse, {"read bytes at offset 0x1a", "need 4 bytes, 2 remaining"}},
      {"trailing", trailing, ErrorKind::Schema, {"msb has 1 trailing bytes after the bounding-box trailer at offset 0x6"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failure(MsbDocument::parse(c.file)), std::make_pair(c.kind, c.lines)) << c.name;
}

TEST(Msb, ShortReadsInsideASubmeshNameTheField) {
  // Submesh 0 is large enough that a file cut inside submesh 1's header still
  // passes the submesh-count test for two.
  Submesh first;
  first.vertices.resize(6);
  const auto file = fixture::msb({first, Submesh{}});
  const std::size_t second = 6 + 216 + 240;  // 0x1ce
  struct Case {
    std::size_t keep;
    Lines lines;
  };
  const Case cases[] = {
      {second + 1, {"read bytes at offset 0x1ce", "need 2 bytes, 1 remaining", "msb submesh 1 tag at offset 0x1ce"}},
      {second + 4,
       {"read bytes at offset 0x1d0", "need 4 bytes, 2 remaining", "msb submesh 1 vertexCount at offset 0x1ce"}},
      {second + 8,
       {"read bytes at offset 0x1d4", "need 4 bytes, 2 remaining", "msb submesh 1 triangleCount at offset 0x1ce"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.keep));
    EXPECT_EQ(failure(MsbDocument::parse(cut)), std::make_pair(ErrorKind::Parse, c.lines)) << c.keep;
  }
}

TEST(Msb, LargestSubmeshReads) {
  Submesh big;
  big.vertices.resize(65535);
  auto doc = MsbDocument::parse(fixture::msb({big})).value();
  EXPECT_EQ(doc.submeshes[0].vertices.size(), 65535u);
}

TEST(Msb, MaterialNames) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> block;
    std::optional<std::string> material, texture, second;
  };
  std::vector<std::uint8_t> full_second = material_block("", "t", std::string(64, 'S'));
  full_second[162] = 'X';  // beyond the 64-byte field
  std::vector<std::uint8_t> early(20, 0);
  early[2] = 'a', early[3] = 'b', early[4] = 'c';
  early[18] = 'q';
  const Case cases[] = {
      {"all three", material_block("Stone", "wall.dds", "bump.dds"), "Stone", "wall.dds", "bump.dds"},
      {"run before 18", early, "abc", "q", std::nullopt},
      {"two-byte runs only", material_block("ab"), std::nullopt, std::nullopt, std::nullopt},
      {"texture as first run", material_block("", "grass.dds"), "grass.dds", "grass.dds", std::nullopt},
      {"full second name", full_second, std::string(64, 'S') + "X", "t", std::string(64, 'S')},
      {"empty", {}, std::nullopt, std::nullopt, std::nullopt},
      {"run to the end", {0, 'x', 'y', 'z'}, "xyz", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rw_assets::material_name_from_block(c.block), c.material) << c.name;
    EXPECT_EQ(rw_assets::material_texture_name_from_block(c.block), c.texture) << c.name;
    EXPECT_EQ(rw_assets::material_second_texture_name_from_block(c.block), c.second) << c.name;
  }
  // More than 128 printable bytes from offset 18 is not a texture name.
  std::vector<std::uint8_t> long_name(18 + 129, 'n');
  EXPECT_EQ(rw_assets::material_texture_name_from_block(long_name), std::nullopt);
  long_name.push_back(0);
  long_name[18 + 128] = 0;
  EXPECT_EQ(rw_assets::material_texture_name_from_block(long_name), std::string(128, 'n'));

  auto doc = MsbDocument::parse(fixture::msb({triangle_submesh()})).value();
  EXPECT_EQ(doc.material_name(0), "Stone");
  EXPECT_EQ(doc.material_texture_name(0), "stone_wall.dds");
  EXPECT_EQ(doc.material_second_texture_name(0), "stone_bump.dds");
  EXPECT_EQ(doc.material_name(1), std::nullopt);
  EXPECT_EQ(doc.material_texture_name(1), std::nullopt);
  EXPECT_EQ(doc.material_second_texture_name(1), std::nullopt);
}

TEST(Msb, AuditCountsAndFindings) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto d = doc_with({mv(0, 0, 0), mv(1, 0, 0), mv(0, 1, 0), mv(1, 1, 1), mv(nan, 0, 0), mv(0, 0, 2)},
                    {{0, 1, 2, 0xFFFF}, {0, 2, 1, 7}, {0, 0, 1, 0}, {0, 1, 6, 0}, {9, 1, 6, 0}});
  d.submeshes.push_back({{}, {}, std::vector<std::uint8_t>(10, 0)});
  d.bounds_max[1] = std::numeric_limits<float>::infinity();
  d.bounds_min[2] = 2;
  d.bounds_max[2] = 0.5f;
  auto a = d.audit();
  EXPECT_EQ(a.failures, (Lines{
                            "bounding box y: non-finite (-1, inf)",
                            "bounding box z: min 2 is greater than max 0.5",
                            "submesh 0 vertex 0: position [0.0, 0.0, 0.0] is outside the bounding box "
                            "[[-1.0, -1.0, 2.0], [1.0, inf, 0.5]]",
                            "submesh 0 vertex 1: position [1.0, 0.0, 0.0] is outside the bounding box "
                            "[[-1.0, -1.0, 2.0], [1.0, inf, 0.5]]",
                            "submesh 0 vertex 2: position [0.0, 1.0, 0.0] is outside the bounding box "
                            "[[-1.0, -1.0, 2.0], [1.0, inf, 0.5]]",
                            "submesh 0 vertex 3: position [1.0, 1.0, 1.0] is outside the bounding box "
                            "[[-1.0, -1.0, 2.0], [1.0, inf, 0.5]]",
                            "submesh 0 vertex 4: non-finite float in position, normal or uv",
                            "submesh 0 vertex 4: position [NaN, 0.0, 0.0] is outside the bounding box "
                            "[[-1.0, -1.0, 2.0], [1.0, inf, 0.5]]",
                            "submesh 0 vertex 5: position [0.0, 0.0, 2.0] is outside the bounding box "
                            "[[-1.0, -1.0, 2.0], [1.0, inf, 0.5]]",
                            "submesh 0 triangle 3: index 6 (slot 2) >= vertexCount 6",
                            "submesh 0 triangle 4: index 9 (slot 0) >= vertexCount 6",
                            "submesh 1: material block is 10 bytes, expected 206",
                        }));
  EXPECT_EQ(a.submeshes, 2u);
  EXPECT_EQ(a.vertices, 6u);
  EXPECT_EQ(a.triangles, 5u);
  EXPECT_EQ(a.winding_with_normal, 1u);
  EXPECT_EQ(a.winding_against_normal, 1u);
  EXPECT_EQ(a.winding_degenerate, 1u);
  EXPECT_EQ(a.outside_bounds, 6u);
  EXPECT_EQ(a.named_materials, 1u);
  EXPECT_EQ(a.unnamed_materials, 1u);
  EXPECT_EQ(a.over_index_cap, 0u);
}

TEST(Msb, AuditBoxEdgesAndCap) {
  // Box corners are inside; a sound mesh has no findings.
  auto corners = doc_with({mv(-1, -1, -1), mv(1, 1, 1), mv(1, -1, 1)}, {{0, 1, 2, 0}});
  auto a = corners.audit();
  EXPECT_TRUE(a.failures.empty());
  EXPECT_EQ(a.outside_bounds, 0u);

  std::vector<rw_assets::MeshVertex> far(70, mv(5, 5, 5));
  auto capped = doc_with(far, {}).audit();
  ASSERT_EQ(capped.failures.size(), 65u);
  EXPECT_EQ(capped.failures[63].substr(0, 18), "submesh 0 vertex 6");
  EXPECT_EQ(capped.failures[64], "\u2026 further failures suppressed (cap 64)");
  EXPECT_EQ(capped.outside_bounds, 70u);

  MeshAudit manual;
  for (int i = 0; i < 100; ++i) manual.note("x");
  EXPECT_EQ(manual.failures.size(), 65u);

  // Built documents may break the cap the files cannot.
  auto huge = doc_with(std::vector<rw_assets::MeshVertex>(65536, mv(0, 0, 0)), {});
  auto h = huge.audit();
  EXPECT_EQ(h.over_index_cap, 1u);
  EXPECT_EQ(h.failures, (Lines{"submesh 0: vertexCount 65536 exceeds the 16-bit index cap 65535"}));
}

TEST(Msb, WritesBuiltDocuments) {
  auto d = doc_with({mv(0, 0, 0)}, {{0, 0, 0, 0}});
  auto bytes = d.write();
  EXPECT_EQ(bytes.size(), 30u + 10 + 40 + 8 + 206);
  EXPECT_EQ(MsbDocument::parse(bytes).value().write(), bytes);
}
