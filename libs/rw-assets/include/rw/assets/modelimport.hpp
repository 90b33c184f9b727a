// Import of outside 3-D models given as glTF 2.0 GLB containers: triangle
// submeshes placed in the model's scene and turned into the game's axes,
// ready to be written as the game's mesh and skin palette files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/cursor.hpp"

namespace rw_assets::modelimport {

inline constexpr std::size_t kMaxSubmeshes = 4096;
inline constexpr std::size_t kMaxNodeDepth = 64;
inline constexpr std::size_t kMaxVertices = 65535;
inline constexpr std::size_t kMaxBones = 256;
// Node visits of one scene walk; shared children can otherwise multiply the
// walk without end.
inline constexpr std::size_t kMaxNodeVisits = 65536;
// Vertices and indices one import may produce over all its placed meshes: a
// mesh placed by many nodes is decoded once but its placed copies count each.
inline constexpr std::uint64_t kMaxImportVertices = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kMaxImportIndices = std::uint64_t{12} << 20;

struct ImportVertex {
  std::array<float, 3> position{};  // world position, game axes
  std::array<float, 3> normal{};    // unit length, or (0, 0, 1)
  std::array<float, 2> uv{};
  std::array<std::uint16_t, 4> joints{};  // into the submesh's joint_names
  std::array<float, 4> weights{};         // as read: finite, not negative
};

struct ImportSubMesh {
  std::string name;
  std::vector<ImportVertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
  std::vector<std::string> joint_names;  // empty when the submesh is not skinned
  std::optional<std::string> texture;    // texture stem
};

struct ImportModel {
  std::vector<ImportSubMesh> submeshes;
  std::vector<std::string> warnings;

  bool is_skinned() const;
  // Distinct joint names of all submeshes, in order of first appearance.
  std::vector<std::string> joint_names() const;
  std::size_t vertex_count() const;
  std::size_t triangle_count() const;
};

// Reads a whole .glb file. Text .gltf files and outside buffers are not read.
// A model whose placed meshes pass kMaxImportVertices vertices or
// kMaxImportIndices indices in all is refused (Limit) before they are decoded.
rw_core::Result<ImportModel> read_model(rw_io::ByteView bytes);

// What the game draws of an imported model: the mesh file, and the skin
// palette file when a submesh is skinned.
struct MsbConversion {
  std::vector<std::uint8_t> msb;
  std::vector<std::uint16_t> bones;  // every palette's bones, ascending, once
  std::vector<std::string> warnings;  // the model's, then the conversion's
  std::optional<std::vector<std::uint8_t>> bsi;
  std::size_t vertex_count = 0;
  std::size_t triangle_count = 0;
};

// Matches skin joints by name (trimmed, ASCII case ignored) to the skeleton's
// bones; without a skeleton a joint's position is its bone number. Fails when
// the written mesh would not pass the mesh audit.
rw_core::Result<MsbConversion> to_msb(const ImportModel& model,
                                      const std::optional<std::vector<std::string>>& skeleton);

// The bone names of a .bor skeleton, in file order.
rw_core::Result<std::vector<std::string>> skeleton_bone_names(rw_io::ByteView bor);

// The 206-byte material block of an imported submesh: its texture stem (at
// most 63 bytes) and the corners of its positions.
rw_core::Result<std::vector<std::uint8_t>> material_block(const std::optional<std::string>& texture,
                                                          const std::array<float, 3>& min,
                                                          const std::array<float, 3>& max);

// The file-name stem a texture name or path gives: lower-case ASCII letters,
// digits, '_' and '-', at most 63 bytes, without '_' at either end.
std::string texture_stem(std::string_view text);

}  // namespace rw_assets::modelimport
