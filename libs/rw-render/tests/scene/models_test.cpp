#include "rw/render/scene/models.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "figure_files.hpp"
#include "fixture.hpp"
#include "rw/assets/msb.hpp"
#include "support.hpp"

using namespace rw_render::scene;
using rw_core::ErrorKind;

namespace {

namespace fs = std::filesystem;

constexpr std::array<float, 4> kGrey{0.8f, 0.8f, 0.8f, 1.0f};

template <class T>
std::pair<ErrorKind, std::vector<std::string>> failure(const rw_core::Result<T>& r) {
  if (r) return {ErrorKind::Internal, {"<succeeded>"}};
  return {r.error().kind(), r.error().context()};
}

// A 206-byte block with a tiling, a blend byte and a flag byte.
std::vector<std::uint8_t> block(std::string_view name, std::string_view texture = "", std::string_view second = "",
                                float tiling = 1.0f, std::uint8_t blend = 0, std::uint8_t flags = 1,
                                float second_tiling = 1.0f) {
  auto b = fixture::material_block(name, texture, second);
  b[0x0A] = blend;
  b[0x0C] = flags;
  std::memcpy(&b[0x0E], &tiling, 4);
  std::memcpy(&b[0x5E], &second_tiling, 4);
  return b;
}

fixture::Submesh triangle_with(std::vector<std::uint8_t> material) {
  fixture::Vertex a, b, c;
  b.pos = {1, 0, 0};
  c.pos = {0, 0, 1};
  return {{a, b, c}, {{0, 1, 2, 0}}, std::move(material)};
}

std::vector<std::uint8_t> one_texel_tga() { return support::tga(1, 1, {10, 20, 30, 255}); }

// Text mesh: four vertices, the given polygons (corner a, b, c, material)
// and the material section text.
std::string msh_text(const std::vector<std::array<int, 4>>& polygons, const std::string& materials) {
  std::string s = "[Vertex]\n{\n  V0 = 0, 0, 0\n  V1 = 1, 0, 0\n  V2 = 0, 0, 1\n  V3 = 2, 0, 0\n}\n[Polygon]\n{\n";
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    const auto& p = polygons[i];
    s += "  [P" + std::to_string(i) + "] {\n    V0 = " + std::to_string(p[0]) + "\n    V1 = " + std::to_string(p[1]) +
         "\n    V2 = " + std::to_string(p[2]) + "\n    M = " + std::to_string(p[3]) +
         "\n    P0 = 0, 0\n    P1 = 1, 0\n    P2 = 0, 1\n  }\n";
  }
  s += "}\n";
  if (!materials.empty()) s += "[Material]\n{\n" + materials + "}\n";
  return s;
}

std::string msh_map(const std::string& slot, const std::string& bitmap, std::optional<float> tiling = {}) {
  std::string s = "    [" + slot + "] {\n      Name = \"Map #1\"\n      Bitmap = \"" + bitmap + "\"\n";
  if (tiling) s += "      TilingU = " + std::to_string(*tiling) + "\n";
  return s + "    }\n";
}

std::string msh_material(int n, const std::string& name, const std::string& maps) {
  return "  [M" + std::to_string(n) + "] {\n    Name = \"" + name + "\"\n" + maps + "  }\n";
}

void write_text(const fs::path& p, const std::string& text) { support::write_file(p, {text.begin(), text.end()}); }

}  // namespace

TEST(ObjectModel, RouteFollowsTheExtensionInAnyCase) {
  support::TempDir dir;
  support::write_file(dir.path() / "crate.MSB", fixture::msb({triangle_with(block("crate"))}));
  const auto upper = object_model({dir.path() / "crate.MSB", std::nullopt}, std::nullopt);
  ASSERT_TRUE(upper) << upper.error().display();
  EXPECT_EQ(upper->mesh.name, "crate");
  EXPECT_EQ(upper->mesh.vertices.size(), 3u);
  EXPECT_FALSE(upper->mesh.skin);

  for (const auto& [file, ext] : {std::pair<const char*, const char*>{"crate.obj", "obj"}, {"crate", ""}}) {
    const fs::path path = dir.path() / file;
    EXPECT_EQ(failure(object_model({path, std::nullopt}, std::nullopt)),
              (std::pair{ErrorKind::Unsupported,
                         std::vector<std::string>{path.string(), std::string("mesh extension '") + ext +
                                                                     "' is not .msb or .msh"}}))
        << file;
  }
}

TEST(ObjectModel, UnreadableAndUnfitFilesAreErrorsOnTheirPath) {
  support::TempDir dir;
  const fs::path missing = dir.path() / "none.msb";
  const auto gone = failure(object_model({missing, std::nullopt}, std::nullopt));
  EXPECT_EQ(gone.first, ErrorKind::Parse);
  ASSERT_EQ(gone.second.size(), 2u);
  EXPECT_EQ(gone.second[0], missing.string());
  EXPECT_EQ(gone.second[1].rfind("rw error [", 0), 0u) << gone.second[1];

  const fs::path bad_msh = dir.path() / "bad.msh";
  write_text(bad_msh, "[Polygon]\n{\n}\n");
  const auto msh = failure(object_model({bad_msh, std::nullopt}, std::nullopt));
  EXPECT_EQ(msh.first, ErrorKind::Parse);
  EXPECT_EQ(msh.second.at(0), bad_msh.string());

  // Two audit problems: both vertices outside a box at the origin.
  fixture::Submesh sub = triangle_with(block("crate"));
  const fs::path unfit = dir.path() / "unfit.msb";
  support::write_file(unfit, fixture::msb({sub}, {0, 0, 0}, {0, 0, 0}));
  const auto audit = failure(object_model({unfit, std::nullopt}, std::nullopt));
  EXPECT_EQ(audit.first, ErrorKind::Schema);
  ASSERT_EQ(audit.second.size(), 2u);
  EXPECT_EQ(audit.second[1],
            "submesh 0 vertex 1: position [1.0, 0.0, 0.0] is outside the bounding box [[0.0, 0.0, 0.0], [0.0, 0.0, "
            "0.0]]; submesh 0 vertex 2: position [0.0, 0.0, 1.0] is outside the bounding box [[0.0, 0.0, 0.0], [0.0, "
            "0.0, 0.0]]");

  // An explicit texture that does not load fails the model.
  support::write_file(dir.path() / "crate.msb", fixture::msb({triangle_with(block("crate"))}));
  const auto texture = object_model({dir.path() / "crate.msb", dir.path() / "none.tga"}, std::nullopt);
  EXPECT_FALSE(texture);
}

TEST(ObjectModel, MsbMaterialsTakeTheBlockFields) {
  support::TempDir dir;
  const fs::path root = dir.path() / "textures";
  support::write_file(root / "sub" / "Rock.TGA", one_texel_tga());
  support::write_file(root / "moss.tga", one_texel_tga());
  support::write_file(root / "wood.tga", one_texel_tga());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float tiling;
    std::uint8_t blend;
    std::uint8_t flags;
    float uv;
    std::uint8_t blend_out;
    bool depth_write;
    bool cull;
  } cases[] = {
      {0.0f, 0, 1, 1.0f, 0, true, false},   {-1.0f, 3, 0, 1.0f, 3, false, false},
      {nan, 9, 5, 1.0f, 9, true, true},      {2.5f, 10, 4, 2.5f, 0, false, true},
  };
  std::vector<fixture::Submesh> subs;
  for (const Case& c : cases) subs.push_back(triangle_with(block("stone", "rock", "moss", c.tiling, c.blend, c.flags, 3)));
  subs.push_back(triangle_with(block("bare")));  // no texture stems at all
  support::write_file(dir.path() / "wall.msb", fixture::msb(subs));

  const auto model = object_model({dir.path() / "wall.msb", std::nullopt}, root);
  ASSERT_TRUE(model) << model.error().display();
  ASSERT_EQ(model->materials.size(), 5u);
  ASSERT_EQ(model->textures.size(), 2u);  // rock and moss, each loaded once
  for (std::size_t i = 0; i < 4; ++i) {
    const Material& m = model->materials[i];
    const Case& c = cases[i];
    EXPECT_EQ(m.name, "stone");
    EXPECT_EQ(m.texture, 0u) << i;
    EXPECT_EQ(m.second_texture, 1u) << i;
    EXPECT_EQ(m.uv_scale, (std::array<float, 2>{c.uv, c.uv})) << i;
    EXPECT_EQ(m.second_uv_scale, (std::array<float, 2>{3, 3})) << i;
    EXPECT_EQ(m.blend.value, c.blend_out) << i;
    EXPECT_EQ(m.depth_write, c.depth_write) << i;
    EXPECT_EQ(m.cull_back_faces, c.cull) << i;
    EXPECT_EQ(m.color, kGrey) << i;
    EXPECT_FALSE(m.shading);  // "stone" is a matte word
  }
  EXPECT_FALSE(model->materials[4].texture || model->materials[4].second_texture);

  // An explicit texture serves every first stage; second stages still come
  // from the root, and the names still classify by each block's own stem.
  support::write_file(dir.path() / "armour.msb",
                      fixture::msb({triangle_with(block("plate", "steel", "moss")), triangle_with(block("cloth"))}));
  const auto dressed = object_model({dir.path() / "armour.msb", root / "wood.tga"}, root);
  ASSERT_TRUE(dressed) << dressed.error().display();
  ASSERT_EQ(dressed->materials.size(), 2u);
  EXPECT_EQ(dressed->materials[0].texture, 0u);
  EXPECT_EQ(dressed->materials[1].texture, 0u);
  EXPECT_EQ(dressed->materials[0].second_texture, 1u);
  EXPECT_EQ(dressed->textures.at(0).name, "wood.tga");
  ASSERT_TRUE(dressed->materials[0].shading);  // "steel" names metal
  EXPECT_EQ(dressed->materials[0].shading->kind, Shading::Kind::Metal);
  EXPECT_FALSE(dressed->materials[1].shading);
}

TEST(ObjectModel, ShortBlocksKeepTheDefaultsTheyCannotHold) {
  rw_assets::SubMesh sub;
  sub.material = {'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 7, 0xFF};  // 12 bytes: blend 7, no flag byte
  rw_assets::SubMesh tiny;
  tiny.material = {'x'};
  const auto r = msb_materials({sub, tiny}, "crate", std::nullopt, std::nullopt);
  ASSERT_TRUE(r);
  const auto& [materials, set] = *r;
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(materials[0].blend.value, 7);
  EXPECT_TRUE(materials[0].depth_write);
  EXPECT_FALSE(materials[0].cull_back_faces);
  EXPECT_EQ(materials[0].color, kGrey);  // the alpha byte is not used
  EXPECT_EQ(materials[0].uv_scale, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(materials[1].blend.value, 0);
  EXPECT_TRUE(materials[1].depth_write);
  EXPECT_TRUE(set.textures.empty());
}

TEST(ObjectModel, MshRouteDrawsFlatTrianglesWithItsOwnMaterials) {
  support::TempDir dir;
  const fs::path root = dir.path() / "textures";
  for (const char* t : {"bark", "bump", "detail", "lichen"}) support::write_file(root / (std::string(t) + ".tga"), one_texel_tga());
  // Material 0: diffuse (any case) then bump. Material 1: bump first, so
  // the diffuse map is found by name and the bump map is the second.
  // Material 2: one map named otherwise. Material 3: no maps.
  const std::string materials =
      msh_material(0, "trunk", msh_map("Map_DIFFUSE", "bark", 2.5f) + msh_map("Map_Bump", "bump", 0.0f)) +
      msh_material(1, "twig", msh_map("Map_Bump", "bump") + msh_map("Map_Diffuse", "lichen", -1.0f)) +
      msh_material(2, "knot", msh_map("Map_Detail", "detail")) + msh_material(3, "plain", "");
  // Polygon 1 has a vertex index equal to the vertex count; polygon 2 is
  // degenerate (three equal corners).
  write_text(dir.path() / "tree.msh", msh_text({{0, 2, 1, 0}, {0, 1, 4, 0}, {3, 3, 3, 1}}, materials));

  const auto model = object_model({dir.path() / "tree.msh", dir.path() / "ignored.tga"}, root);
  ASSERT_TRUE(model) << model.error().display();
  EXPECT_EQ(model->mesh.name, "tree");
  ASSERT_EQ(model->mesh.vertices.size(), 6u);
  EXPECT_EQ(model->mesh.vertices[0].normal, (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(model->mesh.vertices[3].normal, (std::array<float, 3>{0, 1, 0}));  // the degenerate one
  ASSERT_EQ(model->materials.size(), 4u);
  const auto tex = [&](std::optional<std::size_t> i) { return i ? model->textures.at(*i).name : std::string("-"); };
  const Material& trunk = model->materials[0];
  EXPECT_EQ(trunk.name, "trunk");
  EXPECT_EQ(tex(trunk.texture), "bark.tga");
  EXPECT_EQ(tex(trunk.second_texture), "bump.tga");
  EXPECT_EQ(trunk.uv_scale, (std::array<float, 2>{2.5f, 2.5f}));
  EXPECT_EQ(trunk.second_uv_scale, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(trunk.color, kGrey);
  const Material& twig = model->materials[1];
  EXPECT_EQ(tex(twig.texture), "lichen.tga");
  EXPECT_EQ(tex(twig.second_texture), "bump.tga");
  EXPECT_EQ(twig.uv_scale, (std::array<float, 2>{1, 1}));
  const Material& knot = model->materials[2];
  EXPECT_EQ(tex(knot.texture), "detail.tga");
  EXPECT_FALSE(knot.second_texture);
  const Material& plain = model->materials[3];
  EXPECT_FALSE(plain.texture || plain.second_texture);
  EXPECT_EQ(plain.uv_scale, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(model->textures.size(), 4u);  // the caller's texture is not used here
  for (const Material& m : model->materials) {
    EXPECT_EQ(m.blend.value, 0);
    EXPECT_TRUE(m.depth_write);
    EXPECT_FALSE(m.cull_back_faces);
  }
}

TEST(ObjectModel, MshWithoutMaterialsDrawsGreyUnderItsStem) {
  support::TempDir dir;
  write_text(dir.path() / "boulder.msh", msh_text({{0, 2, 1, 0}, {0, 2, 1, 1}}, ""));
  const auto model = object_model({dir.path() / "boulder.msh", dir.path() / "missing.tga"}, dir.path());
  ASSERT_TRUE(model) << model.error().display();
  ASSERT_EQ(model->materials.size(), 1u);
  Material expected = Material::from_block("boulder", std::nullopt, {});
  expected.color = kGrey;
  EXPECT_EQ(model->materials[0], expected);  // not classified either
  EXPECT_TRUE(model->textures.empty());
  EXPECT_EQ(model->mesh.ranges, (std::vector<SubMeshRange>{{0, 3, 0}}));
}

TEST(PlaceholderModel, IsAGreyUnitCube) {
  const Model m = placeholder_model();
  EXPECT_EQ(m.mesh, Mesh::unit_cube("placeholder"));
  ASSERT_EQ(m.materials.size(), 1u);
  Material expected = Material::from_block("placeholder", std::nullopt, {});
  expected.color = {0.7f, 0.7f, 0.7f, 1.0f};
  EXPECT_EQ(m.materials[0], expected);
  EXPECT_TRUE(m.textures.empty());
}

// ---- figures ----

namespace {

float first_x(const FigureModel& f) { return f.model.mesh.vertices.at(0).position[0]; }

FigureAssets assets_of(const figfiles::FigureFiles& f, bool skin = true, bool skeleton = true, bool clip = true) {
  FigureAssets a;
  a.mesh = f.mesh;
  if (skin) a.skin = f.skin;
  if (skeleton) a.skeleton = f.skeleton;
  if (clip) a.animation = f.animation;
  return a;
}

}  // namespace

TEST(FigureModel, PosedAtTheTickLoopedOverTheClip) {
  support::TempDir dir;
  const auto files = figfiles::write_figure(dir.path());
  // The root moves 10 units a second; vertex 0 stands at x 0.
  struct Case {
    std::uint64_t tick;
    std::uint32_t per_second;
    float x;
  } cases[] = {{100, 40, 5.0f}, {40, 40, 0.0f}, {0, 40, 0.0f}, {30, 40, 7.5f}, {7, 1, 0.0f}};
  for (const Case& c : cases) {
    const auto f = figure_model(assets_of(files), std::nullopt, c.tick, c.per_second);
    ASSERT_TRUE(f) << f.error().display();
    EXPECT_TRUE(f->skinned);
    EXPECT_FALSE(f->reason);
    EXPECT_EQ(f->skinned_vertices, figfiles::kWeightedVertices);
    EXPECT_NEAR(first_x(*f), c.x, 1e-5f) << c.tick;
    EXPECT_FALSE(f->model.mesh.skin);  // the posed copy
    // The unweighted vertex of the head stays put.
    EXPECT_EQ(f->model.mesh.vertices.at(5).position[0], -0.5f);
    // The head's vertices follow the leaf, which follows the root.
    EXPECT_NEAR(f->model.mesh.vertices.at(3).position[0], c.x, 1e-5f);
  }

  // A clip of no length poses at 0: its only key.
  support::write_file(files.animation, figfiles::clip({{{{{0, 3, 0, 0}}}}}, 0.0f));
  const auto still = figure_model(assets_of(files), std::nullopt, 100, 40);
  ASSERT_TRUE(still) << still.error().display();
  EXPECT_TRUE(still->skinned);
  EXPECT_EQ(first_x(*still), 3.0f);
}

TEST(FigureModel, TexturesAndColourComeFromTheFigureMaterials) {
  support::TempDir dir;
  const auto files = figfiles::write_figure(dir.path());
  support::write_file(dir.path() / "tex" / "bodytex.tga", one_texel_tga());
  const auto f = figure_model(assets_of(files), dir.path() / "tex", 0, 40);
  ASSERT_TRUE(f) << f.error().display();
  ASSERT_EQ(f->model.materials.size(), 2u);
  EXPECT_EQ(f->model.materials[0].color, kFigureColour);
  EXPECT_EQ(f->model.materials[0].name, "body");
  EXPECT_EQ(f->model.materials[0].texture, 0u);
  EXPECT_FALSE(f->model.materials[1].texture);
  ASSERT_EQ(f->model.textures.size(), 1u);

  support::write_file(dir.path() / "skin.tga", one_texel_tga());
  FigureAssets a = assets_of(files);
  a.texture = dir.path() / "skin.tga";
  const auto over = figure_model(a, dir.path() / "tex", 0, 40);
  ASSERT_TRUE(over) << over.error().display();
  EXPECT_EQ(over->model.materials[1].texture, 0u);
  EXPECT_EQ(over->model.textures.at(0).name, "skin.tga");
}

TEST(FigureModel, WithoutAClipTheBindPoseIsDrawnUnskinned) {
  support::TempDir dir;
  const auto files = figfiles::write_figure(dir.path());
  const auto f = figure_model(assets_of(files, true, true, false), std::nullopt, 100, 40);
  ASSERT_TRUE(f) << f.error().display();
  EXPECT_FALSE(f->skinned);
  EXPECT_EQ(f->reason, std::string(reasons::kNoClip));
  EXPECT_EQ(f->skinned_vertices, figfiles::kWeightedVertices);
  EXPECT_EQ(first_x(*f), 0.0f);
}

TEST(FigureModel, WithoutASkeletonTheSkinIsNotRead) {
  support::TempDir dir;
  const auto files = figfiles::write_figure(dir.path());
  FigureAssets a = assets_of(files, true, false, true);
  a.skin = dir.path() / "absent.bsi";
  const auto f = figure_model(a, std::nullopt, 100, 40);
  ASSERT_TRUE(f) << f.error().display();
  EXPECT_FALSE(f->skinned);
  EXPECT_EQ(f->reason, std::string(reasons::kBindingIncomplete));
  EXPECT_EQ(f->skinned_vertices, 0u);
  EXPECT_EQ(first_x(*f), 0.0f);

  // A skeleton without a skin is incomplete too.
  const auto bare = figure_model(assets_of(files, false, true, true), std::nullopt, 100, 40);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->reason, std::string(reasons::kBindingIncomplete));
}

TEST(FigureModel, ARefusedBindingGivesItsErrorAsTheReason) {
  support::TempDir dir;
  const auto files = figfiles::write_figure(dir.path());
  support::write_file(files.skin, fixture::bsi(3, 0, {1}, {{0, {2}}, {0, {2}}}));
  const auto f = figure_model(assets_of(files), std::nullopt, 100, 40);
  ASSERT_TRUE(f) << f.error().display();
  EXPECT_FALSE(f->skinned);
  EXPECT_EQ(f->reason, "rw error [schema]: the .bsi describes 3 submeshes but the mesh has 2");
  EXPECT_EQ(f->skinned_vertices, 0u);
}

TEST(FigureModel, AnUnresolvedBoneGivesTheMeshNoteAsTheReason) {
  support::TempDir dir;
  const auto files = figfiles::write_figure(dir.path());
  support::write_file(files.skin, fixture::bsi(2, 0, {1}, {{0, {9}}}));  // no bone has id 9
  const auto f = figure_model(assets_of(files), std::nullopt, 100, 40);
  ASSERT_TRUE(f) << f.error().display();
  EXPECT_FALSE(f->skinned);
  EXPECT_EQ(f->reason, "a .bsi local bone index of submesh 1 does not resolve to a .bor bone id (bone-id binding "
                       "unestablished); the figure is drawn unskinned");
  EXPECT_EQ(f->skinned_vertices, 0u);
}

TEST(FigureModel, AClipThatDoesNotFitTheSkeletonIsRefused) {
  support::TempDir dir;
  const auto files = figfiles::write_figure(dir.path());
  const figfiles::Track still{{{0, 0, 0, 0}}};
  for (const auto& [tracks, count] : {std::pair{std::vector<figfiles::Track>{}, 0}, {{still, still, still}, 3}}) {
    support::write_file(files.animation, figfiles::clip(tracks, 1.0f));
    const auto f = figure_model(assets_of(files), std::nullopt, 100, 40);
    ASSERT_TRUE(f) << f.error().display();
    EXPECT_FALSE(f->skinned);
    EXPECT_EQ(f->reason, "the .bob has " + std::to_string(count) +
                             " tracks but the .bor has 2 bones, so track i has no bone i; the figure is drawn unskinned");
    EXPECT_EQ(f->skinned_vertices, figfiles::kWeightedVertices);
    EXPECT_EQ(first_x(*f), 0.0f);
  }
}

TEST(FigureModel, UnreadableFilesFail) {
  support::TempDir dir;
  const auto files = figfiles::write_figure(dir.path());
  FigureAssets a = assets_of(files);
  a.skin = dir.path() / "none.bsi";
  const auto skin = failure(figure_model(a, std::nullopt, 0, 40));
  EXPECT_EQ(skin.first, ErrorKind::Parse);
  EXPECT_EQ(skin.second.at(0), (dir.path() / "none.bsi").string());

  a = assets_of(files);
  a.animation = dir.path() / "none.bob";
  EXPECT_FALSE(figure_model(a, std::nullopt, 0, 40));
  a = assets_of(files);
  a.skeleton = dir.path() / "none.bor";
  EXPECT_FALSE(figure_model(a, std::nullopt, 0, 40));
  a = assets_of(files);
  a.mesh = dir.path() / "none.msb";
  EXPECT_EQ(failure(figure_model(a, std::nullopt, 0, 40)).second.at(0), (dir.path() / "none.msb").string());
}
