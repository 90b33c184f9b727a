// The frame's wind (direction, speed, sway strength, gustiness), the wind
// override of scenarios and the developer menu, gushes (short local pushes
// of air released by spells and effects) and the wind noise that cloth and
// banners use to vary the wind locally.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rw_render::wind {

struct FrameWind {
  std::array<float, 2> dir{};  // x, z; unit length
  float sway = 0;              // 0..1
  float speed = 0;             // world units per second
  float gustiness = 0;         // 0..1
};

// The frame wind of a base wind (direction x, z and speed), unless the
// process-wide override replaces it.
FrameWind frame_wind(std::array<float, 2> dir, float speed);

// Fixes direction, speed and gustiness; ignored unless x, z and speed are
// finite. The direction is normalised ((0, 1) when it has no length) and a
// negative speed stored as 0.
void set_wind_override(float x, float z, float speed, float gust);
// The override's direction and speed, copied under its lock; none when unset.
std::optional<std::pair<std::array<float, 2>, float>> wind_override();

// A short local push of air.
struct Gush {
  std::optional<float> start;  // clock seconds; absent until the first frame that sees it
  float x = 0;                 // world position
  float z = 0;
  float radius = 0;    // world units, above 0
  float strength = 0;  // 0..4
};

inline constexpr std::size_t kMaxGushes = 32;
inline constexpr float kGushLife = 2.2f;
inline constexpr float kCellSize = 1.4f;

// Queues one gush: on the calling thread's order list when it is open, else
// straight into the process-wide list. The strength is clamped to 0..4; a gush
// without a finite positive radius or without strength is dropped.
void gush(float x, float z, std::optional<float> start, float radius, float strength);
// The same in map cells (position and radius × 1.4).
void gush_cell(float cell_x, float cell_z, std::optional<float> start, float radius_cells, float strength);

// Appends to the process-wide list, keeping the newest 32.
void admit(std::span<const Gush> gushes);

// Drops the gushes that have not begun or have lived 2.2 seconds by `now`,
// starts the unstarted ones at `now` (also in the process-wide list) and
// returns the rest, oldest first.
std::vector<Gush> gushes_active(float now);

std::size_t gush_count();
float gush_probe_peak();

// One folded gush row of the frame: x, z, radius, weight.
using GushRow = std::array<float, 4>;
// Records how hard the frame's gushes push (the first `count` rows): the
// probe peak keeps the largest push seen since the last reset.
void note_frame_gushes(std::span<const GushRow> rows, std::size_t count);

// The calling thread's gush order list: once opened, gushes released on this
// thread gather there until taken.
void open_gush_orders();
// The gathered gushes (the list stays open and empty); none when it is not open.
std::vector<Gush> take_gush_orders();

// Clears the wind override and the schedule override, empties the gush list
// and sets the probe peak to 0.
void reset();

// Smooth value noise in 0..1 over position and time (the frame shader's
// wind noise, step for step).
float octave(float x, float z, float t);

}  // namespace rw_render::wind
