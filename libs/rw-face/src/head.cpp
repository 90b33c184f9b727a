#include "rw/face/head.hpp"

#include <algorithm>

#include "rw/core/text.hpp"

namespace rw_face::head {

bool is_head_bone(std::string_view name) {
  return name.size() >= 5 && rw_core::ascii_lower(name.substr(name.size() - 5)) == " head";
}

float head_weight(const std::array<std::uint8_t, 4>& weights, const std::array<std::uint8_t, 4>& slots,
                  std::span<const std::uint32_t> palette, std::span<const std::string> bone_names,
                  std::span<const std::uint32_t> extra_head_bones) {
  float total = 0;
  float head = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    total += weights[k];
    if (slots[k] >= palette.size()) continue;
    const std::uint32_t bone = palette[slots[k]];
    const bool is_head = std::find(extra_head_bones.begin(), extra_head_bones.end(), bone) != extra_head_bones.end() ||
                         (bone < bone_names.size() && is_head_bone(bone_names[bone]));
    if (is_head) head += weights[k];
  }
  return total == 0 ? 0.0f : head / total;
}

std::vector<std::string> bone_names_of(std::span<const std::uint32_t> bones, std::span<const std::string> names) {
  std::vector<std::string> out;
  for (std::uint32_t b : bones) {
    if (b < names.size()) out.push_back(names[b]);
  }
  return out;
}

std::vector<std::uint32_t> head_bones_in(std::uint32_t begin, std::uint32_t end, std::span<const std::string> names) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t b = begin; b < end && b < names.size(); ++b) {
    if (is_head_bone(names[b])) out.push_back(b);
  }
  return out;
}

std::vector<std::uint32_t> children_of(std::span<const std::uint32_t> bones,
                                       std::span<const std::vector<std::uint32_t>> children) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t b : bones) {
    if (b < children.size()) out.insert(out.end(), children[b].begin(), children[b].end());
  }
  return out;
}

}  // namespace rw_face::head
