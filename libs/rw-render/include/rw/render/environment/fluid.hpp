// The CPU side of the water: the ocean's waves drawn once from a wind
// spectrum, what drives the waves in a frame, and the memory of figures and
// splashes that becomes each frame's pushes on the GPU ripple simulation.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rw_render::water {
class WaterField;
}

namespace rw_render::fluid {

inline constexpr std::uint64_t kSpectrumSeed = 1587879397;
inline constexpr std::size_t kWavesPerTile = 64;
inline constexpr std::size_t kMaxDisturbances = 64;
inline constexpr std::size_t kMaxSplashes = 64;

// One wave of an ocean tile (the GPU's 16-byte element).
struct Wave {
  float kx = 0;  // wave vector, radians per unit
  float kz = 0;
  float amplitude = 0;
  float phase = 0;  // radians

  bool operator==(const Wave&) const = default;
};

// A push on the ripple simulation at a world point.
struct Disturbance {
  float x = 0;
  float z = 0;
  float radius = 0;
  float force = 0;  // vertical acceleration at the centre, units per second squared
  float foam = 0;   // foam per second at the centre

  bool operator==(const Disturbance&) const = default;
};

// The waves of the coarse tile (173 units, wavelengths 5.5..160) and of the
// fine tile (23.7 units, 0.7..5.5) for a wind, 64 each, drawn from the seed
// with a splitmix64 stream and scaled to a significant height of 0.55.
std::pair<std::vector<Wave>, std::vector<Wave>> ocean_spectrum(std::array<float, 2> direction, float speed,
                                                               std::uint64_t seed);

// One band's waves: of entries (k x, k z, energy in the amplitude, phase
// unused), min(count, 4) picked by energy-weighted draws without
// replacement, each with amplitude sqrt(2E / picks) and a drawn phase, in
// the order picked. None when the band's energy E is not above 0.
std::vector<Wave> band_waves(std::span<const Wave> entries, std::uint64_t& state);

// One uniform draw in [0, 1) of the splitmix64 stream (24 bits).
float splitmix_draw(std::uint64_t& state);

// What drives the waves this frame.
struct WaterDrive {
  std::array<float, 2> direction{};  // wind direction (x, z), unit length
  float speed = 0;                   // wind speed, units per second
  float chop = 1;                    // sea state
  float lake_share = 1;              // the lakes' share of the fine tile
  float lake_train = 1;              // the lakes' wind-train amplitude
  float distortion = 1;              // mirror distortion
  float detail = 1;                  // fine detail normal maps
  float mini_ripples = 1;
  bool turned = false;  // the surface follows the wind

  // The shipped drive: wind from 90° at 6, every factor 1, not turned; the
  // wind override's direction and speed when one is set.
  static WaterDrive shipped();

  bool operator==(const WaterDrive&) const = default;
};

// One figure of the frame: identifier and world position.
struct FigurePoint {
  std::uint64_t id = 0;
  float x = 0;
  float y = 0;
  float z = 0;
};

// The memory of figures and pending splashes between frames.
struct Interaction {
  struct Splash {
    float x = 0;
    float z = 0;
    float strength = 0;
    float time = 0;
  };

  std::vector<Splash> splashes;
  bool have_prev = false;
  float prev_time = 0;
  std::map<std::uint64_t, std::array<float, 3>> positions;
  std::map<std::uint64_t, float> wakes;

  // Queues a splash; dropped when 64 are pending.
  void splash(float x, float z, float strength, float time);

  // This frame's pushes, nearest the window centre first, at most 64.
  // (corner_x, corner_z): the ripple window's corner in texels of 0.25 units.
  std::vector<Disturbance> disturbances(std::span<const FigurePoint> figures, const water::WaterField* field,
                                        std::int32_t corner_x, std::int32_t corner_z, float time,
                                        std::uint32_t steps);
};

}  // namespace rw_render::fluid
