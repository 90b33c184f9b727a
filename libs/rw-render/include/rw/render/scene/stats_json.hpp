// The JSON forms of the scene statistics: a member of our pretty documents
// with the members in their declared order, a value tree ordered by key, and
// the reader of either an object or an array of the 24 values.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "rw/core/result.hpp"
#include "rw/render/scene/stats.hpp"

namespace rw_core::json {
class PrettyWriter;
struct Input;
}  // namespace rw_core::json

namespace rw_render::scene {

// The statistics as one object, members in declared order: the counters as
// integers, `unskinned_reasons` as an array of strings.
void write_scene_stats(rw_core::json::PrettyWriter& out, const SceneStats& stats);

// The same members in a value tree (which orders them by key).
nlohmann::json scene_stats_json(const SceneStats& stats);

// Reads the statistics from a value: an object (members in any order, other
// keys skipped) or an array of the 24 values in declared order. The five
// material kind counts and `skinned_vertices` may be left out and read as 0;
// every other member is required.
rw_core::Result<SceneStats> read_scene_stats(const rw_core::json::Input& in);
// The same from a whole JSON text.
rw_core::Result<SceneStats> read_scene_stats(std::string_view text);

}  // namespace rw_render::scene
