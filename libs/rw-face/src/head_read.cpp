// Reading an HD head file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "head_bad.hpp"
#include "head_doc.hpp"
#include "rw/core/debug.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "rw/face/head_asset.hpp"
#include "rw/face/synth.hpp"

namespace rw_face::head_asset {

namespace {

using rw_core::Result;
using util::member;
using util::u_of;

constexpr std::size_t kMaxFile = 0x20000000;
constexpr std::size_t kMaxJson = 0x2000000;
constexpr std::uint32_t kMagic = 0x46546C67;
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinChunk = 0x004E4942;
constexpr std::size_t kMaxJoints = 256;
constexpr std::size_t kMaxImages = 32;
constexpr std::size_t kMaxPrimitives = 64;
constexpr std::uint64_t kMaxIndices = 0x600000;
constexpr std::size_t kMaxTargets = 128;
constexpr std::size_t kMaxHideRanges = 65536;
constexpr std::size_t kMaxHost = 255;
constexpr double kMaxRange = 1000;

// The container split: the parsed JSON chunk and the buffer (empty when the
// file has no binary chunk).
struct Chunks {
  Json json;
  std::span<const std::uint8_t> buffer;
};

Result<Chunks> chunks(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  if (n > kMaxFile) return bad("file too large");
  if (n < 4 || rw_core::le::u32(bytes, 0) != kMagic) return bad("not a glb");
  if (n < 8 || rw_core::le::u32(bytes, 4) != 2) return bad("not glTF 2");
  if (n < 12) return bad("truncated header");
  const std::size_t declared = rw_core::le::u32(bytes, 8);
  if (declared > n) return bad("truncated file");
  if (n < 16) return bad("truncated header");
  if (n < 20 || rw_core::le::u32(bytes, 16) != kJsonChunk) return bad("first chunk is not JSON");
  const std::size_t json_length = rw_core::le::u32(bytes, 12);
  if (json_length > kMaxJson) return bad("JSON chunk too large");
  if (20 + json_length > n) return bad("truncated JSON chunk");
  auto parsed = util::parse_json(std::string_view(reinterpret_cast<const char*>(bytes.data()) + 20, json_length));
  if (!parsed.error.empty()) return bad("JSON: " + parsed.error);

  Chunks out{std::move(parsed.value), {}};
  // Further chunks follow the JSON chunk directly, whatever its length; one
  // counts only while its header lies inside the declared length.
  for (std::size_t at = 20 + json_length; at + 8 <= declared;) {
    const std::size_t length = rw_core::le::u32(bytes, at);
    const std::size_t start = at + 8;
    if (length > n - start) return bad("truncated chunk");
    if (rw_core::le::u32(bytes, at + 4) == kBinChunk) {
      out.buffer = bytes.subspan(start, length);
      break;
    }
    at = start + length;
  }
  return out;
}

Result<Hide> parse_hide(const Json& block) {
  const Json* hide = member(block, "hide");
  if (!hide) return bad("rw_face_head.hide missing");
  if (const auto w = util::number_of(member(hide, "head_weight_min"))) {
    const auto value = static_cast<float>(*w);
    if (!(value > 0.0f && value <= 1.0f)) return bad("head_weight_min out of (0, 1]");
    return Hide{Hide::HeadWeightMin{value}};
  }
  const Json* triangles = member(hide, "triangles");
  if (!triangles || !triangles->is_array()) return bad("hide needs head_weight_min or triangles");
  if (triangles->size() > kMaxHideRanges) return bad("too many hide ranges");
  Hide::Triangles out;
  out.ranges.reserve(triangles->size());
  for (const Json& range : *triangles) {
    if (!range.is_array()) return bad("hide range");
    if (range.size() != 3) return bad("hide range must be [submesh, first, count]");
    std::array<std::uint32_t, 3> r{};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto v = u_of(&range[i]);
      if (!v || *v > 0xFFFFFFFFu) return bad("hide range entry");
      r[i] = static_cast<std::uint32_t>(*v);
    }
    out.ranges.push_back(r);
  }
  const auto host_triangles = u_of(member(hide, "host_triangles"));
  if (host_triangles && *host_triangles <= 0xFFFFFFFFu)
    out.host_triangles = static_cast<std::uint32_t>(*host_triangles);
  return Hide{std::move(out)};
}

std::string double_text(double value) {
  std::string out;
  rw_core::debug::write_display_f64(out, value);
  return out;
}

// One delta range of `quantized`, in (0, 1000].
Result<float> delta_range(const Json& block, const char* key) {
  const auto value = util::number_of(member(member(block, "quantized"), key));
  if (!value) return bad(std::string("quantized.") + key + " missing");
  if (!std::isfinite(*value) || *value <= 0 || *value > kMaxRange)
    return bad(std::string("quantized.") + key + " " + double_text(*value) + " out of range");
  return static_cast<float>(*value);
}

// The texture reference of a material's texture slot: the image its texture
// names, when every link of the chain holds.
std::optional<std::uint32_t> texture_source(const Json& root, const Json* slot, std::size_t images) {
  const auto index = u_of(member(slot, "index"));
  const Json& textures = Doc::array(root, "textures");
  if (!index || *index >= textures.size()) return std::nullopt;
  const auto source = u_of(member(textures[*index], "source"));
  if (!source || *source >= images) return std::nullopt;
  return static_cast<std::uint32_t>(*source);
}

bool moves(float v) { return std::fabs(v) > kDeltaEpsilon; }

struct Reader {
  const Doc& doc;
  HeadAsset& asset;
  float position_range = 1;
  float normal_range = 1;
  std::size_t vertices = 0;
  // The dense values of one accessor at a time (positions, normals, texture
  // coordinates, weights; a target's deltas in the first two), kept from
  // primitive to primitive.
  std::array<std::vector<float>, 4> scratch;

  // Target names of one mesh, each with its shape when it has one.
  Result<std::vector<std::optional<std::size_t>>> target_shapes(const Json& mesh) {
    const Json& names = Doc::array(member(mesh, "extras"), "targetNames");
    if (names.size() > kMaxTargets) return bad("too many morph targets");
    std::vector<std::optional<std::size_t>> shapes;
    for (const Json& entry : names) {
      const std::string name = entry.is_string() ? entry.get<std::string>() : std::string();
      const auto shape = synth::shape_index(name);
      if (!shape &&
          std::find(asset.skipped_targets.begin(), asset.skipped_targets.end(), name) == asset.skipped_targets.end()) {
        asset.skipped_targets.push_back(name);
        const std::string line = "face head: target '" + name + "' is not a known shape; skipped\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
      }
      shapes.push_back(shape);
    }
    return shapes;
  }

  rw_core::Status primitive(const Json& p, const std::vector<std::optional<std::size_t>>& shapes) {
    const Json& root = doc.root;
    if (asset.primitives.size() >= kMaxPrimitives) return bad("too many primitives");
    const auto mode = u_of(member(p, "mode"));
    if (mode && *mode != 4) return bad("only triangle lists are read");

    const Json& materials = Doc::array(root, "materials");
    const auto material_index = u_of(member(p, "material"));
    if (!material_index || *material_index >= materials.size()) return bad("a primitive has no material");
    const Json& material = materials[*material_index];
    const std::string* label = util::text_of(member(member(material, "extras"), "rw_part"));
    if (!label) return bad("a material has no extras.rw_part");
    const auto part = PartKind::from_label(*label);
    if (!part) return bad("unknown part '" + *label + "'");

    HeadPrimitive out;
    out.part = *part;
    const Json* attributes = member(p, "attributes");
    if (!attributes || !attributes->is_object()) return bad("attributes");
    const auto position_at = u_of(member(attributes, "POSITION"));
    if (!position_at) return bad("POSITION missing");
    std::vector<float>& positions = scratch[0];
    RW_TRY(doc.floats_into(*position_at, 3, kMaxElements, positions));
    const std::size_t n = positions.size() / 3;
    if (n > kMaxElements - vertices) return bad("too many vertices");
    vertices += n;
    const auto normal_at = u_of(member(attributes, "NORMAL"));
    if (!normal_at) return bad("NORMAL missing");
    std::vector<float>& normals = scratch[1];
    RW_TRY(doc.floats_into(*normal_at, 3, kMaxElements, normals));
    std::vector<float>& uvs = scratch[2];
    if (const auto uv_at = u_of(member(attributes, "TEXCOORD_0"))) {
      RW_TRY(doc.floats_into(*uv_at, 2, kMaxElements, uvs));
    } else {
      uvs.assign(2 * n, 0.0f);
    }
    const auto joints_at = u_of(member(attributes, "JOINTS_0"));
    if (!joints_at) return bad("JOINTS_0 missing");
    RW_TRY_ASSIGN(const auto joints, doc.uints(*joints_at, 4, kMaxElements));
    const auto weights_at = u_of(member(attributes, "WEIGHTS_0"));
    if (!weights_at) return bad("WEIGHTS_0 missing");
    std::vector<float>& weights = scratch[3];
    RW_TRY(doc.floats_into(*weights_at, 4, kMaxElements, weights));
    if (member(attributes, "JOINTS_1")) return bad("more than four weights per vertex");
    if (normals.size() != 3 * n || uvs.size() != 2 * n || joints.size() != 4 * n || weights.size() != joints.size())
      return bad("attribute counts differ");

    // Influences without weight may name any joint; they are kept inside the skin.
    const std::size_t joint_count = asset.joints.size();
    out.joints.resize(n);
    for (std::size_t i = 0; i < 4 * n; ++i) {
      const std::uint32_t j = joints[i];
      if (weights[i] > 0 && j >= joint_count) return bad("a joint index outside the skin");
      out.joints[i / 4][i % 4] =
          j >= 0x10000 ? 0 : static_cast<std::uint16_t>(std::min<std::size_t>(j, joint_count - 1));
    }
    out.positions.resize(n);
    out.normals.resize(n);
    out.uvs.resize(n);
    out.weights.resize(n);
    for (std::size_t v = 0; v < n; ++v) {
      std::copy_n(positions.begin() + 3 * v, 3, out.positions[v].begin());
      std::copy_n(normals.begin() + 3 * v, 3, out.normals[v].begin());
      std::copy_n(uvs.begin() + 2 * v, 2, out.uvs[v].begin());
      std::copy_n(weights.begin() + 4 * v, 4, out.weights[v].begin());
    }

    if (const auto indices_at = u_of(member(p, "indices"))) {
      RW_TRY_ASSIGN(out.indices, doc.uints(*indices_at, 1, kMaxIndices));
    } else {
      out.indices.resize(n);
      for (std::size_t v = 0; v < n; ++v) out.indices[v] = static_cast<std::uint32_t>(v);
    }
    if (out.indices.size() % 3 != 0) return bad("index count is not a multiple of 3");
    if (std::any_of(out.indices.begin(), out.indices.end(), [n](std::uint32_t i) { return i >= n; }))
      return bad("an index outside the primitive");

    const Json* pbr = member(material, "pbrMetallicRoughness");
    out.base_color_texture = texture_source(root, member(pbr, "baseColorTexture"), asset.textures.size());
    out.normal_texture = texture_source(root, member(material, "normalTexture"), asset.textures.size());
    if (const Json* factor = member(pbr, "baseColorFactor"); factor && factor->is_array()) {
      for (std::size_t i = 0; i < 4 && i < factor->size(); ++i) {
        const auto v = util::number_of(&(*factor)[i]);
        out.base_color[i] = v ? static_cast<float>(*v) : 1.0f;
      }
    }

    if (const Json* targets = member(p, "targets"); targets && targets->is_array()) {
      if (targets->size() > kMaxTargets) return bad("too many targets");
      for (std::size_t k = 0; k < targets->size() && k < shapes.size(); ++k) {
        if (!shapes[k]) continue;
        const Json& target = (*targets)[k];
        std::vector<float>& dp = scratch[0];
        std::vector<float>& dn = scratch[1];
        if (const auto at = u_of(member(target, "POSITION"))) {
          RW_TRY(doc.scaled_floats(*at, position_range, dp));
        } else {
          dp.assign(3 * n, 0.0f);
        }
        if (const auto at = u_of(member(target, "NORMAL"))) {
          RW_TRY(doc.scaled_floats(*at, normal_range, dn));
        } else {
          dn.assign(3 * n, 0.0f);
        }
        if (dp.size() != 3 * n || dn.size() != 3 * n) return bad("target count differs from the primitive's");
        const auto moved = [&](std::size_t v) {
          const float* a = dp.data() + 3 * v;
          const float* b = dn.data() + 3 * v;
          return moves(a[0]) || moves(a[1]) || moves(a[2]) || moves(b[0]) || moves(b[1]) || moves(b[2]);
        };
        std::size_t listed = 0;
        for (std::size_t v = 0; v < n; ++v) listed += moved(v) ? 1 : 0;
        HeadTarget t;
        t.shape = *shapes[k];
        t.deltas.reserve(listed);
        for (std::size_t v = 0; v < n; ++v) {
          if (!moved(v)) continue;
          const float* a = dp.data() + 3 * v;
          const float* b = dn.data() + 3 * v;
          t.deltas.push_back({static_cast<std::uint32_t>(v), {a[0], a[1], a[2]}, {b[0], b[1], b[2]}});
        }
        if (!t.deltas.empty()) out.targets.push_back(std::move(t));
      }
    }
    asset.primitives.push_back(std::move(out));
    return {};
  }

  rw_core::Status meshes() {
    const Json& root = doc.root;
    const Json& nodes = Doc::array(root, "nodes");
    const Json& mesh_list = Doc::array(root, "meshes");
    std::vector<std::uint64_t> read;
    for (const Json& node : nodes) {
      const auto mesh_index = u_of(member(node, "mesh"));
      if (!mesh_index || std::find(read.begin(), read.end(), *mesh_index) != read.end()) continue;
      if (u_of(member(node, "skin")) != 0u) return bad("a mesh uses another skin");
      if (*mesh_index >= mesh_list.size()) return bad("mesh index");
      read.push_back(*mesh_index);
      const Json& mesh = mesh_list[*mesh_index];
      RW_TRY_ASSIGN(const auto shapes, target_shapes(mesh));
      const Json* primitives = member(mesh, "primitives");
      if (!primitives || !primitives->is_array()) return bad("mesh primitives");
      for (const Json& p : *primitives) RW_TRY(primitive(p, shapes));
    }
    return {};
  }
};

}  // namespace

Result<HeadAsset> read_glb(std::span<const std::uint8_t> bytes) {
  RW_TRY_ASSIGN(const Chunks parts, chunks(bytes));
  const Json& root = parts.json;
  const Doc doc{root, parts.buffer};

  const Json* block = member(member(member(root, "asset"), "extras"), "rw_face_head");
  if (!block) return bad("asset.extras.rw_face_head missing");
  const auto version = u_of(member(block, "version"));
  if (!version) return bad("version missing");
  if (*version != 1 && *version != 2)
    return bad("version " + std::to_string(*version) + " (this reader knows 1 and 2)");

  HeadAsset asset;
  Reader reader{doc, asset};
  if (*version == 2) {
    RW_TRY_ASSIGN(reader.position_range, delta_range(*block, "position_delta"));
    RW_TRY_ASSIGN(reader.normal_range, delta_range(*block, "normal_delta"));
  }

  const std::string* host = util::text_of(member(block, "host"));
  if (!host || host->empty() || host->size() > kMaxHost) return bad("host missing");
  asset.host = *host;
  RW_TRY_ASSIGN(asset.hide, parse_hide(*block));

  const Json& skins = Doc::array(root, "skins");
  if (skins.size() != 1) return bad(std::to_string(skins.size()) + " skins (one expected)");
  const Json* joints = member(skins[0], "joints");
  if (!joints || !joints->is_array()) return bad("skin joints");
  if (joints->empty() || joints->size() > kMaxJoints) return bad("joint count");
  const Json& nodes = Doc::array(root, "nodes");
  std::vector<std::string> folded;
  for (const Json& joint : *joints) {
    const auto node = u_of(&joint);
    const std::string* name = node && *node < nodes.size() ? util::text_of(member(nodes[*node], "name")) : nullptr;
    const std::string_view trimmed = name ? rw_core::trim(*name) : std::string_view();
    if (trimmed.empty()) return bad("a joint has no name");
    std::string lower = rw_core::ascii_lower(trimmed);
    if (std::find(folded.begin(), folded.end(), lower) != folded.end())
      return bad("joint '" + std::string(trimmed) + "' twice");
    folded.push_back(std::move(lower));
    asset.joints.emplace_back(trimmed);
  }

  if (const auto at = u_of(member(skins[0], "inverseBindMatrices"))) {
    RW_TRY_ASSIGN(const auto values, doc.floats(*at, 16, kMaxJoints));
    if (values.size() != 16 * asset.joints.size()) return bad("one inverse bind matrix per joint");
    asset.inverse_binds.resize(asset.joints.size());
    for (std::size_t j = 0; j < asset.joints.size(); ++j)
      std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(16 * j), 16, asset.inverse_binds[j].begin());
  } else {
    std::array<float, 16> identity{};
    for (std::size_t i = 0; i < 4; ++i) identity[5 * i] = 1.0f;
    asset.inverse_binds.assign(asset.joints.size(), identity);
  }

  const Json& images = Doc::array(root, "images");
  if (images.size() > kMaxImages) return bad("too many images");
  for (const Json& image : images) {
    const std::string* mime = util::text_of(member(image, "mimeType"));
    if (mime && *mime != "image/png") return bad("only PNG images are read");
    const auto view_at = u_of(member(image, "bufferView"));
    if (!view_at) return bad("image without a bufferView");
    RW_TRY_ASSIGN(const View v, doc.view(*view_at));
    RW_TRY_ASSIGN(auto texture, decode_png(v.bytes));
    asset.textures.push_back(std::move(texture));
  }

  RW_TRY(reader.meshes());
  if (asset.primitives.empty()) return bad("no skinned primitive");
  return asset;
}

}  // namespace rw_face::head_asset
