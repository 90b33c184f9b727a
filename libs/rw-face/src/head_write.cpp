// Writing an HD head file, plain (all floats) or packed (normalised integers).
#include <cmath>
#include <string>

#include "head_bad.hpp"
#include "head_bin.hpp"
#include "rw/face/head_asset.hpp"
#include "rw/face/synth.hpp"

namespace rw_face::head_asset {

namespace {

using util::Json;

constexpr std::string_view kGenerator = "rw-face head_asset (Emberlane FACE-02-20)";

// The components of every element, one after the other.
template <std::size_t N>
std::vector<float> flat(const std::vector<std::array<float, N>>& v) {
  std::vector<float> out;
  out.reserve(N * v.size());
  for (const auto& a : v) out.insert(out.end(), a.begin(), a.end());
  return out;
}

bool nonzero(const std::array<float, 3>& d) { return d[0] != 0 || d[1] != 0 || d[2] != 0; }

Json material(const HeadPrimitive& p) {
  const std::string label(p.part.label());
  Json pbr{{"baseColorFactor",
            {json_number(p.base_color[0]), json_number(p.base_color[1]), json_number(p.base_color[2]),
             json_number(p.base_color[3])}},
           {"metallicFactor", 0.0}};
  if (p.base_color_texture) pbr["baseColorTexture"] = {{"index", *p.base_color_texture}};
  Json m{{"name", label}, {"pbrMetallicRoughness", std::move(pbr)}, {"extras", {{"rw_part", label}}}};
  if (p.normal_texture) m["normalTexture"] = {{"index", *p.normal_texture}};
  if (p.part == PartKind::Cornea) m["alphaMode"] = "BLEND";
  if (p.part == PartKind::Lashes || p.part == PartKind::Brows) m["alphaMode"] = "MASK";
  return m;
}

Json primitive(Bin& bin, const HeadAsset& asset, const HeadPrimitive& p, std::size_t index,
               const std::vector<std::size_t>& shapes, const Packing& packing) {
  const std::size_t n = p.positions.size();
  Json attributes;
  attributes["POSITION"] = bin.floats(flat(p.positions), "VEC3", n, true);
  attributes["TEXCOORD_0"] = bin.floats(flat(p.uvs), "VEC2", n, false);

  std::vector<std::uint32_t> joints;
  joints.reserve(4 * p.joints.size());
  for (const auto& j : p.joints) joints.insert(joints.end(), j.begin(), j.end());
  std::uint32_t index_type = kUnsignedInt;
  if (packing.packed) {
    attributes["NORMAL"] = bin.normalised(flat(p.normals), kSignedByte, "VEC3", n);
    attributes["JOINTS_0"] = bin.uints(joints, asset.joints.size() <= 256 ? kUnsignedByte : kUnsignedShort, "VEC4", n);
    attributes["WEIGHTS_0"] = bin.normalised(flat(p.weights), kUnsignedShort, "VEC4", n);
    if (n <= 0xFFFF) index_type = kUnsignedShort;
  } else {
    attributes["NORMAL"] = bin.floats(flat(p.normals), "VEC3", n, false);
    attributes["JOINTS_0"] = bin.uints(joints, kUnsignedShort, "VEC4", n);
    attributes["WEIGHTS_0"] = bin.floats(flat(p.weights), "VEC4", n, false);
  }
  const std::size_t indices = bin.uints(p.indices, index_type, "SCALAR", p.indices.size());

  Json targets = Json::array();
  for (const std::size_t shape : shapes) {
    std::vector<Delta> positions, normals;
    for (const auto& t : p.targets) {
      if (t.shape != shape) continue;
      for (const auto& d : t.deltas) {
        if (nonzero(d.position)) positions.emplace_back(d.vertex, d.position);
        if (nonzero(d.normal)) normals.emplace_back(d.vertex, d.normal);
      }
      break;
    }
    if (packing.packed) {
      targets.push_back({{"POSITION", bin.sparse_vec3_packed(n, positions, kSignedShort, packing.position_range)},
                         {"NORMAL", bin.sparse_vec3_packed(n, normals, kSignedByte, packing.normal_range)}});
    } else {
      targets.push_back({{"POSITION", bin.sparse_vec3(n, positions)}, {"NORMAL", bin.sparse_vec3(n, normals)}});
    }
  }

  Json out{{"attributes", std::move(attributes)}, {"indices", indices}, {"material", index}, {"mode", 4}};
  if (!shapes.empty()) out["targets"] = std::move(targets);
  return out;
}

Json hide_json(const Hide& hide) {
  if (const auto* w = std::get_if<Hide::HeadWeightMin>(&hide.form)) return {{"head_weight_min", json_number(w->value)}};
  const auto& t = std::get<Hide::Triangles>(hide.form);
  Json ranges = Json::array();
  for (const auto& r : t.ranges) ranges.push_back({r[0], r[1], r[2]});
  Json out{{"triangles", std::move(ranges)}};
  if (t.host_triangles) out["host_triangles"] = *t.host_triangles;
  return out;
}

}  // namespace

rw_core::Result<std::vector<std::uint8_t>> write(const HeadAsset& asset, const Packing& packing) {
  const std::vector<std::size_t> shapes = asset.shapes();
  Bin bin;

  Json nodes = Json::array();
  for (const auto& name : asset.joints) nodes.push_back({{"name", name}});

  std::vector<float> binds;
  binds.reserve(16 * asset.inverse_binds.size());
  for (const auto& m : asset.inverse_binds) binds.insert(binds.end(), m.begin(), m.end());
  bin.floats(binds, "MAT4", asset.inverse_binds.size(), false);

  Json images = Json::array(), textures = Json::array();
  for (std::size_t i = 0; i < asset.textures.size(); ++i) {
    RW_TRY_ASSIGN(const auto png, encode_png(asset.textures[i]));
    images.push_back({{"bufferView", bin.view(png)}, {"mimeType", "image/png"}});
    textures.push_back({{"source", i}});
  }

  Json materials = Json::array(), primitives = Json::array();
  for (std::size_t i = 0; i < asset.primitives.size(); ++i) {
    primitives.push_back(primitive(bin, asset, asset.primitives[i], i, shapes, packing));
    materials.push_back(material(asset.primitives[i]));
  }

  Json block{{"host", asset.host}, {"version", packing.packed ? 2 : 1}, {"hide", hide_json(asset.hide)}};
  if (packing.packed)
    block["quantized"] = {{"position_delta", json_number(packing.position_range)},
                          {"normal_delta", json_number(packing.normal_range)}};

  Json root;
  root["asset"] = {{"version", "2.0"}, {"generator", kGenerator}, {"extras", {{"rw_face_head", std::move(block)}}}};
  const std::size_t face_node = nodes.size();
  nodes.push_back({{"name", asset.host + "_face"}, {"mesh", 0}, {"skin", 0}});
  root["nodes"] = std::move(nodes);
  root["scene"] = 0;
  root["scenes"] = Json::array({{{"nodes", {face_node}}}});
  Json names = Json::array();
  for (const std::size_t s : shapes) names.push_back(s < synth::kShapeCount ? synth::kShapeNames[s] : "");
  root["meshes"] = Json::array({{{"primitives", std::move(primitives)}, {"extras", {{"targetNames", names}}}}});
  Json joints = Json::array();
  for (std::size_t j = 0; j < asset.joints.size(); ++j) joints.push_back(j);
  root["skins"] = Json::array({{{"joints", std::move(joints)}, {"inverseBindMatrices", 0}}});
  root["materials"] = std::move(materials);
  root["accessors"] = std::move(bin.accessors);
  root["bufferViews"] = std::move(bin.views);
  root["buffers"] = Json::array({{{"byteLength", bin.data.size()}}});
  if (!asset.textures.empty()) {
    root["images"] = std::move(images);
    root["textures"] = std::move(textures);
  }

  std::string text;
  try {
    text = root.dump();
  } catch (const Json::exception& e) {
    return bad(std::string("json: ") + e.what());
  }
  text.resize((text.size() + 3) & ~std::size_t{3}, ' ');
  const std::size_t data_length = bin.data.size();
  bin.data.resize((data_length + 3) & ~std::size_t{3}, 0);

  std::vector<std::uint8_t> out;
  out.reserve(28 + text.size() + bin.data.size());
  put_u32(out, 0x46546C67);
  put_u32(out, 2);
  put_u32(out, static_cast<std::uint32_t>(28 + text.size() + bin.data.size()));
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  put_u32(out, 0x4E4F534A);
  out.insert(out.end(), text.begin(), text.end());
  put_u32(out, static_cast<std::uint32_t>(bin.data.size()));
  put_u32(out, 0x004E4942);
  out.insert(out.end(), bin.data.begin(), bin.data.end());
  return out;
}

rw_core::Result<std::vector<std::uint8_t>> write_glb(const HeadAsset& asset) { return write(asset, Packing{}); }

rw_core::Result<std::vector<std::uint8_t>> write_glb_packed(const HeadAsset& asset) {
  // The largest delta magnitudes; an unusable range becomes 1.
  const auto range = [&](auto field) {
    float r = 0;
    for (const auto& p : asset.primitives)
      for (const auto& t : p.targets)
        for (const auto& d : t.deltas)
          for (float v : d.*field)
            if (!std::isnan(v)) r = std::max(r, std::fabs(v));
    return r == 0 || std::isinf(r) ? 1.0f : r;
  };
  Packing packing;
  packing.packed = true;
  packing.position_range = range(&TargetDelta::position);
  packing.normal_range = range(&TargetDelta::normal);
  return write(asset, packing);
}

}  // namespace rw_face::head_asset
