#include "rw/render/camera/record.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "rw/core/json_read.hpp"
#include "rw/core/json_write.hpp"
#include "rw/core/text.hpp"

namespace rw_render::camera {
namespace {

// The shortest text that reads back as the same float, without exponent.
std::string fixed_text(float v) {
  char buf[128];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

bool finite(const math::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void write_vec(rw_core::json::PrettyWriter& out, const math::Vec3& v) {
  out.begin_array();
  out.f32(v.x);
  out.f32(v.y);
  out.f32(v.z);
  out.end_array();
}

rw_core::Result<math::Vec3> read_vec3(const rw_core::json::Input& in) {
  const auto& node = in.node;
  if (node.type != rw_core::json::Node::Type::Array) return in.invalid_type("an array of 3 numbers");
  if (node.items.size() != 3) {
    return in.error(rw_core::cat("invalid length ", node.items.size(), ", expected an array of 3 numbers"));
  }
  float v[3];
  for (std::size_t k = 0; k < 3; ++k) {
    auto f = rw_core::json::read_f32(rw_core::json::Input{in.text, node.items[k]});
    if (!f) return std::move(f).error();
    v[k] = *f;
  }
  return math::Vec3{v[0], v[1], v[2]};
}

template <auto Reader, auto Member>
rw_core::Status store(const rw_core::json::Input& in, CameraSpec& spec) {
  auto v = Reader(in);
  if (!v) return std::move(v).error();
  spec.*Member = *v;
  return {};
}

constexpr rw_core::json::Field<CameraSpec> kSpecFields[] = {
    {"name", false, store<rw_core::json::read_string, &CameraSpec::name>},
    {"eye", true, store<read_vec3, &CameraSpec::eye>},
    {"target", true, store<read_vec3, &CameraSpec::target>},
    {"up", false, store<read_vec3, &CameraSpec::up>},
    {"fov_y_degrees", false, store<rw_core::json::read_f32, &CameraSpec::fov_y_degrees>},
    {"near", false, store<rw_core::json::read_f32, &CameraSpec::near>},
    {"far", false, store<rw_core::json::read_f32, &CameraSpec::far>},
};

}  // namespace

rw_core::Result<CameraSpec> read_camera_spec(std::string_view text) {
  auto tree = rw_core::json::parse(text);
  if (!tree) return std::move(tree).error();
  CameraSpec spec{default_camera_name(), {}, {}, {0, 1, 0}, 45.0f, 0.05f, 10000.0f};
  auto r = rw_core::json::read_record<CameraSpec>(rw_core::json::Input{text, *tree},
                                                  rw_core::json::RecordShape{"CameraSpec", false}, kSpecFields, spec);
  if (!r) return std::move(r).error();
  return spec;
}

std::string default_camera_name() { return "capture"; }

Camera camera_of(const CameraSpec& spec) {
  return Camera{spec.eye, spec.target, spec.up, spec.fov_y_degrees, spec.near, spec.far};
}

rw_core::Result<void> Camera::validate() const {
  using rw_core::Error;
  using rw_core::ErrorKind;
  if (!finite(eye) || !finite(target) || !finite(up) || !std::isfinite(fov_y_degrees) || !std::isfinite(near) ||
      !std::isfinite(far)) {
    return Error(ErrorKind::Schema, "camera has a non-finite field");
  }
  if ((target - eye).length() < 0.0001f) {
    return Error(ErrorKind::Schema, "camera eye and target coincide; the view direction is undefined");
  }
  if (!(fov_y_degrees > 0.0f && fov_y_degrees < 180.0f)) {
    return Error(ErrorKind::Schema, rw_core::cat("camera fov ", fixed_text(fov_y_degrees), "\u00b0 is not in (0, 180)"));
  }
  if (!(near > 0.0f && far > near)) {
    return Error(ErrorKind::Schema, rw_core::cat("camera clip range [", fixed_text(near), ", ", fixed_text(far),
                                                 "] is not near > 0 and far > near"));
  }
  return {};
}

math::Mat4 Camera::view_projection(float aspect) const {
  const float f = 1.0f / std::tan(fov_y_degrees * std::numbers::pi_v<float> / 180.0f / 2.0f);
  const float a = std::isfinite(aspect) && aspect > 0.000001f ? aspect : 1.0f;
  float n = 0.1f;
  float d = 1000.0f;
  if (near > 0.0f && far > near) {
    n = near;
    d = far;
  }
  math::Mat4 p;
  p.m = {f / a, 0, 0, 0, 0, f, 0, 0, 0, 0, d / (d - n), 1, 0, 0, -n * d / (d - n), 0};
  return p * math::Mat4::look_at(eye, target, up);
}

void write_camera_spec(rw_core::json::PrettyWriter& out, const CameraSpec& spec) {
  out.begin_object();
  out.key("name");
  out.string(spec.name);
  out.key("eye");
  write_vec(out, spec.eye);
  out.key("target");
  write_vec(out, spec.target);
  out.key("up");
  write_vec(out, spec.up);
  out.key("fov_y_degrees");
  out.f32(spec.fov_y_degrees);
  out.key("near");
  out.f32(spec.near);
  out.key("far");
  out.f32(spec.far);
  out.end_object();
}

void write_camera_spec_member(rw_core::json::PrettyWriter& out, std::string_view key,
                              const std::optional<CameraSpec>& spec) {
  out.key(key);
  if (spec) {
    write_camera_spec(out, *spec);
  } else {
    out.null();
  }
}

nlohmann::json camera_spec_json(const CameraSpec& spec) {
  const auto vec = [](const math::Vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); };
  nlohmann::json j = nlohmann::json::object();
  j["name"] = spec.name;
  j["eye"] = vec(spec.eye);
  j["target"] = vec(spec.target);
  j["up"] = vec(spec.up);
  j["fov_y_degrees"] = spec.fov_y_degrees;
  j["near"] = spec.near;
  j["far"] = spec.far;
  return j;
}

}  // namespace rw_render::camera
