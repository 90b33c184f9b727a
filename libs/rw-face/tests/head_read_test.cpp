#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "head_files.hpp"
#include "rw/face/head_asset.hpp"

namespace {

using head_files::File;
using nlohmann::json;
using rw_core::ErrorKind;
using rw_face::head_asset::decode_png;
using rw_face::head_asset::HeadAsset;
using rw_face::head_asset::Hide;
using rw_face::head_asset::PartKind;
using rw_face::head_asset::read_glb;

// "<read>" for a file that reads, else the error's one line (kind schema checked).
std::string outcome(const std::vector<std::uint8_t>& bytes) {
  auto r = read_glb(bytes);
  if (r.ok()) return "<read>";
  if (r.error().kind() != ErrorKind::Schema || r.error().context().size() != 1) return r.error().display();
  return r.error().context()[0];
}

HeadAsset read_ok(const std::vector<std::uint8_t>& bytes) {
  auto r = read_glb(bytes);
  EXPECT_TRUE(r.ok()) << r.error().display();
  return r.ok() ? *std::move(r) : HeadAsset{};
}

void set_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An accessor of `count` elements with neither view nor sparse data.
json empty_accessor(std::size_t count, const char* type = "VEC3", int component_type = 5126) {
  return {{"componentType", component_type}, {"count", count}, {"type", type}};
}

TEST(HeadRead, TheHandMadeFileReads) {
  const HeadAsset a = read_ok(File().bytes());
  EXPECT_EQ(a.host, "hd_head");
  EXPECT_EQ(a.joints, std::vector<std::string>{"Head"});
  ASSERT_EQ(a.inverse_binds.size(), 1u);
  EXPECT_EQ(a.inverse_binds[0][0], 1.0f);
  EXPECT_EQ(a.inverse_binds[0][1], 0.0f);
  EXPECT_EQ(a.inverse_binds[0][15], 1.0f);
  EXPECT_EQ(a.hide, Hide{Hide::HeadWeightMin{0.5f}});
  ASSERT_EQ(a.primitives.size(), 1u);
  const auto& p = a.primitives[0];
  EXPECT_EQ(p.part, PartKind::Skin);
  EXPECT_EQ(p.positions[1], (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(p.uvs, (std::vector<std::array<float, 2>>(3, {0, 0})));
  EXPECT_EQ(p.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(p.base_color, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_FALSE(p.base_color_texture.has_value());
  EXPECT_TRUE(a.skipped_targets.empty());
  EXPECT_EQ(a.vertex_count(), 3u);
  EXPECT_EQ(a.triangle_count(), 1u);
}

// ---- one file per rule ----

struct Case {
  const char* message;
  std::function<void(File&)> edit;
};

// Accessor indices of the hand-made file.
constexpr std::size_t kPosition = 0, kNormal = 1, kJoints = 2, kIndices = 4;

std::vector<Case> document_cases() {
  return {
      {"asset.extras.rw_face_head missing", [](File& f) { f.root["asset"]["extras"].erase("rw_face_head"); }},
      {"asset.extras.rw_face_head missing", [](File& f) { f.root["asset"] = 3; }},
      {"version missing", [](File& f) { f.block()["version"] = 1.0; }},
      {"version missing", [](File& f) { f.block()["version"] = "1"; }},
      {"version 3 (this reader knows 1 and 2)", [](File& f) { f.block()["version"] = 3; }},
      {"quantized.position_delta missing", [](File& f) { f.block()["version"] = 2; }},
      {"quantized.position_delta missing",
       [](File& f) {
         f.block()["version"] = 2;
         f.block()["quantized"] = {{"position_delta", "1"}, {"normal_delta", 1}};
       }},
      {"quantized.normal_delta missing",
       [](File& f) {
         f.block()["version"] = 2;
         f.block()["quantized"] = {{"position_delta", 1}};
       }},
      {"quantized.position_delta 1000.5 out of range",
       [](File& f) {
         f.block()["version"] = 2;
         f.block()["quantized"] = {{"position_delta", 1000.5}, {"normal_delta", 1}};
       }},
      {"quantized.position_delta 0 out of range",
       [](File& f) {
         f.block()["version"] = 2;
         f.block()["quantized"] = {{"position_delta", 0}, {"normal_delta", 1}};
       }},
      {"quantized.normal_delta -0.25 out of range",
       [](File& f) {
         f.block()["version"] = 2;
         f.block()["quantized"] = {{"position_delta", 1}, {"normal_delta", -0.25}};
       }},
      {"host missing", [](File& f) { f.block()["host"] = ""; }},
      {"host missing", [](File& f) { f.block()["host"] = std::string(256, 'h'); }},
      {"host missing", [](File& f) { f.block().erase("host"); }},
      {"rw_face_head.hide missing", [](File& f) { f.block().erase("hide"); }},
      {"head_weight_min out of (0, 1]",
       [](File& f) {
         f.block()["hide"] = {{"head_weight_min", 0}};
       }},
      {"head_weight_min out of (0, 1]",
       [](File& f) {
         f.block()["hide"] = {{"head_weight_min", 1.0000001}};
       }},
      // Far below the smallest single-precision value: 0 once converted.
      {"head_weight_min out of (0, 1]",
       [](File& f) {
         f.block()["hide"] = {{"head_weight_min", 1e-60}};
       }},
      {"hide needs head_weight_min or triangles", [](File& f) { f.block()["hide"] = json::object(); }},
      {"hide needs head_weight_min or triangles",
       [](File& f) {
         f.block()["hide"] = {{"triangles", {{"a", 1}}}};
       }},
      {"too many hide ranges",
       [](File& f) {
         f.block()["hide"] = {{"triangles", json(std::vector<std::vector<int>>(65537, {0, 0, 1}))}};
       }},
      {"hide range",
       [](File& f) {
         f.block()["hide"] = {{"triangles", {{0, 1, 2}, 5}}};
       }},
      {"hide range must be [submesh, first, count]",
       [](File& f) {
         f.block()["hide"] = {{"triangles", {{0, 1}}}};
       }},
      {"hide range entry",
       [](File& f) {
         f.block()["hide"] = {{"triangles", {{0, 1, -1}}}};
       }},
      {"hide range entry",
       [](File& f) {
         f.block()["hide"] = {{"triangles", {{0, 4294967296ull, 1}}}};
       }},
      {"hide range entry",
       [](File& f) {
         f.block()["hide"] = {{"triangles", {{0, 1.0, 1}}}};
       }},
      {"0 skins (one expected)", [](File& f) { f.root.erase("skins"); }},
      {"2 skins (one expected)", [](File& f) { f.root["skins"].push_back(f.root["skins"][0]); }},
      {"skin joints", [](File& f) { f.root["skins"][0].erase("joints"); }},
      {"joint count", [](File& f) { f.root["skins"][0]["joints"] = json::array(); }},
      {"joint count", [](File& f) { f.root["skins"][0]["joints"] = std::vector<int>(257, 0); }},
      {"a joint has no name", [](File& f) { f.root["skins"][0]["joints"] = {7}; }},
      {"a joint has no name", [](File& f) { f.root["nodes"][0]["name"] = " \t "; }},
      {"a joint has no name", [](File& f) { f.root["nodes"][0].erase("name"); }},
      {"joint 'head' twice",
       [](File& f) {
         f.root["nodes"][0]["name"] = " Head";
         f.root["nodes"].push_back({{"name", "head"}});
         f.root["skins"][0]["joints"] = {0, 2};
       }},
      {"one inverse bind matrix per joint",
       [](File& f) { f.root["skins"][0]["inverseBindMatrices"] = f.floats(std::vector<float>(32, 0.0f), "MAT4"); }},
      {"too many images",
       [](File& f) {
         f.root["images"] = std::vector<json>(33, {{"bufferView", 0}});
       }},
      {"only PNG images are read",
       [](File& f) {
         f.root["images"] = {{{"bufferView", 0}, {"mimeType", "image/jpeg"}}};
       }},
      {"image without a bufferView",
       [](File& f) {
         f.root["images"] = {{{"mimeType", "image/png"}}};
       }},
      {"texture 8193 x 1 out of bounds",
       [](File& f) {
         const auto v = f.view(head_files::png(8193, 1, 8, 0, {std::vector<std::uint8_t>(8193, 9)}));
         f.root["images"] = {{{"bufferView", v}}};
       }},
      {"a mesh uses another skin", [](File& f) { f.root["nodes"][1]["skin"] = 1; }},
      {"a mesh uses another skin", [](File& f) { f.root["nodes"][1].erase("skin"); }},
      {"mesh index", [](File& f) { f.root["nodes"][1]["mesh"] = 1; }},
      {"too many morph targets",
       [](File& f) { f.root["meshes"][0]["extras"]["targetNames"] = std::vector<std::string>(129, "jawOpen"); }},
      {"mesh primitives", [](File& f) { f.root["meshes"][0].erase("primitives"); }},
      {"too many primitives", [](File& f) { f.primitives() = std::vector<json>(65, f.prim()); }},
      {"only triangle lists are read", [](File& f) { f.prim()["mode"] = 1; }},
      {"a primitive has no material", [](File& f) { f.prim().erase("material"); }},
      {"a primitive has no material", [](File& f) { f.prim()["material"] = 1; }},
      {"a material has no extras.rw_part", [](File& f) { f.root["materials"][0]["extras"]["rw_part"] = 0; }},
      {"unknown part 'Skin'", [](File& f) { f.root["materials"][0]["extras"]["rw_part"] = "Skin"; }},
      {"attributes", [](File& f) { f.prim().erase("attributes"); }},
      {"POSITION missing", [](File& f) { f.prim()["attributes"].erase("POSITION"); }},
      {"NORMAL missing", [](File& f) { f.prim()["attributes"].erase("NORMAL"); }},
      {"JOINTS_0 missing", [](File& f) { f.prim()["attributes"].erase("JOINTS_0"); }},
      {"WEIGHTS_0 missing", [](File& f) { f.prim()["attributes"].erase("WEIGHTS_0"); }},
      {"more than four weights per vertex", [](File& f) { f.attr("JOINTS_1") = kJoints; }},
      {"too many vertices",
       [](File& f) {
         // Two primitives of 524,289 vertices without data; the first is still within the limit.
         const std::size_t n = 524289;
         json p = f.prim();
         p["attributes"] = {{"POSITION", f.add(empty_accessor(n))},
                            {"NORMAL", f.add(empty_accessor(n))},
                            {"JOINTS_0", f.uints(std::vector<std::int64_t>(4 * n, 0), 5121, "VEC4")},
                            {"WEIGHTS_0", f.add(empty_accessor(n, "VEC4"))}};
         p.erase("indices");
         f.primitives() = {p, p};
       }},
      {"attribute counts differ",
       [](File& f) {
         f.attr("NORMAL") = f.floats({0, 0, 1, 0, 0, 1}, "VEC3");
       }},
      {"attribute counts differ",
       [](File& f) {
         f.attr("TEXCOORD_0") = f.floats({0, 0}, "VEC2");
       }},
      {"attribute counts differ", [](File& f) { f.attr("WEIGHTS_0") = f.floats(std::vector<float>(8, 0.5f), "VEC4"); }},
      {"a joint index outside the skin",
       [](File& f) {
         f.attr("JOINTS_0") = f.uints({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, 5121, "VEC4");
         f.attr("WEIGHTS_0") = f.floats({1, 0, 0, 0, 1, 0, 0, 0, 0.5, 0.5, 0, 0}, "VEC4");
       }},
      {"index count is not a multiple of 3",
       [](File& f) {
         f.prim()["indices"] = f.uints({0, 1, 2, 0}, 5125, "SCALAR");
       }},
      {"an index outside the primitive",
       [](File& f) {
         f.prim()["indices"] = f.uints({0, 1, 3}, 5125, "SCALAR");
       }},
      {"too many targets",
       [](File& f) {
         f.prim()["targets"] = std::vector<json>(129, {{"POSITION", kPosition}});
       }},
      {"target count differs from the primitive's",
       [](File& f) {
         f.root["meshes"][0]["extras"]["targetNames"] = {"jawOpen"};
         f.prim()["targets"] = {{{"POSITION", f.floats({0, 0, 1, 0, 0, 1}, "VEC3")}}};
       }},
      {"no skinned primitive", [](File& f) { f.primitives() = json::array(); }},
      {"no skinned primitive", [](File& f) { f.root["nodes"][1].erase("mesh"); }},
      // Buffer views.
      {"bufferView index", [](File& f) { f.accessor(kPosition)["bufferView"] = 99; }},
      {"only the binary chunk is read", [](File& f) { f.root["bufferViews"][0]["buffer"] = 1; }},
      {"bufferView length", [](File& f) { f.root["bufferViews"][0].erase("byteLength"); }},
      {"view length",
       [](File& f) { f.root["bufferViews"][0]["byteOffset"] = std::numeric_limits<std::uint64_t>::max(); }},
      {"bufferView outside the buffer", [](File& f) { f.root["bufferViews"][0]["byteLength"] = 100000; }},
      // Float accessors.
      {"accessor index", [](File& f) { f.attr("POSITION") = 77; }},
      {"accessor count", [](File& f) { f.accessor(kPosition).erase("count"); }},
      {"accessor count 1048577 over 1048576", [](File& f) { f.accessor(kPosition)["count"] = 1048577; }},
      {"componentType", [](File& f) { f.accessor(kNormal).erase("componentType"); }},
      {"accessor type", [](File& f) { f.accessor(kNormal)["type"] = "VEC5"; }},
      {"accessor type", [](File& f) { f.accessor(kNormal)["type"] = "vec3"; }},
      {"accessor 1 has 2 components, 3 expected", [](File& f) { f.accessor(kNormal)["type"] = "VEC2"; }},
      {"accessor 5 holds a non-finite value",
       [](File& f) {
         f.attr("NORMAL") = f.floats({0, 0, 1, 0, std::nanf(""), 1, 0, 0, 1}, "VEC3");
       }},
      {"accessor 5 holds a non-finite value",
       [](File& f) {
         f.attr("NORMAL") = f.floats({0, 0, 1, 0, 0, 1, INFINITY, 0, 1}, "VEC3");
       }},
      {"component type", [](File& f) { f.accessor(kPosition)["componentType"] = 5124; }},
      {"component type for floats", [](File& f) { f.accessor(kPosition)["componentType"] = 5125; }},
      {"accessor outside its view", [](File& f) { f.accessor(kPosition)["byteOffset"] = 4; }},
      {"stride", [](File& f) { f.root["bufferViews"][0]["byteStride"] = std::uint64_t{1} << 63; }},
      {"accessor size",
       [](File& f) { f.accessor(kPosition)["byteOffset"] = std::numeric_limits<std::uint64_t>::max() - 20; }},
      // Sparse float data.
      {"sparse count", [](File& f) { f.accessor(kNormal)["sparse"] = json::object(); }},
      {"sparse count over the accessor's",
       [](File& f) {
         f.accessor(kNormal)["sparse"] = {{"count", 4}};
       }},
      {"sparse indices",
       [](File& f) {
         f.accessor(kNormal)["sparse"] = {{"count", 1}};
       }},
      {"sparse values",
       [](File& f) {
         f.accessor(kNormal)["sparse"] = {{"count", 1}, {"indices", {{"bufferView", 0}}}};
       }},
      {"view",
       [](File& f) {
         f.accessor(kNormal)["sparse"] = {
             {"count", 1}, {"indices", {{"componentType", 5121}}}, {"values", {{"bufferView", 0}}}};
       }},
      {"sparse index type",
       [](File& f) {
         f.accessor(kNormal)["sparse"] = {
             {"count", 1}, {"indices", {{"bufferView", 0}}}, {"values", {{"bufferView", 0}}}};
       }},
      {"view",
       [](File& f) {
         f.accessor(kNormal)["sparse"] = {
             {"count", 1}, {"indices", {{"bufferView", 0}, {"componentType", 5121}}}, {"values", {{"byteOffset", 0}}}};
       }},
      {"integer component type",
       [](File& f) {
         f.accessor(kNormal)["sparse"] = {
             {"count", 1}, {"indices", {{"bufferView", 0}, {"componentType", 5122}}}, {"values", {{"bufferView", 0}}}};
       }},
      {"sparse index outside the accessor",
       [](File& f) {
         const auto at = f.view(File::ints({3}, 5121));
         const auto values = f.view(std::vector<std::uint8_t>(12, 0));
         f.accessor(kNormal)["sparse"] = {{"count", 1},
                                          {"indices", {{"bufferView", at}, {"componentType", 5121}}},
                                          {"values", {{"bufferView", values}}}};
       }},
      // Integer accessors.
      {"integer accessor shape", [](File& f) { f.accessor(kJoints)["type"] = "VEC3"; }},
      {"accessor type", [](File& f) { f.accessor(kJoints).erase("type"); }},
      {"sparse integer accessors are not read",
       [](File& f) {
         f.accessor(kJoints)["sparse"] = {{"count", 0}};
       }},
      {"componentType", [](File& f) { f.accessor(kIndices)["componentType"] = 5125.0; }},
      {"integer accessor without a view", [](File& f) { f.accessor(kIndices).erase("bufferView"); }},
      {"integer component type", [](File& f) { f.accessor(kJoints)["componentType"] = 5120; }},
      {"integer component type", [](File& f) { f.accessor(kIndices)["componentType"] = 5126; }},
      {"component type", [](File& f) { f.accessor(kIndices)["componentType"] = 5124; }},
      {"accessor count 6291457 over 6291456", [](File& f) { f.accessor(kIndices)["count"] = 6291457; }},
      {"accessor outside its view", [](File& f) { f.accessor(kIndices)["count"] = 4; }},
  };
}

TEST(HeadRead, EachBrokenRuleGivesItsMessage) {
  for (const auto& c : document_cases()) {
    File f;
    c.edit(f);
    EXPECT_EQ(outcome(f.bytes()), std::string("face head: ") + c.message);
  }
}

TEST(HeadRead, ContainerRules) {
  const auto good = File().bytes();
  auto with = [&](std::size_t at, std::uint32_t v) {
    auto b = good;
    set_u32(b, at, v);
    return b;
  };
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
  auto short_declared = [&](std::size_t n) {
    auto b = cut(n);
    set_u32(b, 8, static_cast<std::uint32_t>(n));
    return b;
  };
  // The BIN chunk's data cut short, its header intact.
  auto truncated_bin = good;
  truncated_bin.resize(good.size() - 4);
  set_u32(truncated_bin, 8, static_cast<std::uint32_t>(truncated_bin.size()));

  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {{}, "not a glb"},
      {cut(3), "not a glb"},
      {with(0, 0x46546C68), "not a glb"},
      {cut(4), "not glTF 2"},
      {with(4, 1), "not glTF 2"},
      {cut(8), "truncated header"},
      {with(8, static_cast<std::uint32_t>(good.size() + 1)), "truncated file"},
      {short_declared(14), "truncated header"},
      {short_declared(16), "first chunk is not JSON"},
      {with(16, 0x004E4942), "first chunk is not JSON"},
      {with(12, 0x2000001), "JSON chunk too large"},
      {with(12, static_cast<std::uint32_t>(good.size())), "truncated JSON chunk"},
      {fixture::glb({{fixture::kJson, fixture::bytes_of("{\"a\":")}}), "JSON: "},
      {truncated_bin, "truncated chunk"},
  };
  for (const auto& [bytes, message] : cases) {
    const std::string got = outcome(bytes);
    EXPECT_EQ(got.substr(0, 11 + message.size()), "face head: " + message) << got;
    if (message != "JSON: ") {
      EXPECT_EQ(got.size(), 11 + message.size()) << got;
    }
  }
}

TEST(HeadRead, RefusesAFileOverTheSizeLimit) {
  // Mapped without being touched: the size alone is refused.
  const std::size_t size = 0x20000001;
  void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  auto r = read_glb(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(p), size));
  munmap(p, size);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context(), std::vector<std::string>{"face head: file too large"});
}

TEST(HeadRead, JsonTextMayEndInWhiteSpaceButNotZeroBytes) {
  File f;
  const auto text = f.root.dump();
  auto with_tail = [&](std::string tail) {
    return fixture::glb({{fixture::kJson, fixture::bytes_of(text + tail)}, {fixture::kBin, f.bin.v}});
  };
  EXPECT_EQ(outcome(with_tail(" \t\r\n ")), "<read>");
  for (const std::string& tail : {std::string("\0\0\0", 3), std::string(" \0", 2), std::string("\0 ", 2)}) {
    const std::string got = outcome(with_tail(tail));
    EXPECT_EQ(got.rfind("face head: JSON: ", 0), 0u) << got;
    EXPECT_GT(got.size(), 17u);
  }
}

// ---- the container walk ----

TEST(HeadRead, WalksChunksFromTheJsonEndWithinTheDeclaredLength) {
  File f;
  std::string text = f.root.dump() + "  ";  // not a multiple of 4 in general
  if (text.size() % 4 == 0) text += ' ';
  const auto json_chunk = fixture::Chunk{fixture::kJson, fixture::bytes_of(text)};
  const auto bin_chunk = fixture::Chunk{fixture::kBin, f.bin.v};

  // A chunk of another type is stepped over; the BIN right behind an odd JSON length is found.
  EXPECT_EQ(outcome(fixture::glb({json_chunk, {0x12345678, {1, 2, 3}}, bin_chunk})), "<read>");

  // Declared length smaller than the file: the BIN header inside it counts, its data may run past.
  auto file = fixture::glb({json_chunk, bin_chunk});
  const std::size_t bin_header = 20 + text.size();
  set_u32(file, 8, static_cast<std::uint32_t>(bin_header + 8));
  EXPECT_EQ(outcome(file), "<read>");
  // A BIN header crossing the declared length is not seen: the buffer is empty.
  set_u32(file, 8, static_cast<std::uint32_t>(bin_header + 7));
  EXPECT_EQ(outcome(file), "face head: bufferView outside the buffer");
  // Without a BIN chunk the buffer is empty, and a primitive without
  // vertices still reads from it.
  File empty;
  empty.root["accessors"] = {empty_accessor(0), empty_accessor(0), empty_accessor(0, "VEC4", 5121),
                             empty_accessor(0, "VEC4")};
  empty.root["accessors"][kJoints]["bufferView"] = 0;
  empty.root["bufferViews"] = {{{"buffer", 0}, {"byteLength", 0}}};
  empty.prim().erase("indices");
  const HeadAsset a = read_ok(fixture::glb({{fixture::kJson, fixture::bytes_of(empty.root.dump())}}));
  ASSERT_EQ(a.primitives.size(), 1u);
  EXPECT_EQ(a.vertex_count(), 0u);
}

// ---- hide, host triangles, quantized ranges ----

TEST(HeadRead, HideForms) {
  auto hide_of = [](json hide) {
    File f;
    f.block()["hide"] = hide;
    return read_ok(f.bytes()).hide;
  };
  EXPECT_EQ(hide_of({{"head_weight_min", 0.25}, {"triangles", {{1, 2, 3}}}}), Hide{Hide::HeadWeightMin{0.25f}});
  EXPECT_EQ(hide_of({{"head_weight_min", 1}}), Hide{Hide::HeadWeightMin{1.0f}});
  EXPECT_EQ(hide_of({{"head_weight_min", "0.5"}, {"triangles", {{1, 2, 3}}}}),
            (Hide{Hide::Triangles{{{1, 2, 3}}, std::nullopt}}));
  EXPECT_EQ(hide_of({{"triangles", json::array()}, {"host_triangles", 4294967295u}}),
            (Hide{Hide::Triangles{{}, 4294967295u}}));
  for (json absent : {json(4294967296ull), json(-1), json(12.0), json("12")})
    EXPECT_EQ(hide_of({{"triangles", {{0, 4294967295u, 0}}}, {"host_triangles", absent}}),
              (Hide{Hide::Triangles{{{0, 4294967295u, 0}}, std::nullopt}}))
        << absent;
}

TEST(HeadRead, QuantizedRangesAcceptUpTo1000) {
  File f;
  f.block()["version"] = 2;
  f.block()["quantized"] = {{"position_delta", 1000}, {"normal_delta", 1e-30}};
  EXPECT_EQ(outcome(f.bytes()), "<read>");
}

// ---- attributes ----

TEST(HeadRead, IndicesAndOptionalAttributes) {
  File f;
  f.prim().erase("indices");
  f.attr("TEXCOORD_0") = 1.0;  // not an index: absent
  f.prim()["mode"] = 4.0;      // likewise
  const auto p = read_ok(f.bytes()).primitives.at(0);
  EXPECT_EQ(p.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(p.uvs, (std::vector<std::array<float, 2>>(3, {0, 0})));

  File g;
  g.prim()["mode"] = 4;
  g.attr("TEXCOORD_0") = g.floats({0.5f, 0.25f, 1, 1, 0, 0}, "VEC2");
  EXPECT_EQ(read_ok(g.bytes()).primitives.at(0).uvs,
            (std::vector<std::array<float, 2>>{{0.5f, 0.25f}, {1, 1}, {0, 0}}));
}

TEST(HeadRead, StrideCountsOnlyWhenWiderThanAnElement) {
  // Three positions 16 bytes apart, one float of filler after each.
  fixture::Bytes spaced;
  for (int v = 0; v < 3; ++v) spaced.f32(static_cast<float>(v)).f32(2).f32(3).f32(-9);
  fixture::Bytes packed;
  for (int v = 0; v < 3; ++v) packed.f32(static_cast<float>(v)).f32(2).f32(3);
  const std::vector<std::array<float, 3>> expected = {{0, 2, 3}, {1, 2, 3}, {2, 2, 3}};
  for (const auto& [bytes, stride] : {std::pair{spaced.v, std::size_t{16}}, std::pair{packed.v, std::size_t{0}},
                                      std::pair{packed.v, std::size_t{12}}, std::pair{packed.v, std::size_t{4}}}) {
    File f;
    f.accessor(kPosition)["bufferView"] = f.view(bytes, stride);
    EXPECT_EQ(read_ok(f.bytes()).primitives.at(0).positions, expected) << stride;
  }
}

TEST(HeadRead, NormalisedIntegersAndPlainIntegers) {
  File f;
  // Signed bytes -128 reads as -1, like -127; unsigned shorts through 65535.
  f.attr("NORMAL") = f.uints({-128, -127, 127, 0, 64, -64, 1, 2, 3}, 5120, "VEC3", true);
  f.attr("WEIGHTS_0") = f.uints({65535, 0, 0, 0, 32768, 32767, 0, 0, 65535, 0, 0, 0}, 5123, "VEC4", true);
  f.attr("TEXCOORD_0") = f.uints({255, 0, 51, 102, 1, 2}, 5121, "VEC2", false);
  const auto p = read_ok(f.bytes()).primitives.at(0);
  EXPECT_EQ(p.normals[0], (std::array<float, 3>{-1, -1, 1}));
  EXPECT_EQ(p.normals[1], (std::array<float, 3>{0, 64 / 127.0f, -64 / 127.0f}));
  EXPECT_EQ(p.normals[2], (std::array<float, 3>{1 / 127.0f, 2 / 127.0f, 3 / 127.0f}));
  EXPECT_EQ(p.weights[1], (std::array<float, 4>{32768 / 65535.0f, 32767 / 65535.0f, 0, 0}));
  EXPECT_EQ(p.uvs[0], (std::array<float, 2>{255, 0}));
  EXPECT_EQ(p.uvs[1], (std::array<float, 2>{51, 102}));
}

TEST(HeadRead, InfluencesWithoutWeightAreKeptInsideTheSkin) {
  File f;
  std::vector<int> joints;
  for (int j = 0; j < 40; ++j) {
    f.root["nodes"].push_back({{"name", "bone" + std::to_string(j)}});
    joints.push_back(2 + j);
  }
  f.root["skins"][0]["joints"] = joints;
  f.attr("JOINTS_0") = f.uints({5, 300, 70000, 65535, 39, 0, 0, 0, 0, 0, 0, 0}, 5125, "VEC4");
  f.attr("WEIGHTS_0") = f.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
  const HeadAsset a = read_ok(f.bytes());
  EXPECT_EQ(a.joints.size(), 40u);
  EXPECT_EQ(a.joints[39], "bone39");
  EXPECT_EQ(a.primitives.at(0).joints[0], (std::array<std::uint16_t, 4>{5, 39, 0, 39}));
  EXPECT_EQ(a.primitives.at(0).joints[1], (std::array<std::uint16_t, 4>{39, 0, 0, 0}));
}

TEST(HeadRead, JointNamesAreTrimmed) {
  File f;
  f.root["nodes"][0]["name"] = "\tBip01 Head \n";
  EXPECT_EQ(read_ok(f.bytes()).joints, std::vector<std::string>{"Bip01 Head"});
}

TEST(HeadRead, InverseBindMatrices) {
  File f;
  std::vector<float> m(16);
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i) * 0.5f;
  f.root["skins"][0]["inverseBindMatrices"] = f.floats(m, "MAT4");
  EXPECT_EQ(read_ok(f.bytes()).inverse_binds.at(0)[15], 7.5f);
}

// ---- meshes and nodes ----

TEST(HeadRead, AMeshNamedTwiceIsReadOnce) {
  File f;
  f.root["nodes"].push_back({{"name", "again"}, {"mesh", 0}, {"skin", 7}});
  EXPECT_EQ(read_ok(f.bytes()).primitives.size(), 1u);
  // A second mesh named by its own node is read as well.
  File g;
  g.root["meshes"].push_back(g.root["meshes"][0]);
  g.root["nodes"].push_back({{"mesh", 1}, {"skin", 0}});
  EXPECT_EQ(read_ok(g.bytes()).primitives.size(), 2u);
}

TEST(HeadRead, MaterialColourAndTextures) {
  File f;
  const auto png = head_files::png(2, 1, 8, 2, {{1, 2, 3, 4, 5, 6}});
  const auto v = f.view(png);
  f.root["images"] = {
      {{"bufferView", v}, {"mimeType", "image/png"}}, {{"bufferView", v}}, {{"bufferView", v}, {"mimeType", 5}}};
  f.root["textures"] = {{{"source", 2}}, {{"source", 5}}, {{"source", 1.0}}};
  auto& m = f.root["materials"][0];
  m["pbrMetallicRoughness"] = {{"baseColorFactor", {0.5, "x"}}, {"baseColorTexture", {{"index", 0}}}};
  m["normalTexture"] = {{"index", 1}};
  HeadAsset a = read_ok(f.bytes());
  ASSERT_EQ(a.textures.size(), 3u);
  EXPECT_EQ(a.textures[0].rgba, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
  auto p = a.primitives.at(0);
  EXPECT_EQ(p.base_color, (std::array<float, 4>{0.5f, 1, 1, 1}));
  EXPECT_EQ(p.base_color_texture, 2u);
  EXPECT_EQ(p.normal_texture, std::nullopt);  // source 5 of three images

  for (json index : {json(2), json(3), json(-1), json("0")}) {
    m["normalTexture"] = {{"index", index}};
    EXPECT_EQ(read_ok(f.bytes()).primitives.at(0).normal_texture, std::nullopt) << index;
  }
  m["pbrMetallicRoughness"]["baseColorFactor"] = {0.25, 0.5, 0.75, 0.125, 9};
  EXPECT_EQ(read_ok(f.bytes()).primitives.at(0).base_color, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 0.125f}));
}

// ---- blendshapes ----

// A file with `primitives` copies of the hand-made primitive, target names
// `names`, and per primitive one target per name whose POSITION moves
// vertex 1 by (0, 0, 0.5).
File targets_file(const std::vector<json>& names, std::size_t primitives) {
  File f;
  f.root["meshes"][0]["extras"]["targetNames"] = names;
  const auto moved = f.floats({0, 0, 0, 0, 0, 0.5f, 0, 0, 0}, "VEC3");
  json targets = json::array();
  for (std::size_t k = 0; k < names.size(); ++k) targets.push_back({{"POSITION", moved}});
  f.prim()["targets"] = targets;
  f.primitives() = std::vector<json>(primitives, f.prim());
  return f;
}

TEST(HeadRead, UnknownTargetNamesAreSkippedAndReportedOnce) {
  const File f = targets_file({"jawOpen", "jawDrop", 7, "jawDrop"}, 3);
  testing::internal::CaptureStderr();
  const HeadAsset a = read_ok(f.bytes());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "face head: target 'jawDrop' is not a known shape; skipped\n"
            "face head: target '' is not a known shape; skipped\n");
  EXPECT_EQ(a.skipped_targets, (std::vector<std::string>{"jawDrop", ""}));
  ASSERT_EQ(a.primitives.size(), 3u);
  for (const auto& p : a.primitives) {
    ASSERT_EQ(p.targets.size(), 1u);
    EXPECT_EQ(p.targets[0].shape, 28u);
    EXPECT_EQ(p.targets[0].deltas, (std::vector<rw_face::head_asset::TargetDelta>{{1, {0, 0, 0.5f}, {0, 0, 0}}}));
  }
  EXPECT_EQ(a.shapes(), std::vector<std::size_t>{28});

  // Targets beyond the names are not read, not even when broken.
  File g = targets_file({"tongueOut"}, 1);
  g.prim()["targets"].push_back({{"POSITION", 999}});
  EXPECT_EQ(read_ok(g.bytes()).primitives.at(0).targets.at(0).shape, 58u);
}

TEST(HeadRead, DeltasAtOrBelowTheThresholdDropTheTarget) {
  File f = targets_file({"jawOpen", "jawLeft"}, 1);
  f.prim()["targets"][0] = {{"POSITION", f.floats({1e-7f, 0, -1e-7f, 0, 0, 0, 0, 0, 0}, "VEC3")},
                            {"NORMAL", f.floats({0, 0, 0, 0, 0, 0, 0, 1e-7f, 0}, "VEC3")}};
  f.prim()["targets"][1] = {{"NORMAL", f.floats({0, 0, 0, 0, 0, 0, 0, -1.1e-7f, 0}, "VEC3")}};
  const auto p = read_ok(f.bytes()).primitives.at(0);
  ASSERT_EQ(p.targets.size(), 1u);
  EXPECT_EQ(p.targets[0].shape, 27u);
  EXPECT_EQ(p.targets[0].deltas, (std::vector<rw_face::head_asset::TargetDelta>{{2, {0, 0, 0}, {0, -1.1e-7f, 0}}}));
}

TEST(HeadRead, SparseDeltasRepeatedIndicesTakeTheLaterValues) {
  File f = targets_file({"jawOpen"}, 1);
  const auto indices = f.view(File::ints({2, 0, 2}, 5123));
  fixture::Bytes values;
  for (float v : {1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.25f, 0.25f, 0.25f}) values.f32(v);
  json sparse = {{"count", 3},
                 {"indices", {{"bufferView", indices}, {"componentType", 5123}}},
                 {"values", {{"bufferView", f.view(values.v)}}}};
  f.prim()["targets"][0]["POSITION"] =
      f.add({{"componentType", 5126}, {"count", 3}, {"type", "VEC3"}, {"sparse", sparse}});
  // Sparse data over a base view: the base values stay where no index points.
  f.prim()["targets"][0]["NORMAL"] = f.add({{"bufferView", f.view(std::vector<std::uint8_t>(36, 0))},
                                            {"componentType", 5126},
                                            {"count", 3},
                                            {"type", "VEC3"},
                                            {"sparse", sparse}});
  const auto t = read_ok(f.bytes()).primitives.at(0).targets.at(0);
  EXPECT_EQ(t.deltas, (std::vector<rw_face::head_asset::TargetDelta>{
                          {0, {0.5f, 0, 0}, {0.5f, 0, 0}}, {2, {0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}}}));
}

// Target deltas stored as normalised signed shorts of 16384 (half the scale).
File short_deltas(int version) {
  File f = targets_file({"jawOpen"}, 1);
  f.block()["version"] = version;
  if (version == 2) f.block()["quantized"] = {{"position_delta", 0.2}, {"normal_delta", 4}};
  f.prim()["targets"][0]["POSITION"] = f.uints({0, 0, 0, 16384, 0, 0, 0, 0, 0}, 5122, "VEC3", true);
  f.prim()["targets"][0]["NORMAL"] = f.uints({0, 0, 0, 0, -16384, 0, 0, 0, 0}, 5122, "VEC3", true);
  return f;
}

TEST(HeadRead, DeltaRangesScaleIntegerDeltasOfVersion2Only) {
  const float half = 16384 / 32767.0f;
  auto v1 = read_ok(short_deltas(1).bytes()).primitives.at(0).targets.at(0).deltas;
  EXPECT_EQ(v1, (std::vector<rw_face::head_asset::TargetDelta>{{1, {half, 0, 0}, {0, -half, 0}}}));
  auto v2 = read_ok(short_deltas(2).bytes()).primitives.at(0).targets.at(0).deltas;
  EXPECT_EQ(v2, (std::vector<rw_face::head_asset::TargetDelta>{{1, {half * 0.2f, 0, 0}, {0, -half * 4, 0}}}));
  // Float deltas are never scaled.
  File f = targets_file({"jawOpen"}, 1);
  f.block()["version"] = 2;
  f.block()["quantized"] = {{"position_delta", 0.2}, {"normal_delta", 4}};
  EXPECT_EQ(read_ok(f.bytes()).primitives.at(0).targets.at(0).deltas.at(0).position,
            (std::array<float, 3>{0, 0, 0.5f}));
}

// ---- joints of the host ----

TEST(HeadRead, CheckJointsIgnoresAsciiCase) {
  HeadAsset a;
  a.joints = {"head"};
  const std::vector<std::string> head = {"HEAD"};
  EXPECT_TRUE(a.check_joints(head).ok());
  a.joints = {"head", "Bip01 Jaw"};
  const auto r = a.check_joints(head);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Schema);
  EXPECT_EQ(r.error().context(), std::vector<std::string>{"face head: joint 'Bip01 Jaw' is not a bone of the host"});
  EXPECT_FALSE(a.check_joints({}).ok());
  a.joints.clear();
  EXPECT_TRUE(a.check_joints({}).ok());
}

// ---- PNG ----

TEST(HeadPng, EveryColourTypeBecomesRgba) {
  using head_files::png;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> rgba;
  };
  const std::vector<Case> cases = {
      {"grey 16", png(2, 1, 16, 0, {{0x12, 0x34, 0xAB, 0xCD}}), {0x12, 0x12, 0x12, 255, 0xAB, 0xAB, 0xAB, 255}},
      {"grey 1", png(3, 1, 1, 0, {{0b10100000}}), {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
      {"grey alpha", png(1, 2, 8, 4, {{7, 8}, {9, 10}}), {7, 7, 7, 8, 9, 9, 9, 10}},
      {"rgb 16", png(1, 1, 16, 2, {{1, 2, 3, 4, 5, 6}}), {1, 3, 5, 255}},
      {"rgba", png(1, 1, 8, 6, {{1, 2, 3, 4}}), {1, 2, 3, 4}},
      {"palette with transparency",
       png(3, 1, 8, 3, {{0, 1, 2}}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 128}),
       {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255}},
      {"palette 2-bit", png(2, 1, 2, 3, {{0b01000000}}, {1, 2, 3, 4, 5, 6}), {4, 5, 6, 255, 1, 2, 3, 255}},
      {"grey with transparent value", png(2, 1, 8, 0, {{5, 6}}, {}, {0, 6}), {5, 5, 5, 255, 6, 6, 6, 0}},
      // Passes of a 2 x 2 picture: (0, 0); (1, 0); then the whole second row.
      {"interlaced",
       png(2, 2, 8, 0, {{1}, {2}, {3, 4}}, {}, {}, true),
       {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255}},
  };
  for (const auto& c : cases) {
    auto t = decode_png(c.file);
    ASSERT_TRUE(t.ok()) << c.name << ": " << t.error().display();
    EXPECT_EQ(t->rgba, c.rgba) << c.name;
  }
}

TEST(HeadPng, CodecFailuresAndSizeLimits) {
  auto line = [](const std::vector<std::uint8_t>& file) {
    auto t = decode_png(file);
    return t.ok() ? std::string("<decoded>") : t.error().context().at(0);
  };
  auto good = head_files::png(2, 2, 8, 6, {std::vector<std::uint8_t>(8, 1), std::vector<std::uint8_t>(8, 2)});
  EXPECT_EQ(line(good), "<decoded>");
  auto truncated = good;
  truncated.resize(good.size() - 20);
  for (const auto& broken : {std::vector<std::uint8_t>{1, 2, 3}, truncated}) {
    const std::string l = line(broken);
    EXPECT_EQ(l.rfind("face head: png: ", 0), 0u) << l;
    EXPECT_GT(l.size(), 16u);
  }
  EXPECT_EQ(line(head_files::png(1, 8193, 8, 0, std::vector<std::vector<std::uint8_t>>(8193, {0}))),
            "face head: texture 1 x 8193 out of bounds");
  EXPECT_EQ(line(head_files::png(8192, 1, 8, 0, {std::vector<std::uint8_t>(8192, 3)})), "<decoded>");
}

}  // namespace
