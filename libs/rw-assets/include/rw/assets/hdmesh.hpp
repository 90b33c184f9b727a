// HD meshes: refined copies of the game's meshes, stored as binary glTF 2.0
// files (models_hd/NAME.glb) that carry the schema name "emberlane.hdmesh.v1".
// The writer and the reader share one layout: per submesh tightly packed
// positions, normals, uvs, optional joints and weights, and 32-bit indices.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/cursor.hpp"

namespace rw_assets {

inline constexpr const char* kHdMeshSchema = "emberlane.hdmesh.v1";
inline constexpr const char* kHdMeshGenerator = "rw-meshhd (Emberlane ASSETS-03)";

struct HdVertex {
  std::array<float, 3> position{};
  std::array<float, 3> normal{};
  std::array<float, 2> uv{};
};

struct HdSkin {
  std::array<std::uint8_t, 4> joints{};  // indices into the mesh's bones
  std::array<float, 4> weights{};
};

struct HdSubMesh {
  std::vector<HdVertex> vertices;
  std::vector<std::uint32_t> indices;     // triangles, three per face
  std::optional<std::vector<HdSkin>> skin;  // one per vertex when present
  std::optional<std::string> texture;
};

struct HdBone {
  std::string name;
};

struct HdMesh {
  std::vector<HdSubMesh> submeshes;
  std::vector<HdBone> bones;
  // Minimum corner, then maximum corner. The writer stores them as the source
  // mesh's bounds; the reader takes them back from there when they are finite.
  std::array<std::array<float, 3>, 2> bounds{};
};

// The container's JSON chunk and binary chunk (empty when absent), copied out.
struct GlbChunks {
  std::vector<std::uint8_t> json;
  std::vector<std::uint8_t> bin;
};

rw_core::Result<GlbChunks> split_container(rw_io::ByteView bytes);

// Reads an HD mesh file. Indices must name vertices of their submesh and
// come in whole triangles; joints must name bones.
rw_core::Result<HdMesh> read_glb(rw_io::ByteView bytes);

// The file's bytes. The mesh is written skinned (a skin over its bones) when
// it has bones and any submesh has skin entries; each submesh with a skin
// entry for every vertex keeps its JOINTS_0 and WEIGHTS_0, the others are
// written rigid. Fails when the file would outgrow the container's 32-bit
// lengths or a name is not UTF-8.
rw_core::Result<std::vector<std::uint8_t>> write_glb(const HdMesh& mesh);

}  // namespace rw_assets
