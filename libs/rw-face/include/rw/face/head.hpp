// Head meshes: the triangles of a game head with each vertex's share of the
// head bones, and the bone rules head extraction is built from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/face/rig.hpp"

namespace rw_assets {
struct MsbDocument;
struct BsiDocument;
struct BorDocument;
}  // namespace rw_assets

namespace rw_face {

struct HeadMesh {
  std::vector<float> head_weights;  // per vertex, 0 to 1
  std::vector<Vec3> positions;      // per vertex
  std::vector<std::array<std::uint32_t, 3>> triangles;
  std::optional<std::string> texture;  // the head's texture name, when known

  // The head of the three parsed files of one game head.
  static HeadMesh extract(const rw_assets::MsbDocument& msb, const rw_assets::BsiDocument& bsi,
                          const rw_assets::BorDocument& bor);

  bool operator==(const HeadMesh&) const = default;
};

namespace head {

// True when the name, ASCII lower-cased, ends in " head" and has at least
// five characters.
bool is_head_bone(std::string_view name);

// The share of a vertex's four skin weights that falls on head bones: a slot
// counts when its palette slot lies inside the palette; its bone is a head
// bone when listed in `extra_head_bones`, else when its name passes
// is_head_bone (an index beyond the names is none). 0 when the weights sum to 0.
float head_weight(const std::array<std::uint8_t, 4>& weights, const std::array<std::uint8_t, 4>& slots,
                  std::span<const std::uint32_t> palette, std::span<const std::string> bone_names,
                  std::span<const std::uint32_t> extra_head_bones);

// The names of the bones, skipping indices beyond the name list.
std::vector<std::string> bone_names_of(std::span<const std::uint32_t> bones, std::span<const std::string> names);

// The bones of [begin, end) whose names pass is_head_bone, ascending.
std::vector<std::uint32_t> head_bones_in(std::uint32_t begin, std::uint32_t end, std::span<const std::string> names);

// The child lists of the bones, concatenated in order.
std::vector<std::uint32_t> children_of(std::span<const std::uint32_t> bones,
                                       std::span<const std::vector<std::uint32_t>> children);

}  // namespace head
}  // namespace rw_face
