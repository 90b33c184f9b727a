// Scene meshes: vertices in the GPU's layout, a triangle index list, draw
// ranges with their materials and optional skin weights; made from the
// game's binary and text meshes, as the stand-in cube, or by deforming a
// skinned mesh on the CPU. Meshes are shared read-only between scenes,
// growth records and renderers; a writer copies a shared mesh first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rw/render/scene/anim.hpp"

namespace rw_assets {
struct MsbDocument;
struct MshDocument;
}  // namespace rw_assets

namespace rw_render::scene {

// The vertex every mesh shader reads (locations 0, 1 and 2).
struct Vertex {
  std::array<float, 3> position{};
  std::array<float, 3> normal{};
  std::array<float, 2> uv{};

  bool operator==(const Vertex&) const = default;
};
static_assert(sizeof(Vertex) == 32);

// One draw range of a mesh.
struct SubMeshRange {
  std::size_t first = 0;     // first entry of the index list
  std::size_t count = 0;     // index entries, three per triangle
  std::size_t material = 0;  // the model's own material while assembled, the scene's once added

  bool operator==(const SubMeshRange&) const = default;
};

struct Mesh {
  std::string name;  // as a rule the stem of its game file
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // triangle list into `vertices`
  std::vector<SubMeshRange> ranges;
  std::optional<std::vector<anim::SkinVertex>> skin;  // one per vertex when the mesh can be skinned

  // A binary game mesh: vertices as stored, the file's triangles (a triangle
  // with a corner outside its submesh dropped) and one range per submesh,
  // material = submesh number. With a binding (and the skeleton it names
  // bones of), skin weights per vertex; when a local bone index does not
  // resolve to a bone, the whole mesh comes back unskinned with a note that
  // names the first such submesh.
  static std::pair<Mesh, std::optional<std::string>> from_msb(std::string name, const rw_assets::MsbDocument& document,
                                                              const anim::SkinBinding* binding,
                                                              const anim::Skeleton& skeleton);
  // A text game mesh as flat-shaded triangles (three vertices of their own
  // each), one range per material that has polygons; polygons with a bad
  // material or vertex index dropped.
  static Mesh from_msh(std::string name, const rw_assets::MshDocument& document);
  // The cube of side 1 around the origin that stands in for missing art.
  static Mesh unit_cube(std::string name);
  // Linear blend skinning of a skinned mesh by a pose; the result has no skin.
  static Mesh deform(const Mesh& mesh, const anim::Pose& pose, const anim::Skeleton& skeleton);

  bool operator==(const Mesh&) const = default;
};

// A mesh held by shared handle (atomic counts: handles cross threads).
using MeshHandle = std::shared_ptr<const Mesh>;

// The mesh behind the handle, ready to change: a handle that others also
// hold is first pointed at a private copy, so they never see the change.
Mesh& mesh_to_write(MeshHandle& handle);

}  // namespace rw_render::scene
