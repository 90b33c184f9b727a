// The camera of a running match: a standard camera looking down on a ground
// target from one of four zoom steps, and a third-person camera behind the
// hero. Tuning comes from the `camera` section and is read at each use; only
// the scroll speeds are copied when the camera is made.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rw/render/camera/view.hpp"

namespace rw_render::camera {

// An angle in (−π, π]; a non-finite angle becomes 0.
float wrap(float angle);

struct HeroPlace {
  std::array<float, 2> position{};
  std::array<float, 2> facing{};  // not necessarily of unit length
};

enum class ZoomOutcome : std::uint8_t { Unchanged, EnteredThirdPerson, LeftThirdPerson };

struct StdCamera {
  std::array<float, 2> target{};
  unsigned step = 0;
  std::array<float, 2> scroll_speeds{};
  float yaw = 0.0f;
  float pitch = 0.0f;
  float distance = 0.0f;
  float look_pitch = 0.0f;
  float pivot_height = 0.0f;
  float tan_half_fov = 0.56332f;
  bool auto_north = true;
  bool rotating = false;
  bool invert_zoom = false;
  bool invert_look = false;
  bool third_person = false;

  // A standard camera looking at the corner of cell (x, y).
  static StdCamera at_cell(std::uint16_t x, std::uint16_t y);

  void set_viewport(std::uint32_t width, std::uint32_t height);
  // One zoom input: delta < 0 zooms in, delta > 0 zooms out.
  ZoomOutcome zoom_with_hero(const std::optional<HeroPlace>& hero, float delta);
  void restore_standard(std::array<float, 2> at, std::uint8_t zoom_step, float yaw_angle);
  void restore_third_person(float yaw_angle, float look);
  void leave_third_person(const std::optional<std::array<float, 2>>& hero);
  // Moves the target along the camera's right (dx) and ground-forward (dy).
  void pan(const HeightGrid& grid, float dx, float dy, float dt);
  void rotate(float dx, float dy, float scale);
  void follow(std::array<float, 2> hero, const std::optional<std::array<float, 2>>& facing, float ground);
  // Per-frame easing and auto-north; dt in seconds.
  void update(float dt);
  View view(const HeightGrid& grid) const;
};

}  // namespace rw_render::camera
