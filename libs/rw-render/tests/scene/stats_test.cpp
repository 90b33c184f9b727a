#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "rw/core/json_write.hpp"
#include "rw/render/scene/scene.hpp"
#include "rw/render/scene/stats_json.hpp"

using namespace rw_render::scene;

namespace {

// Every counter set to a value of its own, and two reasons.
SceneStats numbered() {
  SceneStats s;
  std::uint64_t* counters[] = {&s.entities,          &s.nodes,
                               &s.terrain_nodes,     &s.object_nodes,
                               &s.figure_nodes,      &s.entities_without_mesh,
                               &s.figures_without_mesh, &s.meshes,
                               &s.submeshes,         &s.materials,
                               &s.materials_textured, &s.materials_tiled,
                               &s.materials_second_textured, &s.materials_specular,
                               &s.materials_normal_mapped, &s.textures,
                               &s.unique_vertices,   &s.drawn_vertices,
                               &s.drawn_triangles,   &s.skinned_figures,
                               &s.skinned_vertices,  &s.unskinned_figures,
                               &s.terrain_cells};
  std::uint64_t v = 1;
  for (std::uint64_t* c : counters) *c = v++;
  s.terrain_cells = 18446744073709551615ull;  // u64 counters stay unsigned
  s.unskinned_reasons = {"a reason", "b \"quoted\" reason"};
  return s;
}

const char* const kKeysInOrder[] = {"entities",
                                    "nodes",
                                    "terrain_nodes",
                                    "object_nodes",
                                    "figure_nodes",
                                    "entities_without_mesh",
                                    "figures_without_mesh",
                                    "meshes",
                                    "submeshes",
                                    "materials",
                                    "materials_textured",
                                    "materials_tiled",
                                    "materials_second_textured",
                                    "materials_specular",
                                    "materials_normal_mapped",
                                    "textures",
                                    "unique_vertices",
                                    "drawn_vertices",
                                    "drawn_triangles",
                                    "skinned_figures",
                                    "skinned_vertices",
                                    "unskinned_figures",
                                    "unskinned_reasons",
                                    "terrain_cells"};

std::string message_of(std::string_view text) {
  auto r = read_scene_stats(text);
  if (r) return "ok";
  return r.error().context().empty() ? "" : r.error().context()[0];
}

// A whole object with these members left out or replaced, as JSON text.
std::string object_text(const std::vector<std::string>& drop, const std::string& extra = "") {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const char* key : kKeysInOrder) {
    if (std::find(drop.begin(), drop.end(), key) != drop.end()) continue;
    if (std::string_view(key) == "unskinned_reasons") {
      j[key] = nlohmann::ordered_json::array({"r"});
    } else {
      j[key] = 7;
    }
  }
  std::string text = j.dump();
  if (!extra.empty()) text.insert(text.size() - 1, "," + extra);
  return text;
}

}  // namespace

TEST(SceneStatsJson, PrettyMemberKeepsTheDeclaredOrder) {
  rw_core::json::PrettyWriter out;
  out.begin_object();
  out.key("stats");
  SceneStats small;
  small.entities = 3;
  small.unskinned_reasons = {"x"};
  small.terrain_cells = 4096;
  write_scene_stats(out, small);
  out.key("empty");
  write_scene_stats(out, SceneStats{});
  out.end_object();
  std::string expected = "{\n  \"stats\": {\n";
  std::string empty = "  \"empty\": {\n";
  for (const char* key : kKeysInOrder) {
    const std::string k = key;
    const bool last = k == "terrain_cells";
    std::string value = k == "entities" ? "3" : k == "terrain_cells" ? "4096" : "0";
    if (k == "unskinned_reasons") {
      expected += "    \"unskinned_reasons\": [\n      \"x\"\n    ],\n";
      empty += "    \"unskinned_reasons\": [],\n";
      continue;
    }
    expected += "    \"" + k + "\": " + value + (last ? "\n" : ",\n");
    empty += "    \"" + k + "\": 0" + (last ? "\n" : ",\n");
  }
  expected += "  },\n" + empty + "  }\n}";
  EXPECT_EQ(out.text(), expected);
}

TEST(SceneStatsJson, ValueTreeOrdersMembersByKeyAndRoundTrips) {
  const SceneStats s = numbered();
  const nlohmann::json j = scene_stats_json(s);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  std::vector<std::string> sorted(std::begin(kKeysInOrder), std::end(kKeysInOrder));
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(keys, sorted);
  EXPECT_EQ(j["terrain_cells"].get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_TRUE(j["terrain_cells"].is_number_unsigned());

  // Both written forms read back to the same record.
  EXPECT_EQ(read_scene_stats(j.dump()).value(), s);
  rw_core::json::PrettyWriter out;
  write_scene_stats(out, s);
  EXPECT_EQ(read_scene_stats(out.text()).value(), s);
}

TEST(SceneStatsJson, ReadsObjectsWithDefaultsAndSkipsUnknownKeys) {
  const auto without = read_scene_stats(object_text({"skinned_vertices", "materials_tiled"}, "\"version\": 3"));
  ASSERT_TRUE(without) << without.error().display();
  EXPECT_EQ(without->skinned_vertices, 0u);
  EXPECT_EQ(without->materials_tiled, 0u);
  EXPECT_EQ(without->nodes, 7u);
  EXPECT_EQ(without->unskinned_reasons, std::vector<std::string>{"r"});
  // Members in any order, unknown ones of any shape skipped.
  const auto any = read_scene_stats(object_text({}, "\"extra\": {\"deep\": [1, null]}"));
  EXPECT_TRUE(any) << any.error().display();
}

TEST(SceneStatsJson, ReadFailuresNameTheMemberOrPosition) {
  // An array of the first 12 values: the defaulted ones at 12 to 14 are
  // taken, `textures` at 15 is missing.
  std::string twelve = "[1,2,3,4,5,6,7,8,9,10,11,12]";
  // All 24 values, and one too many.
  std::string all = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,[\"r\"],24]";
  std::string too_many = all;
  too_many.insert(too_many.size() - 1, ",25");
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {object_text({"nodes"}), "missing field `nodes` at line 1 column "},
      {object_text({"terrain_cells", "nodes", "unskinned_reasons"}), "missing field `nodes` at line 1 column "},
      {object_text({"unskinned_reasons"}), "missing field `unskinned_reasons` at line 1 column "},
      {"{\"entities\": 1,\n\"entities\": 2}", "duplicate field `entities` at line 2 column 14"},
      {twelve, "invalid length 15, expected struct SceneStats with 24 elements at line 1 column 28"},
      {too_many, "invalid length 25, expected struct SceneStats with 24 elements at line 1 column "},
      {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]",
       "invalid length 21, expected struct SceneStats with 24 elements at line 1 column "},
      {"\"stats\"", "invalid type: string \"stats\", expected struct SceneStats at line 1 column 7"},
      // Type errors of otherwise complete objects.
      {object_text({"entities"}, "\"entities\": -1"), "invalid type: integer `-1`, expected u64 at line 1 column "},
      {object_text({"nodes"}, "\"nodes\": 2.5"), "invalid type: floating point `2.5`, expected u64 at line 1 column "},
      {object_text({"unskinned_reasons"}, "\"unskinned_reasons\": [\"a\", 3]"),
       "invalid type: integer `3`, expected a string at line 1 column "},
      {object_text({"unskinned_reasons"}, "\"unskinned_reasons\": \"a\""),
       "invalid type: string \"a\", expected a sequence at line 1 column "},
  };
  for (const Case& c : cases) {
    const std::string got = message_of(c.text);
    EXPECT_EQ(got.substr(0, c.message.size()), c.message) << c.text;
  }
  EXPECT_EQ(message_of(all), "ok");
  // 23 values: the array form needs `terrain_cells` too.
  std::string missing_last = all.substr(0, all.rfind(','));
  missing_last += "]";
  EXPECT_EQ(message_of(missing_last).substr(0, 18), "invalid length 23,");
}

TEST(SceneStatsCounts, CountListsMaterialKindsAndDrawnGeometry) {
  Scene s;
  Mesh tri;
  tri.vertices.resize(4);
  tri.indices = {0, 1, 2, 0, 2, 3, 1};  // two whole triangles and a stray index
  tri.ranges = {{0, 3, 0}, {3, 3, 1}};
  struct MaterialCase {
    std::array<float, 2> uv;
    bool tiled;
  } tilings[] = {{{1, 1}, false}, {{1, 2}, true}, {{NAN, 1}, true}, {{2.5f, 2.5f}, true}};
  std::vector<Material> materials;
  std::uint64_t tiled = 0;
  for (const auto& t : tilings) {
    Material m;
    m.uv_scale = t.uv;
    tiled += t.tiled ? 1 : 0;
    materials.push_back(m);
  }
  materials[0].texture = 0;
  materials[1].second_texture = 0;
  materials[2].specular = Specular{std::nullopt, 8, 0.5f};
  materials[3].specular = Specular{std::nullopt, INFINITY, 0.5f};  // not drawn: no highlight
  materials[1].normal_map = 0;
  materials[2].normal_map = 0;
  materials[2].normal_strength = 0;  // switched off
  s.add_model(tri, materials, {});
  s.add_model(Mesh::unit_cube("placeholder"), {Material{}}, {});
  for (std::size_t mesh : {0u, 1u, 1u, 1u, 7u}) s.push_node({"n", mesh, {}, false, NodeKind::Object});

  SceneStats stats;
  stats.entities = 3;  // left alone
  count_scene_lists(stats, s);
  EXPECT_EQ(stats.entities, 3u);
  EXPECT_EQ(stats.nodes, 5u);
  EXPECT_EQ(stats.meshes, 2u);
  EXPECT_EQ(stats.submeshes, 3u);
  EXPECT_EQ(stats.materials, 5u);
  EXPECT_EQ(stats.materials_textured, 1u);
  EXPECT_EQ(stats.materials_tiled, tiled);
  EXPECT_EQ(stats.materials_second_textured, 1u);
  EXPECT_EQ(stats.materials_specular, 1u);
  EXPECT_EQ(stats.materials_normal_mapped, 1u);
  EXPECT_EQ(stats.textures, 0u);
  EXPECT_EQ(stats.unique_vertices, 4u + 24u);
  // The node on mesh 7 draws nothing.
  EXPECT_EQ(stats.drawn_vertices, 4u + 3 * 24u);
  EXPECT_EQ(stats.drawn_triangles, 2u + 3 * 12u);
}
