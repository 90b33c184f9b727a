#include "rw/assets/hdmesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace {

using fixture::Bytes;
using fixture::failure;
using nlohmann::json;
using rw_assets::HdMesh;
using rw_assets::HdSkin;
using rw_assets::HdSubMesh;
using rw_assets::HdVertex;
using rw_core::ErrorKind;

using fixture::Chunk;
using fixture::glb;
using fixture::kBin;
using fixture::kJson;

// ---- test-side document builder ----

// A document's JSON chunk and binary data, laid out from the accessor table.
struct Doc {
  json root;
  Bytes bin;

  Doc() {
    root = json::parse(R"({"asset":{"extras":{"rw_schema":"emberlane.hdmesh.v1"}},"accessors":[],"bufferViews":[],
                           "meshes":[{"primitives":[]}]})");
  }

  // One view of `data` and an accessor of `count` elements over it.
  std::size_t block(const std::vector<std::uint8_t>& data, std::size_t count) {
    const std::size_t offset = bin.size();
    bin.raw(data);
    root["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", data.size()}});
    root["accessors"].push_back({{"bufferView", root["bufferViews"].size() - 1}, {"count", count}});
    return root["accessors"].size() - 1;
  }
  std::size_t floats(const std::vector<float>& values, std::size_t width) {
    Bytes b;
    for (float f : values) b.f32(f);
    return block(b.v, values.size() / width);
  }
  std::size_t words(const std::vector<std::uint32_t>& values) {
    Bytes b;
    for (auto w : values) b.u32(w);
    return block(b.v, values.size());
  }

  // A primitive of `n` vertices at x = 0..n-1 with the given indices.
  json& primitive(std::size_t n, const std::vector<std::uint32_t>& indices) {
    std::vector<float> pos, nrm, uv;
    for (std::size_t i = 0; i < n; ++i) {
      pos.insert(pos.end(), {static_cast<float>(i), 1.0f, -2.0f});
      nrm.insert(nrm.end(), {0.0f, 0.0f, 1.0f});
      uv.insert(uv.end(), {0.25f, 0.75f});
    }
    json p = {{"attributes", {{"POSITION", floats(pos, 3)}, {"NORMAL", floats(nrm, 3)}, {"TEXCOORD_0", floats(uv, 2)}}},
              {"indices", words(indices)}};
    auto& list = root["meshes"][0]["primitives"];
    list.push_back(std::move(p));
    return list.back();
  }

  // Joints and weights for every vertex of `p`.
  void skin(json& p, const std::vector<std::array<std::uint8_t, 4>>& joints) {
    Bytes j;
    std::vector<float> w;
    for (const auto& e : joints) {
      for (auto x : e) j.u8(x);
      w.insert(w.end(), {0.5f, 0.5f, 0.0f, 0.0f});
    }
    p["attributes"]["JOINTS_0"] = block(j.v, joints.size());
    p["attributes"]["WEIGHTS_0"] = floats(w, 4);
  }

  std::vector<std::uint8_t> file() const {
    const std::string text = root.dump();
    return glb({{kJson, fixture::bytes_of(text)}, {kBin, bin.v}});
  }
};

// ---- container ----

TEST(HdMeshContainer, RefusesBrokenContainers) {
  const auto json_chunk = Chunk{kJson, fixture::bytes_of("{}")};
  auto bad_magic = glb({json_chunk});
  bad_magic[0] = 'G';
  auto past = glb({json_chunk});
  past[12] = 200;  // the JSON chunk's length
  const std::vector<fixture::ErrorCase> cases = {
      {"short", std::vector<std::uint8_t>(11, 0), ErrorKind::Parse, {"hd glb is shorter than its header"}},
      {"magic", bad_magic, ErrorKind::Parse, {"hd glb magic 0x46546c47 is not 'glTF'"}},
      {"version", glb({json_chunk}, {}, 1), ErrorKind::Unsupported, {"hd glb version 1, only 2 is read"}},
      {"declared past end", glb({json_chunk}, 100), ErrorKind::Parse, {"hd glb declares 100 bytes but only 22 are present"}},
      {"header only", glb({}), ErrorKind::Parse, {"hd glb has no JSON chunk"}},
      {"19 declared", glb({json_chunk}, 19), ErrorKind::Parse, {"hd glb has no JSON chunk"}},
      {"bin only", glb({{kBin, {1, 2, 3, 4}}}), ErrorKind::Parse, {"hd glb has no JSON chunk"}},
      {"chunk past container", past, ErrorKind::Parse, {"hd glb chunk runs past the container"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure(rw_assets::split_container(c.file)), std::make_pair(c.kind, c.lines)) << c.name;
    EXPECT_EQ(failure(rw_assets::read_glb(c.file)), std::make_pair(c.kind, c.lines)) << c.name;
  }
}

TEST(HdMeshContainer, TakesChunksInAnyOrderAndTheLaterOfTwo) {
  auto file = glb({{kBin, {9}}, {0x12345678, {7, 7}}, {kJson, fixture::bytes_of("[1]")}, {kBin, {1, 2}}});
  file.insert(file.end(), {0xAA, 0xBB});  // beyond the declared length
  auto chunks = rw_assets::split_container(file);
  ASSERT_TRUE(chunks.ok()) << chunks.error().display();
  EXPECT_EQ(chunks->json, fixture::bytes_of("[1]"));
  EXPECT_EQ(chunks->bin, (std::vector<std::uint8_t>{1, 2}));

  auto no_bin = rw_assets::split_container(glb({{kJson, fixture::bytes_of("{}")}}));
  ASSERT_TRUE(no_bin.ok());
  EXPECT_TRUE(no_bin->bin.empty());

  // A chunk whose data runs past the declared length (but not the bytes) ends the walk.
  auto cut = glb({{kJson, fixture::bytes_of("{}")}, {kBin, {1, 2, 3, 4}}});
  const auto declared = static_cast<std::uint32_t>(cut.size() - 2);
  cut[8] = static_cast<std::uint8_t>(declared);
  ASSERT_TRUE(rw_assets::split_container(cut).ok());
}

// ---- reading ----

TEST(HdMeshRead, ReadsSubmeshesSkinBonesTexturesAndBounds) {
  Doc d;
  auto& p0 = d.primitive(3, {0, 1, 2});
  p0["material"] = 1;
  d.skin(p0, {{0, 1, 0, 0}, {1, 1, 1, 1}, {2, 0, 0, 0}});
  d.primitive(4, {3, 2, 1, 0, 1, 2})["material"] = 7;  // past the materials: no texture
  d.root["materials"] = json::parse(
      R"([{"name":"plain"},{"name":"ignored","extras":{"rw_texture":"hd_tex"}},{"name":"named","extras":{"rw_texture":1}}])");
  d.primitive(3, {0, 1, 2})["material"] = 2;
  d.root["nodes"] = json::parse(R"([{"name":"root"},{"name":5},{"name":"spine"}])");
  d.root["skins"] = json::parse(R"([{"joints":[0,1,2.0,9]}])");  // 2.0 is not a node index
  const auto mesh = rw_assets::read_glb(d.file());
  ASSERT_TRUE(mesh.ok()) << mesh.error().display();

  ASSERT_EQ(mesh->submeshes.size(), 3u);
  EXPECT_EQ(mesh->submeshes[2].texture, "named");
  const auto& s0 = mesh->submeshes[0];
  ASSERT_EQ(s0.vertices.size(), 3u);
  EXPECT_EQ(s0.vertices[2].position, (std::array<float, 3>{2, 1, -2}));
  EXPECT_EQ(s0.vertices[2].normal, (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(s0.vertices[2].uv, (std::array<float, 2>{0.25f, 0.75f}));
  EXPECT_EQ(s0.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  ASSERT_TRUE(s0.skin.has_value());
  EXPECT_EQ((*s0.skin)[1].joints, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
  EXPECT_EQ((*s0.skin)[1].weights, (std::array<float, 4>{0.5f, 0.5f, 0, 0}));
  EXPECT_EQ(s0.texture, "hd_tex");
  EXPECT_FALSE(mesh->submeshes[1].skin.has_value());
  EXPECT_FALSE(mesh->submeshes[1].texture.has_value());

  std::vector<std::string> names;
  for (const auto& b : mesh->bones) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"root", "bone", "bone", "bone"}));
  EXPECT_EQ(mesh->bounds[0], (std::array<float, 3>{0, 1, -2}));
  EXPECT_EQ(mesh->bounds[1], (std::array<float, 3>{3, 1, -2}));
}

TEST(HdMeshRead, SourceBoundsReplaceComputedOnesOnlyWhenWellFormed) {
  const char* cases[] = {
      R"([[1,2,3],[4,5,6],"extra"])",  // taken
      R"([[1,2,3],[4,5,1e39]])",       // above the float range
      R"([[1,2,3],[4,5]])",            // short point
      R"([[1,2,3]])",                  // one corner
      R"([[1,2,"3"],[4,5,6]])",        // not a number
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Doc d;
    d.primitive(2, {});
    d.root["asset"]["extras"]["rw_source_bounds"] = json::parse(cases[i]);
    const auto mesh = rw_assets::read_glb(d.file());
    ASSERT_TRUE(mesh.ok()) << mesh.error().display();
    const bool taken = i == 0;
    const std::array<float, 3> lo = taken ? std::array<float, 3>{1, 2, 3} : std::array<float, 3>{0, 1, -2};
    const std::array<float, 3> hi = taken ? std::array<float, 3>{4, 5, 6} : std::array<float, 3>{1, 1, -2};
    EXPECT_EQ(mesh->bounds[0], lo) << i;
    EXPECT_EQ(mesh->bounds[1], hi) << i;
  }
}

TEST(HdMeshRead, EmptyMeshesHaveZeroBounds) {
  Doc empty_primitive;
  auto& p = empty_primitive.primitive(0, {});
  p["attributes"]["POSITION"] = empty_primitive.block({}, 0);
  empty_primitive.root["bufferViews"].back().erase("byteLength");
  Doc no_primitive;
  for (const auto& d : {empty_primitive, no_primitive}) {
    const auto mesh = rw_assets::read_glb(d.file());
    ASSERT_TRUE(mesh.ok()) << mesh.error().display();
    EXPECT_EQ(mesh->bounds[0], (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(mesh->bounds[1], (std::array<float, 3>{0, 0, 0}));
  }
}

TEST(HdMeshRead, RefusesMalformedDocuments) {
  struct Case {
    const char* name;
    std::function<void(Doc&)> edit;
    ErrorKind kind;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"no schema", [](Doc& d) { d.root["asset"].erase("extras"); }, ErrorKind::Schema,
       "hd glb carries no asset.extras.rw_schema"},
      {"schema case", [](Doc& d) { d.root["asset"]["extras"]["rw_schema"] = "Emberlane.hdmesh.v1"; }, ErrorKind::Schema,
       "hd glb schema 'Emberlane.hdmesh.v1' is not 'emberlane.hdmesh.v1'"},
      {"no accessors", [](Doc& d) { d.root["accessors"] = json::object(); }, ErrorKind::Schema,
       "hd glb has no accessors array"},
      {"no views", [](Doc& d) { d.root.erase("bufferViews"); }, ErrorKind::Schema, "hd glb has no bufferViews array"},
      {"no primitives", [](Doc& d) { d.root["meshes"].push_back(json::object()); }, ErrorKind::Schema,
       "hd glb mesh has no primitives"},
      {"no attributes", [](Doc& d) { d.root["meshes"][0]["primitives"][0].erase("attributes"); }, ErrorKind::Schema,
       "hd glb primitive has no attributes"},
      {"float accessor index", [](Doc& d) { d.root["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 1.0; },
       ErrorKind::Schema, "hd glb primitive has no NORMAL accessor"},
      {"no indices", [](Doc& d) { d.root["meshes"][0]["primitives"][0]["indices"] = -1; }, ErrorKind::Schema,
       "hd glb primitive has no indices"},
      {"joints without weights",
       [](Doc& d) {
         d.skin(d.root["meshes"][0]["primitives"][0], {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
         d.root["meshes"][0]["primitives"][0]["attributes"].erase("WEIGHTS_0");
       },
       ErrorKind::Schema, "hd glb primitive has no WEIGHTS_0 accessor"},
      {"accessor out of range", [](Doc& d) { d.root["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 99; },
       ErrorKind::Schema, "hd glb accessor 99 is out of range"},
      {"no bufferView", [](Doc& d) { d.root["accessors"][0].erase("bufferView"); }, ErrorKind::Schema,
       "hd glb accessor has no bufferView"},
      {"no count", [](Doc& d) { d.root["accessors"][0]["count"] = "3"; }, ErrorKind::Schema,
       "hd glb accessor has no count"},
      {"view absent", [](Doc& d) { d.root["accessors"][0]["bufferView"] = 50; }, ErrorKind::Schema,
       "hd glb accessor 0 bufferView 50 absent"},
      {"strided view with spare bytes",
       [](Doc& d) {
         d.root["bufferViews"][0]["byteStride"] = 16;
         d.root["bufferViews"][0]["byteLength"] = 48;
       },
       ErrorKind::Schema, "hd glb accessor 0 declares 3 elements (36 bytes) but its bufferView holds 48"},
      {"count overflow", [](Doc& d) { d.root["accessors"][0]["count"] = std::numeric_limits<std::uint64_t>::max() / 4; },
       ErrorKind::Limit, "hd glb accessor byte count overflows"},
      {"slice overflow",
       [](Doc& d) { d.root["bufferViews"][0]["byteOffset"] = std::numeric_limits<std::uint64_t>::max() - 10; },
       ErrorKind::Limit, "hd glb accessor slice overflows"},
      {"slice past bin", [](Doc& d) { d.root["bufferViews"][0]["byteOffset"] = 100; }, ErrorKind::Parse,
       "hd glb accessor 0 slice 100..136 is out of the binary chunk"},
      {"counts differ",
       [](Doc& d) { d.root["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] = d.floats({0, 0}, 2); },
       ErrorKind::Schema, "hd glb primitive POSITION/NORMAL/TEXCOORD_0 counts differ"},
      {"skin count differs",
       [](Doc& d) {
         auto& p = d.root["meshes"][0]["primitives"][0];
         d.skin(p, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
         p["attributes"]["WEIGHTS_0"] = d.floats({1, 0, 0, 0}, 4);
       },
       ErrorKind::Schema, "hd glb skin attribute counts differ from POSITION"},
      {"index past vertices", [](Doc& d) { d.root["meshes"][0]["primitives"][0]["indices"] = d.words({0, 1, 3}); },
       ErrorKind::Schema, "hd glb index 3 is not below the vertex count 3"},
      {"partial triangle", [](Doc& d) { d.root["meshes"][0]["primitives"][0]["indices"] = d.words({0, 1}); },
       ErrorKind::Schema, "hd glb index count 2 is not a multiple of 3"},
      {"joint past bones",
       [](Doc& d) {
         d.root["nodes"] = json::parse(R"([{"name":"a"}])");
         d.root["skins"] = json::parse(R"([{"joints":[0]}])");
         d.skin(d.root["meshes"][0]["primitives"][0], {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}});
       },
       ErrorKind::Schema, "hd glb joint 1 is not below the bone count 1"},
  };
  for (const auto& c : cases) {
    Doc d;
    d.primitive(3, {0, 1, 2});
    c.edit(d);
    EXPECT_EQ(failure(rw_assets::read_glb(d.file())), std::make_pair(c.kind, std::vector<std::string>{c.line}))
        << c.name;
  }

  const auto syntax = rw_assets::read_glb(glb({{kJson, fixture::bytes_of("{\"asset\":")}}));
  ASSERT_FALSE(syntax.ok());
  EXPECT_EQ(syntax.error().kind(), ErrorKind::Parse);
  ASSERT_EQ(syntax.error().context().size(), 2u);
  EXPECT_EQ(syntax.error().context()[0], "hd glb JSON chunk");
}

// ---- writing ----

HdSubMesh triangle(std::optional<std::string> texture = {}) {
  HdSubMesh s;
  s.vertices = {HdVertex{{0.1f, -2, 3}, {0, 0, 1}, {0, 1}}, HdVertex{{4, 5, -6}, {0, 1, 0}, {1, 0}},
                HdVertex{{-7, 8, 9.5f}, {1, 0, 0}, {0.5f, 0.5f}}};
  s.indices = {0, 2, 1};
  s.texture = std::move(texture);
  return s;
}

struct Written {
  std::vector<std::uint8_t> file;
  std::string text;
  json doc;
  std::vector<std::uint8_t> bin;
};

// Takes the written file apart by its byte layout.
Written written(const HdMesh& mesh) {
  auto bytes = rw_assets::write_glb(mesh);
  EXPECT_TRUE(bytes.ok()) << bytes.error().display();
  Written w{bytes.value(), {}, {}, {}};
  const auto u32 = [&w](std::size_t at) {
    return static_cast<std::uint32_t>(w.file[at] | w.file[at + 1] << 8 | w.file[at + 2] << 16 | w.file[at + 3] << 24);
  };
  EXPECT_EQ(u32(0), 0x46546C67u);
  EXPECT_EQ(u32(4), 2u);
  EXPECT_EQ(u32(8), w.file.size());
  const std::uint32_t json_length = u32(12);
  EXPECT_EQ(u32(16), kJson);
  EXPECT_EQ(json_length % 4, 0u);
  w.text.assign(w.file.begin() + 20, w.file.begin() + 20 + json_length);
  const std::size_t bin_at = 20 + json_length;
  const std::uint32_t bin_length = u32(bin_at);
  EXPECT_EQ(u32(bin_at + 4), kBin);
  EXPECT_EQ(bin_length % 4, 0u);
  EXPECT_EQ(bin_at + 8 + bin_length, w.file.size());
  w.bin.assign(w.file.begin() + static_cast<std::ptrdiff_t>(bin_at + 8), w.file.end());
  w.doc = json::parse(w.text);
  return w;
}

// A submesh read back: texture, indices and vertex bytes as written, and its
// skin exactly when it had an entry for every vertex.
void expect_read_back(const HdSubMesh& a, const HdSubMesh& b, std::size_t i) {
  EXPECT_EQ(b.texture, a.texture) << i;
  EXPECT_EQ(b.indices, a.indices) << i;
  ASSERT_EQ(b.vertices.size(), a.vertices.size()) << i;
  for (std::size_t v = 0; v < a.vertices.size(); ++v)
    EXPECT_EQ(std::memcmp(&a.vertices[v], &b.vertices[v], sizeof(HdVertex)), 0) << i << " " << v;
  const bool complete = a.skin && !a.skin->empty() && a.skin->size() == a.vertices.size();
  ASSERT_EQ(b.skin.has_value(), complete) << i;
  for (std::size_t v = 0; complete && v < a.vertices.size(); ++v) {
    EXPECT_EQ((*b.skin)[v].joints, (*a.skin)[v].joints) << i << " " << v;
    EXPECT_EQ((*b.skin)[v].weights, (*a.skin)[v].weights) << i << " " << v;
  }
}

TEST(HdMeshWrite, UnskinnedTriangleLayout) {
  HdMesh mesh;
  mesh.submeshes = {triangle()};
  mesh.bones = {{"ignored"}};  // bones without skin data: no skin
  mesh.bounds = {{{0.1f, -2, -3}, {1, 2, 3.25f}}};
  const auto w = written(mesh);

  // Compact with sorted keys: a sorted-map dump reproduces the text exactly.
  const auto end = w.text.find_last_not_of(' ');
  EXPECT_EQ(w.text.substr(0, end + 1), w.doc.dump());
  EXPECT_TRUE(w.text.rfind("{\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"max\":", 0) == 0)
      << w.text;
  EXPECT_EQ(w.doc["asset"]["generator"], "rw-meshhd (Emberlane ASSETS-03)");
  EXPECT_EQ(w.doc["asset"]["version"], "2.0");
  EXPECT_EQ(w.doc["asset"]["extras"]["rw_source_bounds"][1], json::parse("[1,2,3.25]"));

  EXPECT_EQ(w.doc["accessors"].size(), 4u);
  EXPECT_EQ(w.doc["accessors"][0]["min"], json::parse("[-7,-2,-6]"));
  EXPECT_EQ(w.doc["accessors"][0]["max"], json::parse("[4,8,9.5]"));
  // 0.1f widened to double, written so that it reads back as that double.
  EXPECT_EQ(w.doc["asset"]["extras"]["rw_source_bounds"][0][0].get<double>(), static_cast<double>(0.1f));
  EXPECT_NE(w.text.find("[[0.10000000149011612,-2.0,-3.0],"), std::string::npos);
  EXPECT_EQ(w.doc["accessors"][3], json::parse(R"({"bufferView":3,"componentType":5125,"count":3,"type":"SCALAR"})"));
  EXPECT_EQ(w.doc["bufferViews"], json::parse(R"([{"buffer":0,"byteLength":36,"byteOffset":0,"target":34962},
                                                  {"buffer":0,"byteLength":36,"byteOffset":36,"target":34962},
                                                  {"buffer":0,"byteLength":24,"byteOffset":72,"target":34962},
                                                  {"buffer":0,"byteLength":12,"byteOffset":96,"target":34963}])"));
  EXPECT_EQ(w.doc["buffers"], json::parse(R"([{"byteLength":108}])"));
  EXPECT_EQ(w.bin.size(), 108u);
  EXPECT_FALSE(w.doc.contains("skins"));
  EXPECT_EQ(w.doc["nodes"], json::parse(R"([{"name":"ignored"},{"mesh":0,"name":"hd_mesh"}])"));
  EXPECT_EQ(w.doc["scene"], 0);
  EXPECT_EQ(w.doc["scenes"], json::parse(R"([{"nodes":[1]}])"));
  EXPECT_EQ(w.doc["meshes"], json::parse(R"([{"name":"hd_mesh","primitives":
      [{"attributes":{"NORMAL":1,"POSITION":0,"TEXCOORD_0":2},"indices":3,"material":0}]}])"));
  EXPECT_NE(w.text.find(R"("materials":[{"extras":{"rw_texture":null},"name":"submesh_0","pbrMetallicRoughness":{"baseColorFactor":[1,1,1,1]}}])"),
            std::string::npos);

  const auto back = rw_assets::read_glb(w.file);
  ASSERT_TRUE(back.ok()) << back.error().display();
  EXPECT_TRUE(back->bones.empty());
  EXPECT_EQ(back->bounds, mesh.bounds);
  ASSERT_EQ(back->submeshes.size(), 1u);
  EXPECT_EQ(back->submeshes[0].indices, mesh.submeshes[0].indices);
  EXPECT_EQ(back->submeshes[0].vertices[0].position, mesh.submeshes[0].vertices[0].position);
  EXPECT_EQ(back->submeshes[0].vertices[2].uv, mesh.submeshes[0].vertices[2].uv);
  EXPECT_FALSE(back->submeshes[0].texture.has_value());
}

TEST(HdMeshWrite, SkinnedMeshRoundTrips) {
  HdMesh mesh;
  mesh.bones = {{"root"}, {"hand"}, {"h\xc3\xa9" "ad"}};
  mesh.submeshes = {triangle("skin_a"), triangle(), triangle("skin_c")};
  mesh.submeshes[1].vertices.push_back(HdVertex{{std::nanf(""), 1, 1}, {0, 0, 1}, {0, 0}});
  mesh.submeshes[1].indices.insert(mesh.submeshes[1].indices.end(), {3, 3, 0});
  for (auto& s : mesh.submeshes) {
    s.skin.emplace();
    for (std::size_t i = 0; i < s.vertices.size(); ++i)
      s.skin->push_back(HdSkin{{static_cast<std::uint8_t>(i % 3), 2, 0, 1}, {0.75f, 0.25f, 0, 1e-7f}});
  }
  mesh.bounds = {{{0.1f, 0.2f, 0.3f}, {1e30f, 2, 3}}};
  const auto w = written(mesh);
  EXPECT_EQ(w.doc["skins"], json::parse(R"([{"joints":[0,1,2],"name":"hd_skin"}])"));
  EXPECT_EQ(w.doc["nodes"][3], json::parse(R"({"mesh":0,"name":"hd_mesh","skin":0})"));
  EXPECT_EQ(w.doc["materials"][0]["name"], "skin_a");
  EXPECT_EQ(w.doc["materials"][1]["name"], "submesh_1");
  EXPECT_EQ(w.doc["accessors"].size(), 18u);
  EXPECT_EQ(w.doc["accessors"][3]["componentType"], 5121);
  for (const auto& view : w.doc["bufferViews"]) EXPECT_EQ(view["byteOffset"].get<std::uint64_t>() % 4, 0u);

  const auto back = rw_assets::read_glb(w.file);
  ASSERT_TRUE(back.ok()) << back.error().display();
  ASSERT_EQ(back->bones.size(), 3u);
  EXPECT_EQ(back->bones[2].name, "h\xc3\xa9" "ad");
  EXPECT_EQ(back->bounds, mesh.bounds);
  ASSERT_EQ(back->submeshes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) expect_read_back(mesh.submeshes[i], back->submeshes[i], i);
  EXPECT_EQ(w.doc["accessors"][6]["min"], json::parse("[-7,-2,-6]"));  // the NaN coordinate is passed over
}

TEST(HdMeshWrite, EachCompleteSkinIsKeptWhenAnySubmeshIsSkinned) {
  auto with_skin = [](std::size_t entries) {
    HdSubMesh s = triangle();
    s.skin = std::vector<HdSkin>(entries, HdSkin{{0, 0, 0, 0}, {1, 0, 0, 0}});
    return s;
  };
  struct Case {
    const char* name;
    HdMesh mesh;
    bool skinned;                    // the mesh node names a skin
    std::vector<bool> joints;        // per submesh: written with JOINTS_0 and WEIGHTS_0
  };
  const std::vector<Case> cases = {
      {"complete", HdMesh{{with_skin(3), with_skin(3)}, {{"b"}}, {}}, true, {true, true}},
      {"short skin", HdMesh{{with_skin(3), with_skin(2)}, {{"b"}}, {}}, true, {true, false}},
      {"one without skin", HdMesh{{with_skin(3), triangle()}, {{"b"}}, {}}, true, {true, false}},
      {"rigid first", HdMesh{{triangle(), with_skin(3)}, {{"b"}}, {}}, true, {false, true}},
      {"no skins", HdMesh{{triangle(), triangle()}, {{"b"}}, {}}, false, {false, false}},
      {"no bones", HdMesh{{with_skin(3)}, {}, {}}, false, {false}},
  };
  for (const auto& c : cases) {
    const auto w = written(c.mesh);
    EXPECT_EQ(w.doc.contains("skins"), c.skinned) << c.name;
    EXPECT_EQ(w.doc["nodes"].back().contains("skin"), c.skinned) << c.name;
    const auto& primitives = w.doc["meshes"][0]["primitives"];
    ASSERT_EQ(primitives.size(), c.joints.size()) << c.name;
    const auto back = rw_assets::read_glb(w.file);
    ASSERT_TRUE(back.ok()) << c.name << ": " << back.error().display();
    EXPECT_EQ(back->bones.size(), c.skinned ? 1u : 0u) << c.name;
    for (std::size_t i = 0; i < c.joints.size(); ++i) {
      EXPECT_EQ(primitives[i]["attributes"].contains("JOINTS_0"), c.joints[i]) << c.name << " " << i;
      EXPECT_EQ(primitives[i]["attributes"].contains("WEIGHTS_0"), c.joints[i]) << c.name << " " << i;
      EXPECT_EQ(back->submeshes[i].skin.has_value(), c.joints[i]) << c.name << " " << i;
    }
  }
}

TEST(HdMeshWrite, SkinnedAndRigidSubmeshesRoundTripIntact) {
  HdMesh mesh;
  mesh.bones = {{"root"}, {"arm"}};
  mesh.submeshes = {triangle("body"), triangle("sword")};
  const std::vector<HdSkin> skin = {HdSkin{{0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}}, HdSkin{{1, 0, 0, 0}, {0.25f, 0.75f, 0, 0}},
                                    HdSkin{{1, 1, 0, 0}, {1, 0, 0, 0}}};
  mesh.submeshes[0].skin = skin;
  const auto w = written(mesh);
  const auto back = rw_assets::read_glb(w.file);
  ASSERT_TRUE(back.ok()) << back.error().display();
  ASSERT_EQ(back->bones.size(), 2u);
  EXPECT_EQ(back->bones[1].name, "arm");
  ASSERT_EQ(back->submeshes.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) expect_read_back(mesh.submeshes[i], back->submeshes[i], i);
  EXPECT_TRUE(back->submeshes[0].skin.has_value());
  EXPECT_FALSE(back->submeshes[1].skin.has_value());
}

TEST(HdMeshWrite, EmptyMeshPadsJsonWithSpacesAndKeepsAnEmptyBinChunk) {
  const auto w = written(HdMesh{});
  EXPECT_EQ(w.doc["meshes"][0]["primitives"], json::array());
  EXPECT_EQ(w.doc["materials"], json::array());
  EXPECT_EQ(w.doc["accessors"], json::array());
  EXPECT_EQ(w.doc["bufferViews"], json::array());
  EXPECT_TRUE(w.bin.empty());
  const std::string compact = w.doc.dump();
  ASSERT_NE(compact.size() % 4, 0u) << "the case must need padding";
  EXPECT_EQ(w.text, compact + std::string(4 - compact.size() % 4, ' '));
  const auto back = rw_assets::read_glb(w.file);
  ASSERT_TRUE(back.ok()) << back.error().display();
  EXPECT_TRUE(back->submeshes.empty());
}

TEST(HdMeshWrite, RefusesMeshesItsReaderWouldRefuse) {
  HdMesh bad_index{{triangle()}, {}, {}};
  bad_index.submeshes[0].indices[1] = 3;
  HdMesh bad_joint{{triangle()}, {{"only"}}, {}};
  bad_joint.submeshes[0].skin = std::vector<HdSkin>(3);
  (*bad_joint.submeshes[0].skin)[2].joints[3] = 1;
  HdMesh bad_name{{triangle("\xff")}, {}, {}};
  EXPECT_EQ(failure(rw_assets::write_glb(bad_index)),
            std::make_pair(ErrorKind::Schema, std::vector<std::string>{"hd glb index 3 is not below the vertex count 3"}));
  EXPECT_EQ(failure(rw_assets::write_glb(bad_joint)),
            std::make_pair(ErrorKind::Schema, std::vector<std::string>{"hd glb joint 1 is not below the bone count 1"}));
  EXPECT_EQ(failure(rw_assets::write_glb(bad_name)),
            std::make_pair(ErrorKind::Schema, std::vector<std::string>{"hd glb names must be UTF-8 text"}));
}

}  // namespace
