// Imported models written as the game's mesh and skin palette files.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "rw/assets/bor.hpp"
#include "rw/assets/bsi.hpp"
#include "rw/assets/modelimport.hpp"
#include "rw/assets/msb.hpp"
#include "rw/core/text.hpp"
#include "text_util.hpp"

namespace rw_assets::modelimport {
namespace {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;
using rw_core::Status;
using Corner = std::array<float, 3>;

std::string too_many_bones(std::size_t count) {
  return cat("model import: the skeleton has ", count, " bones, over the ", kMaxBones,
             " the engine allows for animated mesh computation");
}

std::string bone_key(std::string_view name) {
  std::string key(trim(name));
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

Status put(std::vector<std::uint8_t>& block, std::size_t offset, const std::vector<std::uint8_t>& bytes) {
  if (offset > block.size() || bytes.size() > block.size() - offset)
    return Error(ErrorKind::Internal, "model import: a material field is past the block");
  std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
  return {};
}

void push_f32(std::vector<std::uint8_t>& out, float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Four weights as bytes that sum to 255, the largest taking up the rounding.
std::array<std::uint8_t, 4> weight_bytes(const std::array<float, 4>& w) {
  auto takes_part = [](float x) { return x > 0.0f && std::isfinite(x); };
  float sum = 0.0f;
  for (float x : w) sum += takes_part(x) ? x : 0.0f;
  if (sum == 0.0f || sum == std::numeric_limits<float>::infinity()) return {0, 0, 0, 0};
  std::array<float, 4> n{};
  std::array<int, 4> b{};
  std::size_t largest = 0;
  for (std::size_t s = 0; s < 4; ++s) {
    n[s] = takes_part(w[s]) ? w[s] / sum : 0.0f;
    b[s] = static_cast<int>(std::clamp(std::round(n[s] * 255.0f), 0.0f, 255.0f));
    if (n[s] > n[largest]) largest = s;
  }
  b[largest] = std::clamp(b[largest] + 255 - (b[0] + b[1] + b[2] + b[3]), 0, 255);
  return {static_cast<std::uint8_t>(b[0]), static_cast<std::uint8_t>(b[1]), static_cast<std::uint8_t>(b[2]),
          static_cast<std::uint8_t>(b[3])};
}

struct Corners {
  Corner min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::infinity()};
  Corner max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity()};

  void add(const Corner& p) {
    for (std::size_t a = 0; a < 3; ++a) {
      min[a] = std::min(min[a], p[a]);
      max[a] = std::max(max[a], p[a]);
    }
  }
  bool finite() const {
    for (std::size_t a = 0; a < 3; ++a)
      if (!std::isfinite(min[a]) || !std::isfinite(max[a])) return false;
    return true;
  }
};

struct Converter {
  const std::optional<std::vector<std::string>>& skeleton;
  std::map<std::string, std::uint16_t> bone_of;  // skeleton name key -> bone number
  MsbConversion out;
  std::set<std::uint16_t> bones;

  void warn_once(std::string text) {
    if (std::find(out.warnings.begin(), out.warnings.end(), text) == out.warnings.end()) out.warnings.push_back(std::move(text));
  }

  std::vector<std::optional<std::uint16_t>> joint_map(const ImportSubMesh& s) {
    std::vector<std::optional<std::uint16_t>> map;
    for (std::size_t k = 0; k < s.joint_names.size(); ++k) {
      if (!skeleton) {
        map.emplace_back(k <= 0xFFFF ? std::optional(static_cast<std::uint16_t>(k)) : std::nullopt);
        continue;
      }
      const auto hit = bone_of.find(bone_key(s.joint_names[k]));
      if (hit != bone_of.end()) {
        map.emplace_back(hit->second);
      } else {
        map.emplace_back();
        warn_once(cat("joint '", s.joint_names[k], "' has no bone of that name in the skeleton"));
      }
    }
    return map;
  }

  Result<SubMesh> submesh(std::size_t i, const ImportSubMesh& s, std::vector<std::uint16_t>& palette) {
    const std::string label = cat("model import: submesh ", i, " ('", s.name, "')");
    const bool skinned = !s.joint_names.empty();
    const auto map = joint_map(s);
    SubMesh sub;
    sub.vertices.reserve(s.vertices.size());
    for (const ImportVertex& v : s.vertices) {
      MeshVertex mv;
      mv.position = v.position;
      mv.normal = v.normal;
      mv.uv = v.uv;
      if (skinned) {
        for (std::size_t slot = 0; slot < 4; ++slot) {
          if (!(v.weights[slot] > 0.0f)) continue;
          const std::uint16_t joint = v.joints[slot];
          if (joint >= map.size() || !map[joint])
            return Error(ErrorKind::Schema, cat(label, ": a vertex weights joint ", joint, " ('",
                                                joint < s.joint_names.size() ? s.joint_names[joint] : std::string("?"),
                                                "'), which the skeleton does not name"));
          auto at = std::find(palette.begin(), palette.end(), *map[joint]);
          if (at == palette.end()) {
            if (palette.size() >= kMaxBones)
              return Error(ErrorKind::Limit, cat(label, ": more than ", kMaxBones, " bones, the engine's animated-mesh limit"));
            palette.push_back(*map[joint]);
            at = palette.end() - 1;
          }
          mv.bone_indices[slot] = static_cast<std::uint8_t>(at - palette.begin());
        }
        mv.bone_weights = weight_bytes(v.weights);
      } else {
        mv.bone_weights = {0xFF, 0xFF, 0xFF, 0xFF};
      }
      if (palette.empty()) palette.push_back(0);
      sub.vertices.push_back(mv);
    }
    bones.insert(palette.begin(), palette.end());
    if (s.vertices.empty()) return Error(ErrorKind::Schema, cat(label, ": no vertices"));

    for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
      MeshTriangle tri{};
      for (std::size_t k = 0; k < 3; ++k) {
        const std::uint32_t index = s.indices[t + k];
        if (index > 0xFFFF) return Error(ErrorKind::Limit, cat(label, ": index ", index, " does not fit the 16-bit index"));
        tri[k] = static_cast<std::uint16_t>(index);
      }
      sub.triangles.push_back(tri);
    }
    Corners corners;
    for (const auto& v : s.vertices) corners.add(v.position);
    RW_TRY_ASSIGN(sub.material, material_block(s.texture, corners.min, corners.max));
    out.vertex_count += sub.vertices.size();
    out.triangle_count += sub.triangles.size();
    return sub;
  }
};

}  // namespace

Result<std::vector<std::uint8_t>> material_block(const std::optional<std::string>& texture, const Corner& min,
                                                 const Corner& max) {
  std::vector<std::uint8_t> block(kMaterialBlockSize, 0);
  std::vector<std::uint8_t> head{0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0xFF, 0x07, 0x00};
  push_f32(head, 1.0f);
  RW_TRY(put(block, 0, head));
  RW_TRY(put(block, 162, {0x95, 0x95, 0x95}));
  RW_TRY(put(block, 165, {0}));
  if (texture) RW_TRY(put(block, 18, {texture->begin(), texture->begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(texture->size(), 63))}));
  std::vector<std::uint8_t> corners;
  for (float f : min) push_f32(corners, f);
  for (float f : max) push_f32(corners, f);
  RW_TRY(put(block, 174, corners));
  return block;
}

Result<std::vector<std::string>> skeleton_bone_names(rw_io::ByteView bor) {
  auto doc = BorDocument::parse(bor);
  if (!doc.ok()) return std::move(doc).error().context("model import: the skeleton");
  std::vector<std::string> names;
  for (auto& name : doc->bone_names())
    if (name) names.push_back(std::move(*name));
  if (names.empty()) return Error(ErrorKind::Schema, "model import: the skeleton names no bones");
  if (names.size() > kMaxBones) return Error(ErrorKind::Limit, too_many_bones(names.size()));
  return names;
}

Result<MsbConversion> to_msb(const ImportModel& model, const std::optional<std::vector<std::string>>& skeleton) {
  Converter c{skeleton, {}, {}, {}};
  c.out.warnings = model.warnings;
  if (model.is_skinned() && !skeleton)
    c.out.warnings.emplace_back(
        "no skeleton was named: the glTF joint order is written as the bone ids, so the mesh deforms only where that "
        "order is the rig's own");
  if (skeleton) {
    if (skeleton->size() > kMaxBones) return Error(ErrorKind::Limit, too_many_bones(skeleton->size()));
    for (std::size_t b = 0; b < skeleton->size(); ++b)
      c.bone_of.emplace(bone_key((*skeleton)[b]), static_cast<std::uint16_t>(b));  // the first of equal keys stays
  }

  MsbDocument doc;
  std::vector<std::vector<std::uint16_t>> palettes(model.submeshes.size());
  Corners all;
  for (std::size_t i = 0; i < model.submeshes.size(); ++i) {
    RW_TRY_ASSIGN(auto sub, c.submesh(i, model.submeshes[i], palettes[i]));
    for (const auto& v : sub.vertices) all.add(v.position);
    doc.submeshes.push_back(std::move(sub));
  }
  if (all.finite()) {
    doc.bounds_min = all.min;
    doc.bounds_max = all.max;
  }
  const MeshAudit audit = doc.audit();
  if (!audit.failures.empty()) {
    std::string joined;
    for (const auto& f : audit.failures) joined += (joined.empty() ? "" : "; ") + f;
    return Error(ErrorKind::Schema, {"model import: the written mesh does not validate", joined});
  }
  if (model.is_skinned()) {
    if (palettes.size() > std::numeric_limits<std::uint32_t>::max())
      return Error(ErrorKind::Limit, "model import: too many submeshes for a bsi");
    auto widen = [](const std::vector<std::uint16_t>& p) { return std::vector<std::uint32_t>(p.begin(), p.end()); };
    BsiDocument bsi;
    bsi.submesh_count = static_cast<std::uint32_t>(palettes.size());
    bsi.first_palette = widen(palettes[0]);
    for (std::size_t i = 1; i < palettes.size(); ++i) bsi.records.push_back({widen(palettes[i]), 0});
    c.out.bsi = bsi.write();
  }
  c.out.bones.assign(c.bones.begin(), c.bones.end());
  c.out.msb = doc.write();
  return std::move(c.out);
}

}  // namespace rw_assets::modelimport
