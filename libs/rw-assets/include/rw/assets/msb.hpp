// The game's binary meshes: submeshes of 40-byte vertices, 8-byte triangles
// and a 206-byte material block, then a bounding box. Writing reproduces the
// bytes that reading accepted.
#pragma once

#include <filesystem>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/cursor.hpp"

namespace rw_assets {

using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;
using rw_io::ByteView;

inline constexpr std::uint16_t kMsbTag = 0x0200;
inline constexpr std::size_t kMaterialBlockSize = 206;
inline constexpr std::uint32_t kMaxSubmeshVertices = 65535;

using Vec3 = std::array<float, 3>;

// Fields hold the file's values bit for bit.
struct MeshVertex {
  Vec3 position{};
  Vec3 normal{};
  std::array<std::uint8_t, 4> bone_weights{};  // all 0xFF: no skin weights
  std::array<float, 2> uv{};
  std::array<std::uint8_t, 4> bone_indices{};  // into the submesh's bone palette

  bool is_finite() const;
};

// Slots 0 to 2 index the submesh's vertices; slot 3 travels unchanged.
using MeshTriangle = std::array<std::uint16_t, 4>;

// Names held in a material block; nothing when the block holds none.
std::optional<std::string> material_name_from_block(ByteView block);
std::optional<std::string> material_texture_name_from_block(ByteView block);
std::optional<std::string> material_second_texture_name_from_block(ByteView block);

struct SubMesh {
  std::vector<MeshVertex> vertices;
  std::vector<MeshTriangle> triangles;
  std::vector<std::uint8_t> material;  // 206 bytes in every file

  std::optional<std::string> material_name() const { return material_name_from_block(material); }
  std::optional<std::string> material_texture_name() const { return material_texture_name_from_block(material); }
  std::optional<std::string> material_second_texture_name() const {
    return material_second_texture_name_from_block(material);
  }
  // The finite f32 at byte 14 (U tiling) or byte 94 (second tiling) of the
  // material block, when the block reaches that far.
  std::optional<float> material_tiling_u() const;
  std::optional<float> material_second_tiling() const;
};

// Findings of an audit: at most 64 texts and one closing line, and counters.
struct MeshAudit {
  static constexpr std::size_t kCap = 64;

  std::vector<std::string> failures;
  std::uint64_t submeshes = 0;
  std::uint64_t vertices = 0;
  std::uint64_t triangles = 0;
  std::uint64_t winding_against_normal = 0;
  std::uint64_t winding_with_normal = 0;
  std::uint64_t winding_degenerate = 0;
  std::uint64_t outside_bounds = 0;
  std::uint64_t named_materials = 0;
  std::uint64_t unnamed_materials = 0;
  std::uint64_t over_index_cap = 0;

  void note(std::string text);
};

struct MsbDocument {
  std::vector<SubMesh> submeshes;
  Vec3 bounds_min{};
  Vec3 bounds_max{};

  static Result<MsbDocument> parse(ByteView bytes);
  // Reads the whole file and parses it; "read {path}" and the system's text
  // when it cannot be read.
  static Result<MsbDocument> load(const std::filesystem::path& path);
  std::vector<std::uint8_t> write() const;
  // Whether the mesh is fit for the engine; changes nothing.
  MeshAudit audit() const;
  // The audit's findings, in order; empty when the mesh is fit for use.
  std::vector<std::string> validate() const;

  std::uint64_t vertex_count() const;
  std::uint64_t triangle_count() const;
  std::optional<std::string> material_name(std::size_t submesh) const;
  std::optional<std::string> material_texture_name(std::size_t submesh) const;
  std::optional<std::string> material_second_texture_name(std::size_t submesh) const;
};

}  // namespace rw_assets
