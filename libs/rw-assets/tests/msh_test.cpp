#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/assets/msh.hpp"

using fixture::bytes_of;
using fixture::failure;
using rw_assets::MshDocument;
using rw_core::ErrorKind;

namespace {

const char* kMesh =
    "[Vertex]\n"
    "{\n"
    "  V2 = 2, 0, 0\n"
    "  V0 = 0, 0, 0\n"
    "  V10 = 10, 0, 0\n"
    "  V3 = 3, 0\n"
    "  Vx = 9, 9, 9\n"
    "  V1 = 1, 0, 0\n"
    "  V2 = 2.5, 0, 0\n"
    "}\n"
    "[Polygon]\n"
    "{\n"
    "  [P0] { }\n"
    "  [Tri]\n"
    "  {\n"
    "    G = 4\n"
    "    V0 = 0\n    V1 = 1\n    V2 = 2\n    M = 1\n"
    "    P0 = 0, 0\n    P1 = 1, 0\n    P2 = 0.5, 1\n"
    "  }\n"
    "  [NoGroup] {\n"
    "    V0 = 2\n    V1 = 1\n    V2 = 0\n    M = 0\n    P0 = 0,0\n    P1 = 0,0\n    P2 = 0,0\n"
    "  }\n"
    "  [NoP2] {\n"
    "    V0 = 2\n    V1 = 1\n    V2 = 0\n    M = 0\n    P0 = 0,0\n    P1 = 0,0\n"
    "  }\n"
    "  [BadUv] {\n"
    "    V0 = 2\n    V1 = 1\n    V2 = 0\n    M = 0\n    P0 = 0,0\n    P1 = 0,0\n    P2 = 0,0,0\n"
    "  }\n"
    "}\n"
    "[Material]\n"
    "{\n"
    "  [M0] {\n"
    "    Name = \"Bark\"\n"
    "    [Map_Diffuse] {\n"
    "      Name = \"diffuse\"\n"
    "      Bitmap = \"bark.tga\"\n"
    "      MappingType = \"uv\"\n"
    "      TilingU = 2\n"
    "      TilingV = x\n"
    "    }\n"
    "    [Map] { }\n"
    "    [Map_Bump] {\n"
    "      Name = bare\n"
    "    }\n"
    "  }\n"
    "  [M] { }\n"
    "  [MA] { }\n"
    "  [Mat] { }\n"
    "  [M12] {\n"
    "    Name = \"\n"
    "  }\n"
    "}\n";

}  // namespace

TEST(Msh, VerticesPolygonsAndMaterials) {
  auto doc = MshDocument::parse(bytes_of(kMesh)).value();

  std::vector<float> xs;
  for (const auto& v : doc.vertices()) xs.push_back(v.position[0]);
  // Ordered by number; the repeated V2 stays after the first one.
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 2.5f, 10}));

  auto polys = doc.polygons();
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].group, 4u);
  EXPECT_EQ(polys[0].corners, (std::array<std::uint32_t, 3>{0, 1, 2}));
  EXPECT_EQ(polys[0].material, 1u);
  EXPECT_EQ(polys[0].uvs[2], (std::array<float, 2>{0.5f, 1}));
  EXPECT_EQ(polys[1].group, std::nullopt);
  EXPECT_EQ(polys[1].corners[0], 2u);

  auto mats = doc.materials();
  ASSERT_EQ(mats.size(), 2u);
  EXPECT_EQ(mats[0].name, "Bark");
  ASSERT_EQ(mats[0].maps.size(), 2u);
  const auto& diffuse = mats[0].maps[0];
  EXPECT_EQ(diffuse.slot, "Map_Diffuse");
  EXPECT_EQ(diffuse.name, "diffuse");
  EXPECT_EQ(diffuse.bitmap, "bark.tga");
  EXPECT_EQ(diffuse.mapping_type, "uv");
  EXPECT_EQ(diffuse.tiling_u, 2.0f);
  EXPECT_EQ(diffuse.tiling_v, std::nullopt);
  const auto& bump = mats[0].maps[1];
  EXPECT_EQ(bump.slot, "Map_Bump");
  EXPECT_EQ(bump.name, std::nullopt);  // unquoted
  EXPECT_EQ(bump.bitmap, std::nullopt);
  EXPECT_EQ(mats[1].name, std::nullopt);  // a lone quote is not a quoted text
  EXPECT_TRUE(mats[1].maps.empty());
}

TEST(Msh, MissingSections) {
  auto r = MshDocument::parse(bytes_of("[Polygon] { }\n[Material] { }\n"));
  EXPECT_EQ(failure(r), std::make_pair(ErrorKind::Schema,
                                       std::vector<std::string>{"msh has no [Vertex] section",
                                                                "top-level sections were [Polygon, Material]"}));
  EXPECT_EQ(failure(MshDocument::parse(bytes_of("[A] {"))).first, ErrorKind::Schema);  // the des error passes through

  auto bare = MshDocument::parse(bytes_of("[Vertex] { }")).value();
  EXPECT_TRUE(bare.vertices().empty());
  EXPECT_TRUE(bare.polygons().empty());
  EXPECT_TRUE(bare.materials().empty());
}
