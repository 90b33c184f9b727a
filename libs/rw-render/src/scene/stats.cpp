#include <cmath>
#include <nlohmann/json.hpp>

#include "rw/core/json_read.hpp"
#include "rw/core/json_write.hpp"
#include "rw/render/scene/scene.hpp"
#include "rw/render/scene/stats_json.hpp"
#include "util/math.hpp"

namespace rw_render::scene {

namespace {

using rw_core::json::Input;

bool tiled(const Material& m) { return !(m.uv_scale[0] == 1.0f && m.uv_scale[1] == 1.0f); }

bool specular(const Material& m) {
  return m.specular && std::isfinite(m.specular->exponent) && m.specular->exponent > 0.0f &&
         m.specular->strength > 0.0f;
}

// One counter member: its key, whether it may be left out, and where it lives.
struct Counter {
  std::string_view key;
  bool required;
  std::uint64_t SceneStats::*member;
};

// The 23 counters in declared order; `unskinned_reasons` stands between
// `unskinned_figures` and `terrain_cells`.
constexpr Counter kBeforeReasons[] = {
    {"entities", true, &SceneStats::entities},
    {"nodes", true, &SceneStats::nodes},
    {"terrain_nodes", true, &SceneStats::terrain_nodes},
    {"object_nodes", true, &SceneStats::object_nodes},
    {"figure_nodes", true, &SceneStats::figure_nodes},
    {"entities_without_mesh", true, &SceneStats::entities_without_mesh},
    {"figures_without_mesh", true, &SceneStats::figures_without_mesh},
    {"meshes", true, &SceneStats::meshes},
    {"submeshes", true, &SceneStats::submeshes},
    {"materials", true, &SceneStats::materials},
    {"materials_textured", false, &SceneStats::materials_textured},
    {"materials_tiled", false, &SceneStats::materials_tiled},
    {"materials_second_textured", false, &SceneStats::materials_second_textured},
    {"materials_specular", false, &SceneStats::materials_specular},
    {"materials_normal_mapped", false, &SceneStats::materials_normal_mapped},
    {"textures", true, &SceneStats::textures},
    {"unique_vertices", true, &SceneStats::unique_vertices},
    {"drawn_vertices", true, &SceneStats::drawn_vertices},
    {"drawn_triangles", true, &SceneStats::drawn_triangles},
    {"skinned_figures", true, &SceneStats::skinned_figures},
    {"skinned_vertices", false, &SceneStats::skinned_vertices},
    {"unskinned_figures", true, &SceneStats::unskinned_figures},
};
constexpr Counter kAfterReasons = {"terrain_cells", true, &SceneStats::terrain_cells};
constexpr std::string_view kReasons = "unskinned_reasons";

template <std::size_t I>
rw_core::Status read_counter(const Input& in, SceneStats& out) {
  constexpr Counter c = I < std::size(kBeforeReasons) ? kBeforeReasons[I] : kAfterReasons;
  auto v = rw_core::json::read_u64(in);
  if (!v) return std::move(v).error();
  out.*c.member = *v;
  return {};
}

rw_core::Status read_reasons(const Input& in, SceneStats& out) {
  if (in.node.type != rw_core::json::Node::Type::Array) return in.invalid_type("a sequence");
  std::vector<std::string> reasons;
  reasons.reserve(in.node.items.size());
  for (const auto& item : in.node.items) {
    auto s = rw_core::json::read_string(Input{in.text, item});
    if (!s) return std::move(s).error();
    reasons.push_back(std::move(*s));
  }
  out.unskinned_reasons = std::move(reasons);
  return {};
}

template <std::size_t... I>
constexpr auto make_fields(std::index_sequence<I...>) {
  return std::array<rw_core::json::Field<SceneStats>, sizeof...(I) + 2>{
      rw_core::json::Field<SceneStats>{kBeforeReasons[I].key, kBeforeReasons[I].required, read_counter<I>}...,
      rw_core::json::Field<SceneStats>{kReasons, true, read_reasons},
      rw_core::json::Field<SceneStats>{kAfterReasons.key, kAfterReasons.required,
                                       read_counter<std::size(kBeforeReasons)>},
  };
}

constexpr auto kFields = make_fields(std::make_index_sequence<std::size(kBeforeReasons)>{});
static_assert(kFields.size() == 24);

}  // namespace

void count_scene_lists(SceneStats& stats, const Scene& scene) {
  stats.nodes = scene.nodes.size();
  stats.meshes = scene.meshes.size();
  stats.materials = scene.materials.size();
  stats.textures = scene.textures.size();
  stats.submeshes = 0;
  stats.unique_vertices = 0;
  for (const MeshHandle& m : scene.meshes) {
    if (!m) continue;
    stats.submeshes = util::saturating_add<std::uint64_t>(stats.submeshes, m->ranges.size());
    stats.unique_vertices = util::saturating_add<std::uint64_t>(stats.unique_vertices, m->vertices.size());
  }
  stats.drawn_vertices = 0;
  stats.drawn_triangles = 0;
  for (const Node& n : scene.nodes) {
    if (n.mesh >= scene.meshes.size() || !scene.meshes[n.mesh]) continue;
    const Mesh& m = *scene.meshes[n.mesh];
    stats.drawn_vertices = util::saturating_add<std::uint64_t>(stats.drawn_vertices, m.vertices.size());
    stats.drawn_triangles = util::saturating_add<std::uint64_t>(stats.drawn_triangles, m.indices.size() / 3);
  }
  stats.materials_textured = 0;
  stats.materials_tiled = 0;
  stats.materials_second_textured = 0;
  stats.materials_specular = 0;
  stats.materials_normal_mapped = 0;
  for (const Material& m : scene.materials) {
    stats.materials_textured += m.texture ? 1 : 0;
    stats.materials_tiled += tiled(m) ? 1 : 0;
    stats.materials_second_textured += m.second_texture ? 1 : 0;
    stats.materials_specular += specular(m) ? 1 : 0;
    stats.materials_normal_mapped += m.normal_map && m.normal_strength > 0.0f ? 1 : 0;
  }
}

void write_scene_stats(rw_core::json::PrettyWriter& out, const SceneStats& stats) {
  out.begin_object();
  for (const Counter& c : kBeforeReasons) {
    out.key(c.key);
    out.u64(stats.*c.member);
  }
  out.key(kReasons);
  out.begin_array();
  for (const std::string& r : stats.unskinned_reasons) out.string(r);
  out.end_array();
  out.key(kAfterReasons.key);
  out.u64(stats.*kAfterReasons.member);
  out.end_object();
}

nlohmann::json scene_stats_json(const SceneStats& stats) {
  nlohmann::json j = nlohmann::json::object();
  for (const Counter& c : kBeforeReasons) j[std::string(c.key)] = stats.*c.member;
  j[std::string(kReasons)] = stats.unskinned_reasons;
  j[std::string(kAfterReasons.key)] = stats.*kAfterReasons.member;
  return j;
}

rw_core::Result<SceneStats> read_scene_stats(const Input& in) {
  SceneStats stats;
  auto r = rw_core::json::read_record<SceneStats>(in, rw_core::json::RecordShape{"SceneStats", false}, kFields, stats);
  if (!r) return std::move(r).error();
  return stats;
}

rw_core::Result<SceneStats> read_scene_stats(std::string_view text) {
  auto tree = rw_core::json::parse(text);
  if (!tree) return std::move(tree).error();
  return read_scene_stats(Input{text, *tree});
}

}  // namespace rw_render::scene
