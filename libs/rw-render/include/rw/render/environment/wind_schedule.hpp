// The wind schedule: a seeded, deterministic function of time giving the
// base strength of the wind (drifting every 95 seconds) and gusts of 3 to 7
// seconds separated by 25 to 70 seconds of calm.
#pragma once

#include <cstdint>
#include <optional>

namespace rw_render::wind_schedule {

// The schedule at one moment.
struct Sample {
  float strength = 0;   // 0.45..1.35 from the schedule, 0..3 when overridden
  float gust = 0;       // 0..1
  float gust_sway = 0;  // 0.35 × gust
};

struct WindSchedule {
  std::uint32_t seed = 0;

  // The sample at t seconds (the override's when one is set).
  static Sample at(std::uint32_t seed, float t);
  // The gust envelope 0..1 at t seconds; walks at most 4096 gusts.
  static float gust(std::uint32_t seed, float t);
};

// The schedule's hash of a 32-bit value to a number in [0, 1).
float unit(std::uint32_t v);

// A fixed strength and gust that replace the schedule's.
struct Override {
  float strength = 0;
  float gust = 0;
};
// Sets the process-wide override when both values are finite, clears it otherwise.
void set_override(std::optional<Override> value);

}  // namespace rw_render::wind_schedule
