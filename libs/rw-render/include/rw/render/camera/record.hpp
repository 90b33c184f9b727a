// The camera records' JSON form and the default record name.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "rw/core/result.hpp"
#include "rw/render/camera/camera.hpp"
#include "rw/render/scene/camera_spec.hpp"

namespace rw_core::json {
class PrettyWriter;
}

namespace rw_render::camera {

// The name a camera record read without one takes: "capture".
std::string default_camera_name();

// The six viewing fields of a named record.
Camera camera_of(const CameraSpec& spec);

// The record as one object: name, eye, target, up, fov_y_degrees, near, far.
void write_camera_spec(rw_core::json::PrettyWriter& out, const CameraSpec& spec);
// The member `key` holding the record, or null when there is none.
void write_camera_spec_member(rw_core::json::PrettyWriter& out, std::string_view key,
                              const std::optional<CameraSpec>& spec);
// Reads a record from JSON text: an object (members in any order, other
// keys skipped) or an array of up to seven values in field order; eye and
// target are required, the rest default (name "capture", up (0, 1, 0),
// fov 45, near 0.05, far 10000).
rw_core::Result<CameraSpec> read_camera_spec(std::string_view text);

// The record as a value tree (members stored in the tree's own key order).
nlohmann::json camera_spec_json(const CameraSpec& spec);

}  // namespace rw_render::camera
