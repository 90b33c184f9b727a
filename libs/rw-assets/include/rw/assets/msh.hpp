// Text meshes: des text with numbered vertices, triangles with texture
// coordinates and material numbers, and materials with texture maps.
#pragma once

#include <filesystem>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rw/assets/des.hpp"

namespace rw_assets {

struct MshVertex {
  std::array<float, 3> position{};
};

struct MshPolygon {
  std::optional<std::uint32_t> group;
  std::array<std::uint32_t, 3> corners{};
  std::uint32_t material = 0;
  std::array<std::array<float, 2>, 3> uvs{};

  static std::optional<MshPolygon> read(const DesBlock& section);
};

struct MshTextureMap {
  std::string slot;  // the section's whole name, "Map_..."
  std::optional<std::string> name;
  std::optional<std::string> bitmap;
  std::optional<std::string> mapping_type;
  std::optional<float> tiling_u;
  std::optional<float> tiling_v;

  static std::optional<MshTextureMap> read(const DesBlock& section);
};

struct MshMaterial {
  std::vector<MshTextureMap> maps;
  std::optional<std::string> name;

  static std::optional<MshMaterial> read(const DesBlock& section);
};

namespace msh {
std::optional<std::array<float, 2>> uv(const DesRecord& record);
std::optional<std::array<float, 3>> vec3(const DesRecord& record);
}  // namespace msh

struct MshDocument {
  DesDocument des;  // its root holds a section named "Vertex"

  static Result<MshDocument> parse(ByteView bytes);
  // Reads the whole file and parses it; "read {path}" and the system's text
  // when it cannot be read.
  static Result<MshDocument> load(const std::filesystem::path& path);
  // Positions ordered by their vertex number; records that do not read are left out.
  std::vector<MshVertex> vertices() const;
  std::vector<MshPolygon> polygons() const;
  std::vector<MshMaterial> materials() const;
};

}  // namespace rw_assets
