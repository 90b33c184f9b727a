// A whole scene from a simulation world for inspection and comparison: the
// terrain of its height field, one caller-named object and one caller-named
// figure at the cell of every live figure, a camera, the statistics and the
// builder's notes. The live game builds its scenes by another road.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "rw/core/result.hpp"
#include "rw/render/scene/camera_spec.hpp"
#include "rw/render/scene/models.hpp"
#include "rw/render/scene/scene.hpp"

namespace rw_game::world {
struct World;
}

namespace rw_render::scene {

// What is drawn.
struct SceneContent {
  std::optional<MeshSource> object;   // drawn as an object node at every placement
  std::optional<FigureAssets> figure;  // drawn as a figure node at every placement
  std::optional<std::filesystem::path> terrain_texture;
  std::optional<std::filesystem::path> texture_root;  // where material texture stems are looked for
};

// World units per map cell (along x and z) and per terrain height unit
// (along y); both must be finite.
struct TerrainScale {
  float cell = 1.0f;
  float height = 0.0625f;
};

struct SceneBuildOptions {
  SceneContent content;
  std::optional<camera::CameraSpec> camera;  // none: an automatic camera framed on the scene
  TerrainScale terrain_scale;
  std::uint64_t tick = 0;                 // when figures are posed
  std::uint32_t ticks_per_second = 40;   // at least 1
  bool placeholder = false;               // a cube at every placement when no object is named
};

// The scene of a world: a terrain node (when the world has terrain), then an
// object node and then a figure node per live figure (owner set), in
// ascending figure id, at (x · cell, h · height, y · cell) for its cell (x, y)
// of height word h. Each model is loaded once and shared by its nodes. The
// first failure ends the build: bad options, the terrain mesh or texture,
// the object or figure model, or the caller's camera.
rw_core::Result<Scene> build_scene(const rw_game::world::World& world, const SceneBuildOptions& options);

// The world of a game map file, without starting a game: its walk grid and
// empty catalogues, no figures, at tick 0. The map reader's errors pass
// unchanged; a map the walk grid cannot be built from is a parse error on
// the map's path.
rw_core::Result<rw_game::world::World> world_from_map_file(const std::filesystem::path& path);

}  // namespace rw_render::scene
