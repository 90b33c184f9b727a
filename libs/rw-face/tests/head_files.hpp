// Test-side makers of head files: small heads as values, raw files laid out
// from the container and accessor rules (not by the writer under test), and
// PNG files laid out from their chunks.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "rw/face/head_asset.hpp"

namespace head_files {

using nlohmann::json;
using rw_face::head_asset::HeadAsset;
using rw_face::head_asset::HeadPrimitive;
using rw_face::head_asset::HeadTarget;
using rw_face::head_asset::HeadTexture;
using rw_face::head_asset::Hide;
using rw_face::head_asset::PartKind;

// A picture whose bytes tell its pixels apart.
inline HeadTexture texture(std::uint32_t width, std::uint32_t height, std::uint8_t seed = 0) {
  HeadTexture t;
  t.width = width;
  t.height = height;
  t.rgba.resize(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < t.rgba.size(); ++i) t.rgba[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return t;
}

// A primitive of n vertices in a fan, with varied attributes.
inline HeadPrimitive primitive(PartKind part, std::size_t n, std::uint16_t joints = 2) {
  HeadPrimitive p;
  p.part = part;
  for (std::size_t v = 0; v < n; ++v) {
    const float f = static_cast<float>(v);
    p.positions.push_back({f * 0.5f, 1.0f - f * 0.25f, 0.125f * f});
    p.normals.push_back({0.0f, 0.6f, -0.8f});
    p.uvs.push_back({f / static_cast<float>(n), 0.5f});
    p.joints.push_back({static_cast<std::uint16_t>(v % joints), static_cast<std::uint16_t>((v + 1) % joints), 0, 0});
    p.weights.push_back({0.75f, 0.25f, 0.0f, 0.0f});
  }
  for (std::size_t v = 1; v + 1 < n; ++v)
    p.indices.insert(p.indices.end(), {0u, static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v + 1)});
  return p;
}

// A head of two parts with blendshapes (jawOpen and tongueOut on the skin,
// jawOpen on the teeth), two joints and the hide ranges form.
inline HeadAsset head() {
  HeadAsset a;
  a.host = "hd_dwarf_head";
  a.joints = {"Bip01 Head", "Bip01 Neck"};
  std::array<float, 16> m{};
  for (int i = 0; i < 4; ++i) m[5 * i] = 1.0f;
  a.inverse_binds = {m, m};
  a.inverse_binds[1][12] = -0.5f;
  auto skin = primitive(PartKind::Skin, 6);
  skin.base_color = {0.5f, 0.25f, 1.0f, 1.0f};
  skin.targets.push_back(
      {28, {{1, {0.0f, -0.02f, 0.01f}, {0.0f, 0.0f, 0.0f}}, {4, {0.001f, 0.0f, 0.0f}, {0.1f, 0.0f, -0.05f}}}});
  skin.targets.push_back({58, {{2, {0.0f, 0.0f, 0.03f}, {0.0f, 0.0f, 0.0f}}}});
  auto teeth = primitive(PartKind::Teeth, 4);
  teeth.targets.push_back({28, {{3, {0.0f, -0.015f, 0.0f}, {0.0f, 0.2f, 0.0f}}}});
  a.primitives = {skin, teeth};
  a.hide.form = Hide::Triangles{{{0, 10, 20}, {2, 0, 5}}, 1200};
  return a;
}

// ---- raw files ----

// A head file laid out by hand: one joint, one skin primitive of three
// vertices, one material; every accessor a view of its own.
struct File {
  json root;
  fixture::Bytes bin;

  File() {
    root = {
        {"asset",
         {{"version", "2.0"},
          {"extras", {{"rw_face_head", {{"version", 1}, {"host", "hd_head"}, {"hide", {{"head_weight_min", 0.5}}}}}}}}},
        {"nodes", {{{"name", "Head"}}, {{"name", "hd_head_face"}, {"mesh", 0}, {"skin", 0}}}},
        {"skins", {{{"joints", {0}}}}},
        {"materials", {{{"extras", {{"rw_part", "skin"}}}}}},
        {"meshes", {{{"primitives", json::array()}}}},
        {"accessors", json::array()},
        {"bufferViews", json::array()}};
    json p = {{"attributes",
               {{"POSITION", floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")},
                {"NORMAL", floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3")},
                {"JOINTS_0", uints({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5121, "VEC4")},
                {"WEIGHTS_0", floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4")}}},
              {"indices", uints({0, 1, 2}, 5125, "SCALAR")},
              {"material", 0}};
    primitives().push_back(std::move(p));
  }

  json& block() { return root["asset"]["extras"]["rw_face_head"]; }
  json& primitives() { return root["meshes"][0]["primitives"]; }
  json& prim() { return primitives()[0]; }
  json& attr(const char* name) { return prim()["attributes"][name]; }
  json& accessor(std::size_t i) { return root["accessors"][i]; }

  // A view of the bytes, starting at a multiple of 4.
  std::size_t view(const std::vector<std::uint8_t>& bytes, std::optional<std::size_t> stride = {}) {
    while (bin.size() % 4) bin.u8(0);
    json v = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes.size()}};
    if (stride) v["byteStride"] = *stride;
    bin.raw(bytes);
    root["bufferViews"].push_back(v);
    return root["bufferViews"].size() - 1;
  }
  std::size_t add(json accessor) {
    root["accessors"].push_back(std::move(accessor));
    return root["accessors"].size() - 1;
  }
  static std::size_t width(const std::string& type) {
    return type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 16;
  }
  std::size_t floats(const std::vector<float>& values, const std::string& type) {
    fixture::Bytes b;
    for (float f : values) b.f32(f);
    return add(
        {{"bufferView", view(b.v)}, {"componentType", 5126}, {"count", values.size() / width(type)}, {"type", type}});
  }
  // Integers stored with the component type's width (5120..5125).
  static std::vector<std::uint8_t> ints(const std::vector<std::int64_t>& values, int component_type) {
    fixture::Bytes b;
    for (auto v : values) {
      if (component_type == 5120 || component_type == 5121)
        b.u8(static_cast<std::uint8_t>(v));
      else if (component_type == 5122 || component_type == 5123)
        b.u16(static_cast<std::uint16_t>(v));
      else
        b.u32(static_cast<std::uint32_t>(v));
    }
    return b.v;
  }
  std::size_t uints(const std::vector<std::int64_t>& values, int component_type, const std::string& type,
                    bool normalised = false) {
    json a = {{"bufferView", view(ints(values, component_type))},
              {"componentType", component_type},
              {"count", values.size() / width(type)},
              {"type", type}};
    if (normalised) a["normalized"] = true;
    return add(a);
  }

  std::vector<std::uint8_t> bytes() const {
    return fixture::glb({{fixture::kJson, fixture::bytes_of(root.dump())}, {fixture::kBin, bin.v}});
  }
};

// ---- PNG files ----

inline void png_chunk(fixture::Bytes& b, const char* type, const std::vector<std::uint8_t>& data) {
  const auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.u8(static_cast<std::uint8_t>(v >> s));
  };
  be32(static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  b.raw(typed);
  be32(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A PNG of the given header whose scanlines (each without its filter byte,
// in pass order when interlaced) are stored unfiltered; `palette` and
// `transparency` add PLTE and tRNS.
inline std::vector<std::uint8_t> png(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
                                     std::uint8_t colour_type, const std::vector<std::vector<std::uint8_t>>& rows,
                                     const std::vector<std::uint8_t>& palette = {},
                                     const std::vector<std::uint8_t>& transparency = {}, bool interlaced = false) {
  fixture::Bytes b;
  b.raw({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  std::vector<std::uint8_t> ihdr;
  for (std::uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
  ihdr.insert(ihdr.end(), {bit_depth, colour_type, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  png_chunk(b, "IHDR", ihdr);
  if (!palette.empty()) png_chunk(b, "PLTE", palette);
  if (!transparency.empty()) png_chunk(b, "tRNS", transparency);
  std::vector<std::uint8_t> raw;
  for (const auto& r : rows) {
    raw.push_back(0);
    raw.insert(raw.end(), r.begin(), r.end());
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  png_chunk(b, "IDAT", packed);
  png_chunk(b, "IEND", {});
  return b.v;
}

}  // namespace head_files
