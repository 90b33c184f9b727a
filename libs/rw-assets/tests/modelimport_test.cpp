#include "rw/assets/modelimport.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "rw/assets/bsi.hpp"
#include "rw/assets/msb.hpp"
#include "rw/core/testkit/alloc_peak.hpp"

namespace {

using fixture::Bytes;
using fixture::failure;
using nlohmann::json;
using rw_assets::modelimport::ImportModel;
using rw_assets::modelimport::read_model;
using rw_assets::modelimport::texture_stem;
using rw_core::ErrorKind;
using V3 = std::array<float, 3>;

constexpr std::uint32_t kU8 = 5121, kU16 = 5123, kU32 = 5125, kF32 = 5126;

// A glTF document built from its parts: typed accessors over one binary chunk.
struct Model {
  json root = json::parse(R"({"asset":{"version":"2.0"},"accessors":[],"bufferViews":[],"meshes":[],"nodes":[]})");
  Bytes bin;

  std::size_t accessor(const Bytes& data, std::uint32_t component, const char* type, std::size_t count) {
    while (bin.size() % 4 != 0) bin.u8(0);
    root["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", data.size()}});
    bin.raw(data.v);
    root["accessors"].push_back(
        {{"bufferView", root["bufferViews"].size() - 1}, {"componentType", component}, {"type", type}, {"count", count}});
    return root["accessors"].size() - 1;
  }
  std::size_t floats(const std::vector<float>& values, const char* type, std::size_t width) {
    Bytes b;
    for (float f : values) b.f32(f);
    return accessor(b, kF32, type, values.size() / width);
  }
  std::size_t shorts(const std::vector<std::uint16_t>& values, const char* type, std::size_t width) {
    Bytes b;
    for (auto v : values) b.u16(v);
    return accessor(b, kU16, type, values.size() / width);
  }

  // A primitive over the given positions (one normal for all), uv (i, 0.5)
  // and 16-bit indices 0..n-1.
  json primitive(const std::vector<V3>& positions, V3 normal = {0, 0, 1}) {
    std::vector<float> pos, nrm, uv;
    std::vector<std::uint16_t> ix;
    for (std::size_t i = 0; i < positions.size(); ++i) {
      pos.insert(pos.end(), positions[i].begin(), positions[i].end());
      nrm.insert(nrm.end(), normal.begin(), normal.end());
      uv.insert(uv.end(), {static_cast<float>(i), 0.5f});
      ix.push_back(static_cast<std::uint16_t>(i));
    }
    return {{"attributes", {{"POSITION", floats(pos, "VEC3", 3)}, {"NORMAL", floats(nrm, "VEC3", 3)},
                            {"TEXCOORD_0", floats(uv, "VEC2", 2)}}},
            {"indices", shorts(ix, "SCALAR", 1)}};
  }
  json triangle(V3 normal = {0, 0, 1}) { return primitive({{1, 2, 3}, {0, 0, 0}, {0, 1, 0}}, normal); }

  std::size_t mesh(json primitive, const std::string& name = "tri") {
    root["meshes"].push_back({{"name", name}, {"primitives", json::array({std::move(primitive)})}});
    return root["meshes"].size() - 1;
  }
  std::size_t node(json n) {
    root["nodes"].push_back(std::move(n));
    return root["nodes"].size() - 1;
  }
  // A document with one node that places one triangle.
  static Model placed_triangle() {
    Model m;
    m.node({{"mesh", m.mesh(m.triangle())}});
    return m;
  }

  std::vector<std::uint8_t> file() const {
    return fixture::glb({{fixture::kJson, fixture::bytes_of(root.dump())}, {fixture::kBin, bin.v}});
  }
  rw_core::Result<ImportModel> read() const { return read_model(file()); }
};

void expect_near(const V3& got, const V3& want, const std::string& what) {
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " [" << i << "]";
}

TEST(ModelImport, ReadsATexturedTriangleIntoTheGameAxes) {
  Model m = Model::placed_triangle();
  m.root["meshes"][0]["primitives"][0]["material"] = 0;
  m.root["materials"] = json::parse(R"([{"name":"Fallback","pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}])");
  m.root["textures"] = json::parse(R"([{"source":0}])");
  m.root["images"] = json::parse(R"([{"name":"Bark","uri":"tex/oak.png"}])");
  const auto model = m.read();
  ASSERT_TRUE(model.ok()) << model.error().display();
  ASSERT_EQ(model->submeshes.size(), 1u);
  const auto& s = model->submeshes[0];
  EXPECT_EQ(s.name, "tri");
  EXPECT_EQ(s.texture, "bark");
  EXPECT_EQ(s.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  ASSERT_EQ(s.vertices.size(), 3u);
  EXPECT_EQ(s.vertices[0].position, (V3{1, 3, 2}));
  EXPECT_EQ(s.vertices[0].normal, (V3{0, 1, 0}));
  EXPECT_EQ(s.vertices[2].uv, (std::array<float, 2>{2, 0.5f}));
  EXPECT_EQ(s.vertices[1].joints, (std::array<std::uint16_t, 4>{}));
  EXPECT_TRUE(s.joint_names.empty());
  EXPECT_TRUE(model->warnings.empty());
  EXPECT_FALSE(model->is_skinned());
  EXPECT_EQ(model->vertex_count(), 3u);
  EXPECT_EQ(model->triangle_count(), 1u);

  // An HD mesh of our own keeps its axes.
  m.root["asset"]["extras"]["rw_schema"] = "emberlane.hdmesh.v1";
  const auto own = m.read();
  ASSERT_TRUE(own.ok()) << own.error().display();
  EXPECT_EQ(own->submeshes[0].vertices[0].position, (V3{1, 2, 3}));
  EXPECT_EQ(own->submeshes[0].vertices[0].normal, (V3{0, 0, 1}));
}

TEST(ModelImport, PlacesVerticesByTheNodeTransforms) {
  const float third = 1.0f / 3.0f;
  struct Case {
    const char* name;
    json nodes;  // node 0 is the root; the node with "mesh" places the triangle
    V3 normal;
    V3 position0, normal0;  // after placement and the axis exchange
  } const cases[] = {
      {"translation", json::parse(R"([{"mesh":0,"translation":[1,2,3]}])"), {0, 0, 1}, {2, 6, 4}, {0, 1, 0}},
      {"zero scale component is one", json::parse(R"([{"mesh":0,"scale":[2,0,2]}])"), {0, 0, 1}, {2, 6, 2}, {0, 1, 0}},
      {"short rotation, normalised", json::parse(R"([{"mesh":0,"rotation":[0.5,0.5]}])"), {1, 0, 0},
       // R = [[2,1,2],[1,2,-2],[-2,2,1]] / 3
       {10 * third, 5 * third, -1 * third}, {2 * third, -2 * third, third}},
      {"unnormalised quaternion", json::parse(R"([{"mesh":0,"rotation":[0,0,2,2]}])"), {1, 0, 0}, {-2, 3, 1}, {0, 0, 1}},
      {"column-major matrix", json::parse(R"([{"mesh":0,"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1]}])"), {0, 0, 1},
       {6, 10, 8}, {0, 1, 0}},
      {"shear keeps the normal of the sheared plane", json::parse(R"([{"mesh":0,"matrix":[1,0,0,0,1,1,0,0,0,0,1,0,0,0,0,1]}])"),
       {0, 1, 0}, {3, 3, 2}, {0, 0, 1}},
      {"mirror turns the normal", json::parse(R"([{"mesh":0,"scale":[-1,1,1]}])"), {1, 0, 0}, {-1, 3, 2}, {-1, 0, 0}},
      {"parent then child", json::parse(R"([{"translation":[10,0,0],"children":[1]},{"mesh":0,"scale":[2,2,2]}])"),
       {0, 0, 1}, {12, 6, 4}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    Model m;
    m.mesh(m.triangle(c.normal));
    m.root["nodes"] = c.nodes;
    const auto model = m.read();
    ASSERT_TRUE(model.ok()) << c.name << ": " << model.error().display();
    ASSERT_EQ(model->submeshes.size(), 1u) << c.name;
    expect_near(model->submeshes[0].vertices[0].position, c.position0, c.name);
    expect_near(model->submeshes[0].vertices[0].normal, c.normal0, c.name);
  }
}

TEST(ModelImport, NormalsAreNormalisedUnlessNearlyUnit) {
  const float near_unit = 1.0000005f;
  const struct {
    V3 in, out;
  } cases[] = {{{0, 0, 0}, {0, 0, 1}}, {{0, 3, 4}, {0, 0.6f, 0.8f}}, {{0, 0, near_unit}, {0, 0, near_unit}},
               {{0, 0, 2}, {0, 0, 1}}};
  for (const auto& c : cases) {
    Model m;
    m.root["asset"]["extras"]["rw_schema"] = "emberlane.hdmesh.v1";  // no axis exchange
    m.node({{"mesh", m.mesh(m.triangle(c.in))}});
    const auto model = m.read();
    ASSERT_TRUE(model.ok()) << model.error().display();
    EXPECT_EQ(model->submeshes[0].vertices[0].normal, c.out) << c.in[2];
  }
}

std::vector<std::string> names_of(const ImportModel& model) {
  std::vector<std::string> out;
  for (const auto& s : model.submeshes) out.push_back(s.name + "@" + std::to_string(static_cast<int>(s.vertices[0].position[0])));
  return out;
}

TEST(ModelImport, WalksScenesOrElseEveryParentlessNode) {
  Model m;
  const auto a = m.mesh(m.triangle(), "a");
  const auto b = m.mesh(m.triangle(), "b");
  m.node({{"mesh", a}, {"translation", {10, 0, 0}}});
  m.node({{"mesh", b}, {"children", {0}}});
  m.node({{"mesh", b}, {"translation", {20, 0, 0}}});
  auto model = m.read();
  ASSERT_TRUE(model.ok()) << model.error().display();
  EXPECT_EQ(names_of(*model), (std::vector<std::string>{"b@1", "a@11", "b@21"}));

  // Scenes choose the roots, in order, a node listed twice placed twice; entries that are not indices are skipped.
  m.root["scene"] = 1;
  m.root["scenes"] = json::parse(R"([{"nodes":[2]},{"nodes":[2,"x",-1,0]}])");
  model = m.read();
  ASSERT_TRUE(model.ok()) << model.error().display();
  EXPECT_EQ(names_of(*model), (std::vector<std::string>{"b@21", "b@21", "a@11"}));

  // A mesh without a name string is called "mesh"; an empty name stays empty.
  m.root["meshes"][0].erase("name");
  m.root["meshes"][1]["name"] = "";
  model = m.read();
  ASSERT_TRUE(model.ok()) << model.error().display();
  EXPECT_EQ(names_of(*model), (std::vector<std::string>{"@21", "@21", "mesh@11"}));
}

TEST(ModelImport, ReadsSkinJointsAndWeights) {
  Model m;
  json p = m.triangle();
  p["attributes"]["JOINTS_0"] = m.shorts({0, 1, 0, 0, 1, 0, 0, 0, 300, 0, 0, 0}, "VEC4", 4);
  Bytes w;
  for (std::uint8_t x : {255, 0, 0, 0, 128, 127, 0, 0, 0, 0, 0, 0}) w.u8(x);
  p["attributes"]["WEIGHTS_0"] = m.accessor(w, kU8, "VEC4", 3);
  const auto skinned = m.mesh(p, "body");
  const auto plain = m.mesh(m.triangle(), "prop");
  m.node({{"mesh", skinned}, {"skin", 0}});
  m.node({{"mesh", plain}, {"skin", 0}});  // skin on the node, no skin data in the primitive
  m.node({{"name", "Hip"}});
  m.root["skins"] = json::parse(R"([{"joints":[2,7]}])");
  m.root["scenes"] = json::parse(R"([{"nodes":[0,1]}])");

  auto model = m.read();
  ASSERT_TRUE(model.ok()) << model.error().display();
  ASSERT_EQ(model->submeshes.size(), 2u);
  const auto& body = model->submeshes[0];
  EXPECT_EQ(body.joint_names, (std::vector<std::string>{"Hip", "joint_1"}));
  EXPECT_EQ(body.vertices[1].joints, (std::array<std::uint16_t, 4>{1, 0, 0, 0}));
  // Unsigned bytes without the normalized flag are raw values; a zero weight may name any joint.
  EXPECT_EQ(body.vertices[0].weights, (std::array<float, 4>{255, 0, 0, 0}));
  EXPECT_EQ(body.vertices[2].joints[0], 300);
  EXPECT_TRUE(model->submeshes[1].joint_names.empty());
  EXPECT_TRUE(model->is_skinned());
  EXPECT_EQ(model->joint_names(), (std::vector<std::string>{"Hip", "joint_1"}));

  m.root["accessors"][p["attributes"]["WEIGHTS_0"].get<std::size_t>()]["normalized"] = true;
  model = m.read();
  ASSERT_TRUE(model.ok()) << model.error().display();
  EXPECT_EQ(model->submeshes[0].vertices[1].weights, (std::array<float, 4>{128 / 255.0f, 127 / 255.0f, 0, 0}));
}

TEST(ModelImport, WarnsOfMissingUvAndTexture) {
  Model m = Model::placed_triangle();
  auto& p = m.root["meshes"][0]["primitives"][0];
  p["attributes"].erase("TEXCOORD_0");
  p["material"] = 0;
  m.root["materials"] = json::parse(R"([{"pbrMetallicRoughness":{"baseColorTexture":{"index":4}}}])");
  const auto model = m.read();
  ASSERT_TRUE(model.ok()) << model.error().display();
  EXPECT_EQ(model->warnings, (std::vector<std::string>{
                                 "model import: mesh 'tri' primitive 0: no TEXCOORD_0, the vertices have uv 0,0",
                                 "a material names no texture: the imported submesh draws with the default"}));
  EXPECT_EQ(model->submeshes[0].vertices[1].uv, (std::array<float, 2>{0, 0}));
  EXPECT_FALSE(model->submeshes[0].texture);
}

TEST(ModelImport, TextureStems) {
  const std::pair<const char*, const char*> cases[] = {
      {"Textures\\Wall Stone.PNG", "wall_stone"}, {"\xc3\x96lfass.TGA", "lfass"}, {"__a__", "a"},
      {"x/y\\z.dds", "z"}, {".png", ""}, {"a.b.c", "a_b"}, {"Mod-2_x", "mod-2_x"},
      {"data:image/png;base64,QUJD", "png_base64_qujd"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(texture_stem(in), out) << in;
  EXPECT_EQ(texture_stem(std::string(70, 'q') + "_.png"), std::string(63, 'q'));
  EXPECT_EQ(texture_stem(std::string(62, 'q') + " z"), std::string(62, 'q'));
}

TEST(ModelImport, RefusesWhatTheGameCannotCarry) {
  using Edit = std::function<void(Model&)>;
  const std::string P = "model import: mesh 'tri' primitive 0";
  auto prim = [](Model& m) -> json& { return m.root["meshes"][0]["primitives"][0]; };
  auto attrs = [prim](Model& m) -> json& { return prim(m)["attributes"]; };
  const struct {
    const char* name;
    Edit edit;
    ErrorKind kind;
    std::vector<std::string> lines;
  } cases[] = {
      {"no asset", [](Model& m) { m.root.erase("asset"); }, ErrorKind::Schema, {"model import: glb has no asset"}},
      {"version 2", [](Model& m) { m.root["asset"]["version"] = "2"; }, ErrorKind::Unsupported,
       {"model import: glTF version '2' is not 2.x"}},
      {"version number", [](Model& m) { m.root["asset"]["version"] = 2.0; }, ErrorKind::Unsupported,
       {"model import: glTF version '' is not 2.x"}},
      {"required extensions", [](Model& m) { m.root["extensionsRequired"] = {"KHR_a", 5, "EXT_b"}; }, ErrorKind::Unsupported,
       {"model import: the file requires the extension(s) KHR_a, EXT_b, which this build does not read; export without them"}},
      {"no meshes", [](Model& m) { m.root.erase("meshes"); }, ErrorKind::Schema,
       {"model import: no meshes array", "model import: the file has no meshes"}},
      {"no nodes", [](Model& m) { m.root.erase("nodes"); }, ErrorKind::Schema, {"model import: no node places a mesh"}},
      {"scene names a missing node", [](Model& m) { m.root.erase("nodes"); m.root["scenes"] = json::parse(R"([{"nodes":[0]}])"); },
       ErrorKind::Schema, {"model import: a scene names node 0, which is not in the file"}},
      {"missing child", [](Model& m) { m.root["nodes"][0]["children"] = {5}; }, ErrorKind::Schema,
       {"model import: a scene names node 5, which is not in the file"}},
      {"child not an index", [](Model& m) { m.root["nodes"][0]["children"] = {1.5}; }, ErrorKind::Schema,
       {"model import: a node's children hold a non-number"}},
      {"cycle", [](Model& m) { m.root["nodes"][0]["children"] = {1}; m.node({{"children", {0}}});
                               m.root["scenes"] = json::parse(R"([{"nodes":[0]}])"); },
       ErrorKind::Limit, {"model import: a node chain is deeper than 64"}},
      {"matrix of 15", [](Model& m) { m.root["nodes"][0]["matrix"] = json(std::vector<int>(15, 0)); }, ErrorKind::Schema,
       {"model import: a node matrix is not 16 numbers"}},
      {"matrix past f32", [](Model& m) { m.root["nodes"][0]["matrix"] = json(std::vector<double>(16, 1e39)); },
       ErrorKind::Schema, {"model import: a node matrix holds a non-number"}},
      {"rotation object", [](Model& m) { m.root["nodes"][0]["rotation"] = json::object(); }, ErrorKind::Schema,
       {"model import: a node rotation is not an array"}},
      {"rotation text", [](Model& m) { m.root["nodes"][0]["rotation"] = {0, "1"}; }, ErrorKind::Schema,
       {"model import: a node rotation holds a non-number"}},
      {"scale text", [](Model& m) { m.root["nodes"][0]["scale"] = "big"; }, ErrorKind::Schema,
       {"model import: a node vector is not an array"}},
      {"translation null", [](Model& m) { m.root["nodes"][0]["translation"] = {1, nullptr}; }, ErrorKind::Schema,
       {"model import: a node vector holds a non-number"}},
      {"missing mesh", [](Model& m) { m.root["nodes"][0]["mesh"] = 3; }, ErrorKind::Schema,
       {"model import: a node names mesh 3, which the file does not hold"}},
      {"no primitives", [](Model& m) { m.root["meshes"][0].erase("primitives"); }, ErrorKind::Schema,
       {"model import: mesh 'tri' has no primitives"}},
      {"empty primitives", [](Model& m) { m.root["meshes"][0]["primitives"] = json::array(); }, ErrorKind::Schema,
       {"model import: the meshes hold no primitives"}},
      {"strip", [prim](Model& m) { prim(m)["mode"] = 5; }, ErrorKind::Unsupported,
       {"model import: mesh 'tri' primitive 0 has mode 5; only triangles (4) are read"}},
      {"no attributes", [prim](Model& m) { prim(m)["attributes"] = json::array(); }, ErrorKind::Schema, {P + ": no attributes"}},
      {"position not an index", [attrs](Model& m) { attrs(m)["POSITION"] = "0"; }, ErrorKind::Schema,
       {P + ": no POSITION attribute"}},
      {"no normals", [attrs](Model& m) { attrs(m).erase("NORMAL"); }, ErrorKind::Unsupported,
       {P + ": no NORMAL attribute; export the mesh with normals"}},
      {"empty positions", [](Model& m) { m.root["accessors"][0]["count"] = 0; }, ErrorKind::Schema, {P + ": POSITION is empty"}},
      {"normal count", [](Model& m) { m.root["accessors"][1]["count"] = 2; }, ErrorKind::Schema,
       {P + ": NORMAL has 2 entries, POSITION 3"}},
      {"uv count", [](Model& m) { m.root["accessors"][2]["count"] = 1; }, ErrorKind::Schema,
       {P + ": TEXCOORD_0 has 1 entries, POSITION 3"}},
      {"position is VEC2", [](Model& m) { m.root["accessors"][0]["type"] = "VEC2"; }, ErrorKind::Schema,
       {"model import: accessor 0 has 2 components, expected 3", P + ": POSITION"}},
      {"quantised normals", [](Model& m) { m.root["accessors"][1]["componentType"] = kU16; }, ErrorKind::Unsupported,
       {"model import: accessor 1 is not FLOAT; quantised geometry is not read", P + ": NORMAL"}},
      {"missing accessor", [attrs](Model& m) { attrs(m)["TEXCOORD_0"] = 40; }, ErrorKind::Schema,
       {"model import: accessor 40 is not in the file", P + ": TEXCOORD_0"}},
      {"sparse", [](Model& m) { m.root["accessors"][0].erase("bufferView"); }, ErrorKind::Schema,
       {"model import: accessor 0 has no bufferView (a sparse accessor is not read)", P + ": POSITION"}},
      {"missing view", [](Model& m) { m.root["accessors"][0]["bufferView"] = 9; }, ErrorKind::Schema,
       {"model import: accessor 0 names bufferView 9, which is not in the file", P + ": POSITION"}},
      {"matrix type", [](Model& m) { m.root["accessors"][0]["type"] = "MAT4"; }, ErrorKind::Unsupported,
       {"model import: accessor 0 has type 'MAT4'", P + ": POSITION"}},
      {"no component type", [](Model& m) { m.root["accessors"][0]["componentType"] = -1; }, ErrorKind::Schema,
       {"model import: accessor 0 has no componentType", P + ": POSITION"}},
      {"signed shorts", [](Model& m) { m.root["accessors"][3]["componentType"] = 5122; }, ErrorKind::Unsupported,
       {"model import: accessor 3 componentType 5122 is not read", P + ": indices"}},
      {"no count", [](Model& m) { m.root["accessors"][0].erase("count"); }, ErrorKind::Schema,
       {"model import: accessor 0 has no count", P + ": POSITION"}},
      {"past the chunk", [](Model& m) { m.root["accessors"][0]["byteOffset"] = 80; }, ErrorKind::Parse,
       {"model import: accessor 0 reads 80..116 of a 102-byte binary chunk", P + ": POSITION"}},
      {"offset overflow", [](Model& m) { m.root["bufferViews"][0]["byteOffset"] = std::numeric_limits<std::uint64_t>::max();
                                         m.root["accessors"][0]["byteOffset"] = 1; },
       ErrorKind::Limit, {"model import: an accessor offset overflows", P + ": POSITION"}},
      {"span overflow", [](Model& m) { m.root["accessors"][0]["count"] = std::uint64_t{1} << 62; }, ErrorKind::Limit,
       {"model import: an accessor's span overflows", P + ": POSITION"}},
      {"float indices", [](Model& m) { m.root["accessors"][3]["componentType"] = kF32; m.root["accessors"][3]["count"] = 1; }, ErrorKind::Unsupported,
       {"model import: indices accessor 3 is not an unsigned integer", P + ": indices"}},
      {"vector indices", [](Model& m) { m.root["accessors"][3]["type"] = "VEC3"; m.root["accessors"][3]["count"] = 1; },
       ErrorKind::Schema, {"model import: indices accessor 3 is not SCALAR", P + ": indices"}},
      {"two indices", [](Model& m) { m.root["accessors"][3]["count"] = 2; }, ErrorKind::Schema,
       {P + ": 2 indices are not a whole number of triangles"}},
      {"index past the vertices", [](Model& m) { m.root["accessors"][0]["count"] = 2; m.root["accessors"][1]["count"] = 2;
                                                 m.root["accessors"][2]["count"] = 2; },
       ErrorKind::Schema, {P + ": index 2 is past the 2 vertices"}},
      {"skin data without skin", [attrs](Model& m) { attrs(m)["JOINTS_0"] = 3; }, ErrorKind::Schema,
       {P + ": the primitive carries skin data but its node names no skin"}},
      {"no skins", [](Model& m) { m.root["nodes"][0]["skin"] = 0; }, ErrorKind::Schema,
       {"model import: a node names skin 0, but the file has no skins"}},
      {"missing skin", [](Model& m) { m.root["nodes"][0]["skin"] = 1; m.root["skins"] = json::parse(R"([{"joints":[]}])"); },
       ErrorKind::Schema, {"model import: skin 1 is not in the file"}},
      {"skin without joints", [](Model& m) { m.root["nodes"][0]["skin"] = 0; m.root["skins"] = json::parse(R"([{}])"); },
       ErrorKind::Schema, {"model import: skin 0 names no joints"}},
      {"257 joints", [](Model& m) { m.root["nodes"][0]["skin"] = 0; m.root["skins"] = {{{"joints", std::vector<int>(257, 0)}}}; },
       ErrorKind::Limit, {"model import: skin 0 has 257 joints, over the 256 the engine allows for animated mesh computation"}},
  };
  for (const auto& c : cases) {
    Model m = Model::placed_triangle();
    c.edit(m);
    EXPECT_EQ(failure(m.read()), std::make_pair(c.kind, c.lines)) << c.name;
  }
}

// A triangle placed by a skinned node, with JOINTS_0 and WEIGHTS_0 from the
// given lists (four entries per vertex), for the skin data checks.
Model skinned_triangle(const std::vector<std::uint16_t>& joints, const std::vector<float>& weights) {
  Model m;
  json p = m.triangle();
  p["attributes"]["JOINTS_0"] = m.shorts(joints, "VEC4", 4);
  p["attributes"]["WEIGHTS_0"] = m.floats(weights, "VEC4", 4);
  m.node({{"mesh", m.mesh(p)}, {"skin", 0}});
  m.node({{"name", "root"}});
  m.root["skins"] = json::parse(R"([{"joints":[1]}])");
  m.root["scenes"] = json::parse(R"([{"nodes":[0]}])");
  return m;
}

TEST(ModelImport, ChecksSkinData) {
  const std::string P = "model import: mesh 'tri' primitive 0";
  const std::vector<std::uint16_t> zeros(12, 0);
  const std::vector<float> ones{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const struct {
    const char* name;
    std::vector<std::uint16_t> joints;
    std::vector<float> weights;
    std::function<void(Model&)> edit;
    ErrorKind kind;
    std::vector<std::string> lines;
  } cases[] = {
      {"negative zero passes", zeros, {-0.0f, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {}, ErrorKind::Internal, {"<succeeded>"}},
      {"negative weight", zeros, {1, 0, 0, 0, 1, -0.001f, 0, 0, 1, 0, 0, 0}, {}, ErrorKind::Schema,
       {P + ": WEIGHTS_0 entry 1 holds -0.001, which is not a weight"}},
      {"joint past the skin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0}, {},
       ErrorKind::Schema, {P + ": vertex 2 weights joint 1, past the skin's 1 joints"}},
      {"unweighted joint past the skin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0}, ones, {}, ErrorKind::Internal, {"<succeeded>"}},
      {"no weights", zeros, ones, [](Model& m) { m.root["meshes"][0]["primitives"][0]["attributes"].erase("WEIGHTS_0"); },
       ErrorKind::Schema, {P + ": skin data without WEIGHTS_0"}},
      {"no joints", zeros, ones, [](Model& m) { m.root["meshes"][0]["primitives"][0]["attributes"].erase("JOINTS_0"); },
       ErrorKind::Schema, {P + ": skin data without JOINTS_0"}},
      {"joints as VEC3", zeros, ones, [](Model& m) { m.root["accessors"][4]["type"] = "VEC3"; }, ErrorKind::Schema,
       {P + ": JOINTS_0 is not VEC4"}},
      {"float joints", zeros, ones, [](Model& m) { m.root["accessors"][4]["componentType"] = kF32; }, ErrorKind::Unsupported,
       {P + ": JOINTS_0 is not an unsigned integer"}},
      {"joint count", zeros, ones, [](Model& m) { m.root["accessors"][4]["count"] = 2; }, ErrorKind::Schema,
       {P + ": JOINTS_0 has 2 entries, POSITION 3"}},
      {"weights as 32-bit integers", zeros, ones, [](Model& m) { m.root["accessors"][5]["componentType"] = kU32; },
       ErrorKind::Unsupported, {P + ": WEIGHTS_0 is not float or a normalised integer"}},
      {"weights as SCALAR", zeros, ones, [](Model& m) { m.root["accessors"][5]["type"] = "SCALAR"; }, ErrorKind::Schema,
       {P + ": WEIGHTS_0 is not VEC4"}},
      {"weight count", zeros, ones, [](Model& m) { m.root["accessors"][5]["count"] = 4; }, ErrorKind::Parse,
       {"model import: accessor 5 reads 128..192 of a 176-byte binary chunk"}},
  };
  for (const auto& c : cases) {
    Model m = skinned_triangle(c.joints, c.weights);
    if (c.edit) c.edit(m);
    EXPECT_EQ(failure(m.read()), std::make_pair(c.kind, c.lines)) << c.name;
  }
}

TEST(ModelImport, ReadsStridedAccessors) {
  Model m = Model::placed_triangle();
  // Positions and normals interleaved in one view of stride 24; a smaller stride is replaced by the element size.
  Bytes b;
  for (int i = 0; i < 3; ++i) b.f32(static_cast<float>(i)).f32(1).f32(2).f32(0).f32(0).f32(1);
  b.zeros(12);  // an accessor spans count x stride bytes
  const auto interleaved = m.accessor(b, kF32, "VEC3", 3);
  m.root["bufferViews"].back()["byteStride"] = 24;
  m.root["accessors"].push_back(m.root["accessors"][interleaved]);
  m.root["accessors"].back()["byteOffset"] = 12;
  auto& attributes = m.root["meshes"][0]["primitives"][0]["attributes"];
  attributes["POSITION"] = interleaved;
  attributes["NORMAL"] = interleaved + 1;
  m.root["bufferViews"][2]["byteStride"] = 4;  // the uvs: VEC2 floats
  const auto model = m.read();
  ASSERT_TRUE(model.ok()) << model.error().display();
  const auto& v = model->submeshes[0].vertices;
  EXPECT_EQ(v[2].position, (V3{2, 2, 1}));
  EXPECT_EQ(v[2].normal, (V3{0, 1, 0}));
  EXPECT_EQ(v[2].uv, (std::array<float, 2>{2, 0.5f}));
}

TEST(ModelImport, RefusesOtherContainers) {
  const std::string text = R"({"asset":{"version":"2.0"}})";
  EXPECT_EQ(failure(read_model(fixture::bytes_of(text))).second,
            (std::vector<std::string>{"hd glb magic 0x7361227b is not 'glTF'", "model import: glb container"}));
  Model m = Model::placed_triangle();
  const auto no_bin = fixture::glb({{fixture::kJson, fixture::bytes_of(m.root.dump())}});
  EXPECT_EQ(failure(read_model(no_bin)),
            std::make_pair(ErrorKind::Parse, std::vector<std::string>{"model import: accessor 0 reads 0..36 of a 0-byte binary chunk",
                                                                      "model import: mesh 'tri' primitive 0: POSITION"}));
  const auto bad_json = fixture::glb({{fixture::kJson, fixture::bytes_of("{\"asset\":")}});
  const auto e = failure(read_model(bad_json));
  EXPECT_EQ(e.first, ErrorKind::Parse);
  ASSERT_EQ(e.second.size(), 2u);
  EXPECT_EQ(e.second[0], "model import: glb JSON chunk");
}

TEST(ModelImport, EnforcesCounts) {
  // 65535 vertices read; one more is over the 16-bit index cap.
  for (const std::size_t n : {std::size_t{65535}, std::size_t{65536}}) {
    Model m;
    std::vector<V3> positions(n, V3{0, 0, 0});
    json p = m.primitive(positions);
    p.erase("indices");
    m.node({{"mesh", m.mesh(p)}});
    const auto model = m.read();
    if (n == 65535) {
      ASSERT_TRUE(model.ok()) << model.error().display();
      EXPECT_EQ(model->submeshes[0].indices.size(), n);
      EXPECT_EQ(model->submeshes[0].indices.back(), n - 1);
    } else {
      EXPECT_EQ(failure(model), std::make_pair(ErrorKind::Limit, std::vector<std::string>{
          "model import: mesh 'tri' primitive 0: 65536 vertices, over the game's 16-bit index cap 65535"}));
    }
  }
  // 4096 submeshes read; the 4097th fails.
  for (const std::size_t n : {std::size_t{4096}, std::size_t{4097}}) {
    Model m = Model::placed_triangle();
    m.root["meshes"][0]["primitives"] = json(std::vector<json>(n, m.root["meshes"][0]["primitives"][0]));
    const auto model = m.read();
    if (n == 4096) {
      ASSERT_TRUE(model.ok()) << model.error().display();
      EXPECT_EQ(model->submeshes.size(), n);
    } else {
      EXPECT_EQ(failure(model), std::make_pair(ErrorKind::Limit, std::vector<std::string>{"model import: more than 4096 submeshes"}));
    }
  }
  // A chain of 65 nodes is read; shared children that would multiply the walk are cut off.
  Model chain = Model::placed_triangle();
  for (int i = 1; i <= 64; ++i) chain.node({{"children", {i - 1}}});
  chain.root["scenes"] = json::parse(R"([{"nodes":[64]}])");
  EXPECT_TRUE(chain.read().ok());
  Model fan = Model::placed_triangle();
  for (int i = 1; i <= 40; ++i) fan.node({{"children", {i - 1, i - 1}}});
  fan.root["scenes"] = json::parse(R"([{"nodes":[40]}])");
  EXPECT_EQ(failure(fan.read()),
            std::make_pair(ErrorKind::Limit, std::vector<std::string>{"model import: the scene places more than 65536 nodes"}));
}

// One mesh placed by 1,024 nodes. Its accessors are decoded once for every
// placement, and the copies the placements make count against the import's
// budgets, which are checked before anything is decoded.
TEST(ModelImport, ManyPlacementsOfOneMeshStayWithinTheBudget) {
  const auto placed_by = [](Model& m, json primitive, std::size_t nodes) {
    const std::size_t mesh = m.mesh(std::move(primitive));
    for (std::size_t i = 0; i < nodes; ++i) m.node({{"mesh", mesh}});
  };
  // 65,535 positions, which serve as the normals too, without indices: an
  // 800 KB file that would place 67 million vertices.
  Model vertices;
  {
    std::vector<float> pos(std::size_t{65535} * 3);
    for (std::size_t i = 0; i < pos.size(); ++i) pos[i] = static_cast<float>(i % 1000) + 1.0f;
    const std::size_t a = vertices.floats(pos, "VEC3", 3);
    placed_by(vertices, {{"attributes", {{"POSITION", a}, {"NORMAL", a}}}}, 1024);
  }
  // A triangle drawn by 196,605 one-byte indices: 200 KB for 200 million.
  Model indices;
  {
    json p = indices.triangle();
    Bytes many;
    many.zeros(196'605);
    p["indices"] = indices.accessor(many, kU8, "SCALAR", 196'605);
    placed_by(indices, p, 1024);
  }
  Model shared;
  placed_by(shared, shared.triangle(), 1024);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::string error;  // empty: reads
  };
  const std::vector<Case> cases = {
      {"vertices", vertices.file(), "model import: the placed meshes hold more than the import's budget of 4194304 vertices"},
      {"indices", indices.file(), "model import: the placed meshes hold more than the import's budget of 12582912 indices"},
      {"a placed triangle", shared.file(), ""},
  };
  for (const auto& c : cases) {
    const rw_core::testkit::AllocationPeak heap;
    const auto model = read_model(c.file);
    if (c.error.empty()) {
      ASSERT_TRUE(model.ok()) << c.what << ": " << model.error().display();
      ASSERT_EQ(model->submeshes.size(), 1024u);
      EXPECT_EQ(model->vertex_count(), 3u * 1024u);
      EXPECT_EQ(model->submeshes.back().vertices[0].position, (V3{1, 3, 2}));
      // The copies themselves and little more.
      EXPECT_LE(heap.peak(), 1024 * (sizeof(rw_assets::modelimport::ImportSubMesh) + 3 * sizeof(rw_assets::modelimport::ImportVertex) + 64) +
                                 8 * c.file.size() + (1 << 20));
    } else {
      EXPECT_EQ(failure(model), std::make_pair(ErrorKind::Limit, std::vector<std::string>{c.error})) << c.what;
      // Nothing was decoded: the container's copy and its JSON document.
      EXPECT_LE(heap.peak(), 2 * c.file.size() + (1 << 20)) << c.what;
    }
  }
}

// A skinned model and its skeleton, from the file to the game's mesh and palette.
TEST(ModelImport, SkinnedModelConvertsAgainstASkeleton) {
  Model m;
  json p = m.triangle();
  p["attributes"]["JOINTS_0"] = m.shorts({0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 2, 0}, "VEC4", 4);
  p["attributes"]["WEIGHTS_0"] = m.floats({0.6f, 0.3f, 0, 0, 1, 0, 0, 0, 0.25f, 0.25f, 0.5f, 0}, "VEC4", 4);
  m.node({{"mesh", m.mesh(p, "body")}, {"skin", 0}});
  m.node({{"name", "Spine"}, {"children", {2}}});
  m.node({{"name", "hip"}});
  m.node({{"name", "Hand"}});
  m.root["skins"] = json::parse(R"([{"joints":[1,2,3]}])");
  m.root["scenes"] = json::parse(R"([{"nodes":[0,1]}])");
  const auto model = m.read();
  ASSERT_TRUE(model.ok()) << model.error().display();

  const std::string bor = "[AnimData]\n{\n  [B0] {\n    N = \"Hip\"\n    F = -1\n  }\n"
                          "  [B1] {\n    N = \"Neck\"\n    F = 0\n  }\n  [B2] {\n    N = \"spine\"\n    F = 0\n  }\n"
                          "  [B3] {\n    N = \"HAND\"\n    F = 2\n  }\n}\n";
  const auto skeleton = rw_assets::modelimport::skeleton_bone_names(fixture::bytes_of(bor));
  ASSERT_TRUE(skeleton.ok()) << skeleton.error().display();
  const auto out = rw_assets::modelimport::to_msb(*model, *skeleton);
  ASSERT_TRUE(out.ok()) << out.error().display();
  EXPECT_TRUE(out->warnings.empty());
  EXPECT_EQ(out->bones, (std::vector<std::uint16_t>{0, 2, 3}));

  const auto doc = rw_assets::MsbDocument::parse(out->msb);
  ASSERT_TRUE(doc.ok()) << doc.error().display();
  const auto audit = doc->audit();
  EXPECT_TRUE(audit.failures.empty());
  EXPECT_EQ(audit.triangles, 1u);
  const auto& v = doc->submeshes[0].vertices;
  // Palette in order of use: spine (2), hip (0), hand (3).
  EXPECT_EQ(v[0].bone_indices, (std::array<std::uint8_t, 4>{0, 1, 0, 0}));
  EXPECT_EQ(v[0].bone_weights, (std::array<std::uint8_t, 4>{170, 85, 0, 0}));
  EXPECT_EQ(v[2].bone_indices, (std::array<std::uint8_t, 4>{0, 1, 2, 0}));
  EXPECT_EQ(v[2].bone_weights, (std::array<std::uint8_t, 4>{64, 64, 127, 0}));
  EXPECT_EQ(v[0].position, (V3{1, 3, 2}));
  const auto bsi = rw_assets::BsiDocument::parse(*out->bsi);
  ASSERT_TRUE(bsi.ok()) << bsi.error().display();
  EXPECT_EQ(bsi->first_palette, (std::vector<std::uint32_t>{2, 0, 3}));
}

}  // namespace
