#include <gtest/gtest.h>

#include "rw/render/scene/scene.hpp"
#include "support.hpp"

using namespace rw_render::scene;

namespace {

Mesh named_mesh(std::string name, std::size_t vertices = 3) {
  Mesh m;
  m.name = std::move(name);
  m.vertices.resize(vertices);
  m.indices = {0, 1, 2};
  m.ranges = {{0, 3, 0}};
  return m;
}

Material named_material(std::string name) {
  Material m;
  m.name = std::move(name);
  return m;
}

TextureData texture_of(std::string name, std::size_t texels) {
  return support::rgba_texture(std::move(name), static_cast<std::uint32_t>(texels), 1,
                               std::vector<std::uint8_t>(4 * texels, 255));
}

// A holder's scene: `meshes` models, each with one material and one texture,
// a node on each, and side values set.
Scene holder(std::size_t meshes) {
  Scene s;
  for (std::size_t i = 0; i < meshes; ++i) {
    Material m = named_material("m" + std::to_string(i));
    m.texture = 0;
    s.add_model(named_mesh("mesh" + std::to_string(i)), {m}, {texture_of("t" + std::to_string(i), i + 1)});
    s.push_node({"object " + std::to_string(i), i, {}, false, NodeKind::Object});
  }
  s.notes = {"built"};
  s.camera.name = "probe";
  s.hidden = {false, true};
  s.mark_adorn(1, {2, 3});
  s.lod_meshes = {{0, 1}};
  s.weather_seed = 77;
  s.snow_cover = 0.25f;
  s.tile_classes = {1, 2};
  s.stats.nodes = meshes;
  s.fresh_start = true;
  return s;
}

std::vector<const Mesh*> mesh_ptrs(const Scene& s) {
  std::vector<const Mesh*> out;
  for (const auto& m : s.meshes) out.push_back(m.get());
  return out;
}

std::vector<std::string> texture_names(const Scene& s) {
  std::vector<std::string> out;
  for (const auto& t : s.textures) out.push_back(t.name);
  return out;
}

const void* pixel_ptr(const TextureData& t) { return t.pixels.rgba_bytes()->get(); }

}  // namespace

TEST(SceneGrowth, CarriesTheTailsAndCompleteSmallLists) {
  Scene source = holder(4);
  const Scene growth = source.growth_since(2, 3);
  ASSERT_TRUE(growth.growth_base);
  EXPECT_EQ(*growth.growth_base, std::make_pair(std::size_t{2}, std::size_t{3}));
  EXPECT_FALSE(growth.fresh_start);
  // Mesh tails are the holder's own handles, texture tails share pixels.
  EXPECT_EQ(mesh_ptrs(growth), (std::vector<const Mesh*>{source.meshes[2].get(), source.meshes[3].get()}));
  ASSERT_EQ(texture_names(growth), (std::vector<std::string>{"t3"}));
  EXPECT_EQ(pixel_ptr(growth.textures[0]), pixel_ptr(source.textures[3]));
  // Everything else whole.
  EXPECT_EQ(growth.materials, source.materials);
  EXPECT_EQ(growth.nodes, source.nodes);
  EXPECT_EQ(growth.notes, source.notes);
  EXPECT_EQ(growth.camera, source.camera);
  EXPECT_EQ(growth.stats, source.stats);
  EXPECT_EQ(growth.hidden, source.hidden);
  EXPECT_EQ(growth.adorn, source.adorn);
  EXPECT_EQ(growth.lod_meshes, source.lod_meshes);
  EXPECT_EQ(growth.tile_classes, source.tile_classes);
  EXPECT_EQ(growth.weather_seed, 77u);
  EXPECT_EQ(growth.snow_cover, 0.25f);
  // The source is untouched.
  EXPECT_FALSE(source.growth_base);
  EXPECT_EQ(source.meshes.size(), 4u);
  EXPECT_EQ(source.textures.size(), 4u);

  // Marks at or past the counts give empty tails, not an error.
  for (const auto& [m, t] : {std::pair<std::size_t, std::size_t>{4, 4}, {9, 100}}) {
    const Scene none = source.growth_since(m, t);
    EXPECT_TRUE(none.meshes.empty() && none.textures.empty()) << m << " " << t;
    EXPECT_EQ(none.nodes.size(), 4u);
    EXPECT_EQ(none.materials.size(), 4u);
    EXPECT_EQ(*none.growth_base, std::make_pair(m, t));
  }
}

TEST(SceneGrowth, JoinAppendsTailsBehindTheReceiversOwnEntries) {
  Scene source = holder(2);
  Scene receiver = source.clone();
  const std::vector<const Mesh*> receiver_meshes = mesh_ptrs(receiver);
  source.add_model(named_mesh("late"), {named_material("late")}, {texture_of("late", 2)});
  source.push_node({"figure 9", 2, {}, true, NodeKind::Figure});
  source.notes.push_back("grown");

  ASSERT_TRUE(receiver.join_growth(source.growth_since(2, 2)));
  EXPECT_FALSE(receiver.growth_base);
  ASSERT_EQ(receiver.meshes.size(), 3u);
  EXPECT_EQ(receiver.meshes[0].get(), receiver_meshes[0]);
  EXPECT_EQ(receiver.meshes[1].get(), receiver_meshes[1]);
  EXPECT_EQ(receiver.meshes[2].get(), source.meshes[2].get());
  EXPECT_EQ(texture_names(receiver), (std::vector<std::string>{"t0", "t1", "late"}));
  EXPECT_EQ(receiver.nodes, source.nodes);
  EXPECT_EQ(receiver.materials, source.materials);
  EXPECT_EQ(receiver.notes, (std::vector<std::string>{"built", "grown"}));
  EXPECT_FALSE(receiver.fresh_start);  // the growth's flag replaces the receiver's

  // The joined scene is whole again: joining it as a growth is refused.
  Scene again = holder(3);  // the same counts as the joined scene
  EXPECT_FALSE(again.join_growth(receiver.clone()));
  EXPECT_EQ(texture_names(again), (std::vector<std::string>{"t0", "t1", "t2"}));
}

TEST(SceneGrowth, AGrowthAtTheReceiversCountsChangesNoMeshOrTexture) {
  Scene source = holder(3);
  Scene receiver = source.clone();
  source.push_node({"object 7", 1, {}, false, NodeKind::Object});
  const Scene growth = source.growth_since(3, 3);
  EXPECT_TRUE(growth.meshes.empty() && growth.textures.empty());
  EXPECT_EQ(growth.nodes.size(), 4u);
  EXPECT_EQ(growth.materials.size(), 3u);
  const std::vector<const Mesh*> before = mesh_ptrs(receiver);
  const void* pixels = pixel_ptr(receiver.textures[2]);
  ASSERT_TRUE(receiver.join_growth(growth.clone()));
  EXPECT_EQ(mesh_ptrs(receiver), before);
  EXPECT_EQ(texture_names(receiver), (std::vector<std::string>{"t0", "t1", "t2"}));
  EXPECT_EQ(pixel_ptr(receiver.textures[2]), pixels);
  EXPECT_EQ(receiver.nodes.size(), 4u);
}

TEST(SceneGrowth, GrowthsThatDoNotFitAreRefusedAndLeaveTheReceiverUnchanged) {
  Scene source = holder(5);
  struct Case {
    const char* what;
    Scene growth;
  };
  std::vector<Case> cases;
  cases.push_back({"mesh mark 5 onto 4 meshes", source.growth_since(5, 4)});
  cases.push_back({"texture mark 3 onto 4 textures", source.growth_since(4, 3)});
  cases.push_back({"a whole scene", source.clone()});
  for (Case& c : cases) {
    Scene receiver = holder(4);
    const std::vector<const Mesh*> meshes = mesh_ptrs(receiver);
    const std::vector<Node> nodes = receiver.nodes;
    EXPECT_FALSE(receiver.join_growth(std::move(c.growth))) << c.what;
    EXPECT_EQ(mesh_ptrs(receiver), meshes) << c.what;
    EXPECT_EQ(texture_names(receiver), (std::vector<std::string>{"t0", "t1", "t2", "t3"})) << c.what;
    EXPECT_EQ(receiver.nodes, nodes) << c.what;
    EXPECT_EQ(receiver.notes, std::vector<std::string>{"built"}) << c.what;
    EXPECT_TRUE(receiver.fresh_start) << c.what;
  }
}

TEST(SceneGrowth, ReleasingPixelsSumsTheirBytesOnce) {
  Scene s = holder(3);  // textures of 1, 2 and 3 texels
  const Scene copy = s.clone();
  EXPECT_EQ(s.release_texture_pixels_upto(0), 0u);
  EXPECT_EQ(s.release_texture_pixels_upto(10), 4u * (1 + 2 + 3));
  EXPECT_EQ(s.release_texture_pixels_upto(10), 0u);
  // The copy still holds its pixels.
  EXPECT_EQ(copy.textures[2].bytes(), 12u);
  EXPECT_EQ(Scene::empty().release_texture_pixels_upto(5), 0u);
  Scene partial = holder(3);
  EXPECT_EQ(partial.release_texture_pixels_upto(2), 4u * (1 + 2));
  EXPECT_EQ(partial.textures[2].bytes(), 12u);
}
