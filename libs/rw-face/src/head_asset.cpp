// The head's part labels and the queries of a read head.
#include "rw/face/head_asset.hpp"

#include <algorithm>
#include <array>

#include "head_bad.hpp"
#include "rw/core/text.hpp"

namespace rw_face::head_asset {

namespace {
constexpr std::array<std::string_view, 8> kPartLabels = {"skin",  "hair",  "eye",    "cornea",
                                                         "teeth", "mouth", "lashes", "brows"};
}  // namespace

std::optional<PartKind> PartKind::from_label(std::string_view label) {
  for (std::size_t i = 0; i < kPartLabels.size(); ++i)
    if (kPartLabels[i] == label) return PartKind(static_cast<Value>(i));
  return std::nullopt;
}

std::string_view PartKind::label() const {
  return value < kPartLabels.size() ? kPartLabels[value] : std::string_view();
}

std::size_t HeadAsset::vertex_count() const {
  std::size_t n = 0;
  for (const auto& p : primitives) n += p.positions.size();
  return n;
}

std::size_t HeadAsset::triangle_count() const {
  std::size_t n = 0;
  for (const auto& p : primitives) n += p.indices.size() / 3;
  return n;
}

std::vector<std::size_t> HeadAsset::shapes() const {
  std::vector<std::size_t> out;
  for (const auto& p : primitives)
    for (const auto& t : p.targets) out.push_back(t.shape);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

rw_core::Status HeadAsset::check_joints(std::span<const std::string> bone_names) const {
  std::vector<std::string> bones;
  bones.reserve(bone_names.size());
  for (const auto& b : bone_names) bones.push_back(rw_core::ascii_lower(b));
  for (const auto& joint : joints) {
    if (std::find(bones.begin(), bones.end(), rw_core::ascii_lower(joint)) == bones.end())
      return bad("joint '" + joint + "' is not a bone of the host");
  }
  return {};
}

}  // namespace rw_face::head_asset
