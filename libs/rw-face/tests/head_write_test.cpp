#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "head_files.hpp"
#include "rw/face/head_asset.hpp"

namespace {

using head_files::head;
using head_files::primitive;
using nlohmann::json;
using rw_core::ErrorKind;
using rw_face::head_asset::HeadAsset;
using rw_face::head_asset::HeadPrimitive;
using rw_face::head_asset::Hide;
using rw_face::head_asset::PartKind;
using rw_face::head_asset::quantise;
using rw_face::head_asset::read_glb;
using rw_face::head_asset::TargetDelta;
using rw_face::head_asset::write_glb;
using rw_face::head_asset::write_glb_packed;

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// A written file taken apart by its byte layout.
struct Written {
  std::vector<std::uint8_t> bytes;
  std::string text;  // the JSON chunk, fill included
  json doc;
  std::vector<std::uint8_t> bin;

  explicit Written(std::vector<std::uint8_t> b) : bytes(std::move(b)) {
    EXPECT_EQ(u32_at(bytes, 0), 0x46546C67u);
    EXPECT_EQ(u32_at(bytes, 4), 2u);
    EXPECT_EQ(u32_at(bytes, 8), bytes.size());
    const std::uint32_t json_length = u32_at(bytes, 12);
    EXPECT_EQ(u32_at(bytes, 16), 0x4E4F534Au);
    text.assign(bytes.begin() + 20, bytes.begin() + 20 + json_length);
    doc = json::parse(text);
    const std::size_t at = 20 + json_length;
    const std::uint32_t bin_length = u32_at(bytes, at);
    EXPECT_EQ(u32_at(bytes, at + 4), 0x004E4942u);
    bin.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), bytes.end());
    EXPECT_EQ(bin.size(), bin_length);
  }

  const json& accessor(std::size_t i) const { return doc["accessors"][i]; }
  const json& attribute(std::size_t p, const char* name) const {
    return accessor(doc["meshes"][0]["primitives"][p]["attributes"][name]);
  }
  const json& target(std::size_t p, std::size_t k, const char* name) const {
    return accessor(doc["meshes"][0]["primitives"][p]["targets"][k][name]);
  }
  // The bytes of a view.
  std::vector<std::uint8_t> view(std::size_t v) const {
    const json& view = doc["bufferViews"][v];
    const std::size_t offset = view["byteOffset"], length = view["byteLength"];
    return {bin.begin() + static_cast<std::ptrdiff_t>(offset),
            bin.begin() + static_cast<std::ptrdiff_t>(offset + length)};
  }
};

Written written(const rw_core::Result<std::vector<std::uint8_t>>& r) {
  EXPECT_TRUE(r.ok()) << r.error().display();
  return Written(r.ok() ? *r : std::vector<std::uint8_t>{});
}

HeadAsset read_back(const std::vector<std::uint8_t>& bytes) {
  auto r = read_glb(bytes);
  EXPECT_TRUE(r.ok()) << r.error().display();
  return r.ok() ? *std::move(r) : HeadAsset{};
}

// ---- the document ----

TEST(HeadWrite, PlainDocumentLayout) {
  const HeadAsset a = head();
  const Written w = written(write_glb(a));
  const json& d = w.doc;
  // Compact, keys ascending, filled with spaces to a multiple of 4.
  EXPECT_EQ(w.text.size() % 4, 0u);
  EXPECT_EQ(w.text.substr(0, w.text.find_last_not_of(' ') + 1), d.dump());
  EXPECT_EQ(d["asset"]["generator"], "rw-face head_asset (Emberlane FACE-02-20)");
  EXPECT_EQ(d["asset"]["version"], "2.0");
  EXPECT_EQ(
      d["asset"]["extras"]["rw_face_head"],
      json::parse(
          R"({"hide":{"host_triangles":1200,"triangles":[[0,10,20],[2,0,5]]},"host":"hd_dwarf_head","version":1})"));
  EXPECT_EQ(
      d["nodes"],
      json::parse(R"([{"name":"Bip01 Head"},{"name":"Bip01 Neck"},{"mesh":0,"name":"hd_dwarf_head_face","skin":0}])"));
  EXPECT_EQ(d["scene"], 0);
  EXPECT_EQ(d["scenes"], json::parse(R"([{"nodes":[2]}])"));
  EXPECT_EQ(d["skins"], json::parse(R"([{"inverseBindMatrices":0,"joints":[0,1]}])"));
  EXPECT_EQ(d["meshes"][0]["extras"]["targetNames"], json::parse(R"(["jawOpen","tongueOut"])"));
  EXPECT_EQ(d["buffers"], json::array({{{"byteLength", w.bin.size()}}}));
  EXPECT_FALSE(d.contains("images"));
  EXPECT_FALSE(d.contains("textures"));

  EXPECT_EQ(w.accessor(0), json::parse(R"({"bufferView":0,"componentType":5126,"count":2,"type":"MAT4"})"));
  EXPECT_EQ(d["materials"][0], json::parse(R"({"extras":{"rw_part":"skin"},"name":"skin",
      "pbrMetallicRoughness":{"baseColorFactor":[0.5,0.25,1.0,1.0],"metallicFactor":0.0}})"));
  EXPECT_EQ(d["materials"][1]["name"], "teeth");

  const json& p = d["meshes"][0]["primitives"][1];
  EXPECT_EQ(p["material"], 1);
  EXPECT_EQ(p["mode"], 4);
  EXPECT_EQ(p["targets"].size(), 2u);
  EXPECT_EQ(w.attribute(0, "POSITION")["min"], json::parse("[0.0,-0.25,0.0]"));
  EXPECT_EQ(w.attribute(0, "POSITION")["max"], json::parse("[2.5,1.0,0.625]"));
  EXPECT_EQ(w.attribute(0, "NORMAL")["componentType"], 5126);
  EXPECT_FALSE(w.attribute(0, "NORMAL").contains("min"));
  EXPECT_EQ(w.attribute(0, "JOINTS_0")["componentType"], 5123);
  EXPECT_EQ(w.attribute(0, "WEIGHTS_0")["componentType"], 5126);
  EXPECT_EQ(w.accessor(p["indices"])["componentType"], 5125);

  // Views lie back to back from 0, each at a multiple of 4, without strides.
  std::size_t end = 0;
  for (const json& v : d["bufferViews"]) {
    const std::size_t offset = v["byteOffset"];
    EXPECT_EQ(offset % 4, 0u);
    EXPECT_GE(offset, end);
    EXPECT_LT(offset, end + 4);
    EXPECT_FALSE(v.contains("byteStride"));
    EXPECT_EQ(v["buffer"], 0);
    end = offset + static_cast<std::size_t>(v["byteLength"]);
  }
}

TEST(HeadWrite, PlainSparseDeltas) {
  const Written w = written(write_glb(head()));
  // Skin, jawOpen: positions of vertices 1 and 4, the normal of vertex 4 only.
  const json& position = w.target(0, 0, "POSITION");
  EXPECT_EQ(position["sparse"]["count"], 2);
  EXPECT_EQ(position["sparse"]["indices"]["componentType"], 5125);
  EXPECT_EQ(w.view(position["sparse"]["indices"]["bufferView"]), (std::vector<std::uint8_t>{1, 0, 0, 0, 4, 0, 0, 0}));
  EXPECT_EQ(position["min"], json::parse("[0.0,-0.019999999552965164,0.0]"));
  EXPECT_EQ(position["max"], json::parse("[0.0010000000474974513,0.0,0.009999999776482582]"));
  EXPECT_FALSE(position.contains("bufferView"));
  const json& normal = w.target(0, 0, "NORMAL");
  EXPECT_EQ(normal["sparse"]["count"], 1);
  EXPECT_EQ(w.view(normal["sparse"]["indices"]["bufferView"]), (std::vector<std::uint8_t>{4, 0, 0, 0}));
  // Teeth carry no tongueOut: two accessors without data.
  EXPECT_EQ(w.target(1, 1, "POSITION"), json::parse(R"({"componentType":5126,"count":4,"type":"VEC3"})"));
  EXPECT_EQ(w.target(1, 1, "NORMAL"), json::parse(R"({"componentType":5126,"count":4,"type":"VEC3"})"));
}

TEST(HeadWrite, WithoutBlendshapesOrTextures) {
  HeadAsset a = head();
  for (auto& p : a.primitives) p.targets.clear();
  a.hide.form = Hide::HeadWeightMin{0.75f};
  const Written w = written(write_glb(a));
  EXPECT_EQ(w.doc["meshes"][0]["extras"]["targetNames"], json::array());
  for (const json& p : w.doc["meshes"][0]["primitives"]) EXPECT_FALSE(p.contains("targets"));
  EXPECT_EQ(w.doc["asset"]["extras"]["rw_face_head"]["hide"], json::parse(R"({"head_weight_min":0.75})"));
  EXPECT_EQ(read_back(w.bytes), a);
}

TEST(HeadWrite, TexturesAndMaterials) {
  HeadAsset a = head();
  a.textures = {head_files::texture(3, 2, 1), head_files::texture(1, 1, 9)};
  a.primitives[0].base_color_texture = 1;
  a.primitives[0].normal_texture = 0;
  a.primitives[0].part = PartKind::Cornea;
  a.primitives[1].part = PartKind::Lashes;
  const Written w = written(write_glb(a));
  EXPECT_EQ(w.doc["images"].size(), 2u);
  EXPECT_EQ(w.doc["images"][1]["mimeType"], "image/png");
  EXPECT_EQ(w.doc["textures"], json::parse(R"([{"source":0},{"source":1}])"));
  const auto png = w.view(w.doc["images"][0]["bufferView"]);
  EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 4), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
  const json& m = w.doc["materials"][0];
  EXPECT_EQ(m["alphaMode"], "BLEND");
  EXPECT_EQ(m["pbrMetallicRoughness"]["baseColorTexture"], json::parse(R"({"index":1})"));
  EXPECT_EQ(m["normalTexture"], json::parse(R"({"index":0})"));
  EXPECT_EQ(w.doc["materials"][1]["alphaMode"], "MASK");
  EXPECT_EQ(read_back(w.bytes), a);
}

TEST(HeadWrite, BufferLengthBeforeItsFill) {
  // Packed, the last view is the teeth's two triangles as unsigned shorts: 12
  // bytes; with one triangle left, 6, so the buffer ends off a multiple of 4.
  HeadAsset a = head();
  for (auto& p : a.primitives) p.targets.clear();
  a.primitives[1].indices.resize(3);
  const Written w = written(write_glb_packed(a));
  const std::size_t length = w.doc["buffers"][0]["byteLength"];
  EXPECT_EQ(length % 4, 2u);
  EXPECT_EQ(w.bin.size(), length + 2);
  EXPECT_EQ(w.bin[length], 0);
  EXPECT_EQ(w.bin[length + 1], 0);

  // A head without a single byte of data still has its BIN chunk.
  HeadAsset empty;
  empty.host = "h";
  empty.hide.form = Hide::HeadWeightMin{1};
  const Written e = written(write_glb(empty));
  EXPECT_EQ(e.doc["buffers"][0]["byteLength"], 0);
  EXPECT_TRUE(e.bin.empty());
}

// ---- packed ----

TEST(HeadWrite, QuantisingRoundsHalvesAwayFromZeroAndClamps) {
  const auto u16s = [](const std::vector<std::uint8_t>& b) {
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) out.push_back(b[i] | (b[i + 1] << 8));
    return out;
  };
  const auto s16s = [&](const std::vector<std::uint8_t>& b) {
    std::vector<int> out;
    for (int v : u16s(b)) out.push_back(static_cast<std::int16_t>(v));
    return out;
  };
  const auto s8s = [](const std::vector<std::uint8_t>& b) {
    std::vector<int> out;
    for (auto v : b) out.push_back(static_cast<std::int8_t>(v));
    return out;
  };
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(u16s(quantise(std::vector<float>{1, 0.5f, 0, -0.5f, 2, nan}, 5123, 1)),
            (std::vector<int>{65535, 32768, 0, 0, 65535, 0}));
  EXPECT_EQ(s8s(quantise(std::vector<float>{-1, 0.5f, -0.5f, 1, -3, nan}, 5120, 1)),
            (std::vector<int>{-127, 64, -64, 127, -127, 0}));
  EXPECT_EQ(s16s(quantise(std::vector<float>{0.3f, 0.6f, -0.6f, 0.15f, inf}, 5122, 0.3f)),
            (std::vector<int>{32767, 32767, -32767, 16384, 32767}));
  EXPECT_EQ(quantise(std::vector<float>{1, 0.2f}, 5121, 1), (std::vector<std::uint8_t>{255, 51}));
  // A range of 0 or below scales everything to 0.
  EXPECT_EQ(s16s(quantise(std::vector<float>{5, -5}, 5122, 0)), (std::vector<int>{0, 0}));
  EXPECT_EQ(s16s(quantise(std::vector<float>{5, -5}, 5122, -1)), (std::vector<int>{0, 0}));
}

TEST(HeadWrite, PackedDocumentLayout) {
  const HeadAsset a = head();
  const Written w = written(write_glb_packed(a));
  const json& block = w.doc["asset"]["extras"]["rw_face_head"];
  EXPECT_EQ(block["version"], 2);
  // The largest position delta is 0.03 (tongueOut), the largest normal 0.2.
  EXPECT_EQ(block["quantized"],
            json({{"normal_delta", static_cast<double>(0.2f)}, {"position_delta", static_cast<double>(0.03f)}}));
  EXPECT_EQ(w.attribute(0, "NORMAL"),
            json::parse(R"({"bufferView":3,"componentType":5120,"count":6,"normalized":true,"type":"VEC3"})"));
  EXPECT_EQ(w.attribute(0, "JOINTS_0")["componentType"], 5121);
  EXPECT_EQ(w.attribute(0, "WEIGHTS_0")["componentType"], 5123);
  EXPECT_EQ(w.attribute(0, "WEIGHTS_0")["normalized"], true);
  EXPECT_EQ(w.attribute(0, "POSITION")["componentType"], 5126);
  EXPECT_TRUE(w.attribute(0, "POSITION").contains("min"));
  EXPECT_EQ(w.accessor(w.doc["meshes"][0]["primitives"][0]["indices"])["componentType"], 5123);
  // Weights 0.75 and 0.25.
  EXPECT_EQ(w.view(w.attribute(0, "WEIGHTS_0")["bufferView"]).size(), 6u * 8);
  const auto weights = w.view(w.attribute(0, "WEIGHTS_0")["bufferView"]);
  EXPECT_EQ(weights[0] | (weights[1] << 8), 49151);
  EXPECT_EQ(weights[2] | (weights[3] << 8), 16384);

  const json& position = w.target(0, 1, "POSITION");  // tongueOut: (0, 0, 0.03) at vertex 2
  EXPECT_EQ(position["componentType"], 5122);
  EXPECT_EQ(position["normalized"], true);
  EXPECT_FALSE(position.contains("min"));
  EXPECT_EQ(position["sparse"]["indices"]["componentType"], 5123);
  EXPECT_EQ(w.view(position["sparse"]["indices"]["bufferView"]), (std::vector<std::uint8_t>{2, 0}));
  EXPECT_EQ(w.view(position["sparse"]["values"]["bufferView"]), (std::vector<std::uint8_t>{0, 0, 0, 0, 0xFF, 0x7F}));
  // A vertex whose only delta is in its normal is listed only there.
  const json& teeth_position = w.target(1, 0, "POSITION");
  const json& teeth_normal = w.target(1, 0, "NORMAL");
  EXPECT_EQ(teeth_normal["componentType"], 5120);
  EXPECT_EQ(w.view(teeth_normal["sparse"]["indices"]["bufferView"]), (std::vector<std::uint8_t>{3, 0}));
  EXPECT_EQ(w.view(teeth_normal["sparse"]["values"]["bufferView"]), (std::vector<std::uint8_t>{0, 127, 0}));
  EXPECT_EQ(w.view(teeth_position["sparse"]["indices"]["bufferView"]), (std::vector<std::uint8_t>{3, 0}));
  const json& skin_normal = w.target(0, 0, "NORMAL");
  EXPECT_EQ(w.view(skin_normal["sparse"]["indices"]["bufferView"]), (std::vector<std::uint8_t>{4, 0}));
  const json& skin_position = w.target(0, 0, "POSITION");
  EXPECT_EQ(w.view(skin_position["sparse"]["indices"]["bufferView"]), (std::vector<std::uint8_t>{1, 0, 4, 0}));
}

TEST(HeadWrite, AllZeroPackedDeltasHaveRangesOfOneAndNoData) {
  HeadAsset a = head();
  for (auto& p : a.primitives)
    for (auto& t : p.targets)
      for (auto& d : t.deltas) d.position = d.normal = {0, -0.0f, 0};
  const Written w = written(write_glb_packed(a));
  EXPECT_EQ(w.doc["asset"]["extras"]["rw_face_head"]["quantized"],
            json::parse(R"({"normal_delta":1.0,"position_delta":1.0})"));
  for (std::size_t p = 0; p < 2; ++p)
    for (std::size_t k = 0; k < 2; ++k)
      for (const char* name : {"POSITION", "NORMAL"}) {
        const json& t = w.target(p, k, name);
        EXPECT_FALSE(t.contains("bufferView") || t.contains("sparse")) << t;
        EXPECT_EQ(t["normalized"], true);
      }
}

TEST(HeadWrite, IndexAndJointTypesFollowTheSizes) {
  struct Case {
    std::size_t vertices;
    std::size_t joints;
    int index_type;
    int joint_type;
  };
  for (const Case& c : {Case{65535, 256, 5123, 5121}, Case{65536, 257, 5125, 5123}}) {
    HeadAsset a;
    a.host = "big";
    a.hide.form = Hide::HeadWeightMin{0.5f};
    for (std::size_t j = 0; j < c.joints; ++j) a.joints.push_back("j" + std::to_string(j));
    a.inverse_binds.resize(c.joints);
    HeadPrimitive p = primitive(PartKind::Skin, c.vertices, static_cast<std::uint16_t>(c.joints));
    p.targets.push_back({28, {{static_cast<std::uint32_t>(c.vertices - 1), {0, 0, 1}, {0, 1, 0}}}});
    a.primitives = {p};
    const Written w = written(write_glb_packed(a));
    EXPECT_EQ(w.accessor(w.doc["meshes"][0]["primitives"][0]["indices"])["componentType"], c.index_type);
    EXPECT_EQ(w.target(0, 0, "POSITION")["sparse"]["indices"]["componentType"], c.index_type);
    EXPECT_EQ(w.target(0, 0, "NORMAL")["sparse"]["indices"]["componentType"], c.index_type);
    EXPECT_EQ(w.attribute(0, "JOINTS_0")["componentType"], c.joint_type);
    // A skin of 257 joints is past what a head file may hold; it is written all the same.
    if (c.joints <= 256) {
      EXPECT_EQ(read_back(w.bytes).primitives.at(0).joints, a.primitives[0].joints);
    }
    const auto joints = w.view(w.attribute(0, "JOINTS_0")["bufferView"]);
    EXPECT_EQ(joints.size(), c.vertices * 4 * (c.joint_type == 5121 ? 1 : 2));
    // Plain files keep unsigned int indices and unsigned short joints throughout.
    const Written plain = written(write_glb(a));
    EXPECT_EQ(plain.accessor(plain.doc["meshes"][0]["primitives"][0]["indices"])["componentType"], 5125);
    EXPECT_EQ(plain.attribute(0, "JOINTS_0")["componentType"], 5123);
  }
}

// ---- round trips ----

void expect_near(const HeadAsset& got, const HeadAsset& want, float position_step, float normal_step) {
  ASSERT_EQ(got.primitives.size(), want.primitives.size());
  EXPECT_EQ(got.host, want.host);
  EXPECT_EQ(got.joints, want.joints);
  EXPECT_EQ(got.inverse_binds, want.inverse_binds);
  EXPECT_EQ(got.hide, want.hide);
  EXPECT_EQ(got.textures, want.textures);
  for (std::size_t i = 0; i < got.primitives.size(); ++i) {
    const HeadPrimitive& g = got.primitives[i];
    const HeadPrimitive& e = want.primitives[i];
    EXPECT_EQ(g.part, e.part);
    EXPECT_EQ(g.positions, e.positions);
    EXPECT_EQ(g.uvs, e.uvs);
    EXPECT_EQ(g.joints, e.joints);
    EXPECT_EQ(g.indices, e.indices);
    EXPECT_EQ(g.base_color, e.base_color);
    for (std::size_t v = 0; v < g.normals.size(); ++v)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(g.normals[v][c], e.normals[v][c], 0.5f / 127);
    for (std::size_t v = 0; v < g.weights.size(); ++v)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(g.weights[v][c], e.weights[v][c], 0.5f / 65535);
    ASSERT_EQ(g.targets.size(), e.targets.size());
    for (std::size_t k = 0; k < g.targets.size(); ++k) {
      EXPECT_EQ(g.targets[k].shape, e.targets[k].shape);
      ASSERT_EQ(g.targets[k].deltas.size(), e.targets[k].deltas.size());
      for (std::size_t d = 0; d < g.targets[k].deltas.size(); ++d) {
        const TargetDelta& gd = g.targets[k].deltas[d];
        const TargetDelta& ed = e.targets[k].deltas[d];
        EXPECT_EQ(gd.vertex, ed.vertex);
        for (int c = 0; c < 3; ++c) {
          EXPECT_NEAR(gd.position[c], ed.position[c], position_step);
          EXPECT_NEAR(gd.normal[c], ed.normal[c], normal_step);
        }
      }
    }
  }
}

TEST(HeadWrite, WrittenHeadsReadBackAtTheirPrecision) {
  HeadAsset a = head();
  a.textures = {head_files::texture(4, 3, 5)};
  a.primitives[1].base_color_texture = 0;
  // Plain: exactly.
  EXPECT_EQ(read_back(written(write_glb(a)).bytes), a);
  // Packed: within one step of each quantisation.
  const HeadAsset packed = read_back(written(write_glb_packed(a)).bytes);
  expect_near(packed, a, 0.03f / 32767, 0.2f / 127);
  EXPECT_EQ(packed.primitives[1].base_color_texture, 0u);
  EXPECT_EQ(packed.shapes(), a.shapes());

  // A head read from a packed file and written plain: float deltas whose
  // bounds take in the zero of the unlisted vertices.
  const Written plain = written(write_glb(packed));
  const json& position = plain.target(0, 1, "POSITION");  // tongueOut: (0, 0, ~0.03)
  EXPECT_EQ(position["componentType"], 5126);
  EXPECT_EQ(position["min"], json::parse("[0.0,0.0,0.0]"));
  EXPECT_EQ(position["max"][2], static_cast<double>(packed.primitives[0].targets[1].deltas[0].position[2]));
  EXPECT_EQ(read_back(plain.bytes), packed);
}

TEST(HeadWrite, QueriesOfAHead) {
  const HeadAsset a = head();
  EXPECT_EQ(a.vertex_count(), 10u);
  EXPECT_EQ(a.triangle_count(), 6u);
  EXPECT_EQ(a.shapes(), (std::vector<std::size_t>{28, 58}));
}

TEST(HeadWrite, ShapesBeyondTheListGetTheEmptyName) {
  HeadAsset a = head();
  a.primitives[1].targets[0].shape = 70;
  const Written w = written(write_glb(a));
  EXPECT_EQ(w.doc["meshes"][0]["extras"]["targetNames"], json::parse(R"(["jawOpen","tongueOut",""])"));
}

TEST(HeadWrite, CodecAndSerialiserFailures) {
  HeadAsset a = head();
  a.host = "bad \xff text";
  auto r = write_glb(a);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Schema);
  EXPECT_EQ(r.error().context().at(0).rfind("face head: json: ", 0), 0u) << r.error().display();

  HeadAsset b = head();
  b.textures = {head_files::texture(0, 5)};
  r = write_glb(b);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context().at(0).rfind("face head: png: ", 0), 0u) << r.error().display();
  b.textures = {head_files::texture(2, 2)};
  b.textures[0].rgba.resize(15);
  r = write_glb(b);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context().at(0).rfind("face head: png: ", 0), 0u) << r.error().display();
}

}  // namespace
