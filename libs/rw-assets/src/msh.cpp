#include "rw/assets/msh.hpp"

#include <algorithm>

namespace rw_assets {

namespace msh {
std::optional<std::array<float, 2>> uv(const DesRecord& record) { return float_array<2>(&record); }
std::optional<std::array<float, 3>> vec3(const DesRecord& record) { return float_array<3>(&record); }
}  // namespace msh

Result<MshDocument> MshDocument::parse(ByteView bytes) {
  RW_TRY_ASSIGN(auto des, DesDocument::parse(bytes));
  if (des.section("Vertex") == nullptr)
    return Error(ErrorKind::Schema, {"msh has no [Vertex] section", "top-level sections were [" + des.section_names() + "]"});
  return MshDocument{std::move(des)};
}

std::vector<MshVertex> MshDocument::vertices() const {
  const DesBlock* section = des.section("Vertex");
  if (section == nullptr) return {};
  std::vector<std::pair<std::uint64_t, MshVertex>> numbered;
  for (const auto& [number, record] : section->indexed_records("V"))
    if (auto p = msh::vec3(*record)) numbered.push_back({number, MshVertex{*p}});
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<MshVertex> out;
  out.reserve(numbered.size());
  for (const auto& [number, v] : numbered) out.push_back(v);
  return out;
}

std::optional<MshPolygon> MshPolygon::read(const DesBlock& s) {
  MshPolygon p;
  static constexpr const char* kCorners[3] = {"V0", "V1", "V2"};
  static constexpr const char* kUvs[3] = {"P0", "P1", "P2"};
  for (std::size_t k = 0; k < 3; ++k) {
    auto corner = u32_of(s, kCorners[k]);
    if (!corner) return std::nullopt;
    p.corners[k] = *corner;
  }
  auto material = u32_of(s, "M");
  if (!material) return std::nullopt;
  p.material = *material;
  for (std::size_t k = 0; k < 3; ++k) {
    auto uv = float_array<2>(s.record(kUvs[k]));
    if (!uv) return std::nullopt;
    p.uvs[k] = *uv;
  }
  p.group = u32_of(s, "G");
  return p;
}

std::vector<MshPolygon> MshDocument::polygons() const { return read_sections<MshPolygon>(des.section("Polygon")); }

std::optional<MshTextureMap> MshTextureMap::read(const DesBlock& s) {
  if (s.name.size() < 4 || s.name.compare(0, 4, "Map_") != 0) return std::nullopt;
  MshTextureMap m;
  m.slot = s.name;
  m.name = quoted_text(s.record("Name"));
  m.bitmap = quoted_text(s.record("Bitmap"));
  m.mapping_type = quoted_text(s.record("MappingType"));
  m.tiling_u = f32_of(s, "TilingU");
  m.tiling_v = f32_of(s, "TilingV");
  return m;
}

std::optional<MshMaterial> MshMaterial::read(const DesBlock& s) {
  if (!is_numbered(s.name, "M")) return std::nullopt;
  MshMaterial m;
  m.name = quoted_text(s.record("Name"));
  m.maps = read_sections<MshTextureMap>(&s);
  return m;
}

std::vector<MshMaterial> MshDocument::materials() const {
  return read_sections<MshMaterial>(des.section("Material"));
}

}  // namespace rw_assets
