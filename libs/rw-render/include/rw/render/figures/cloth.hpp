// The process-wide cloth controls: the on/off switch with its generation
// counter (which tells figure pose caches to start over), the screen share
// below which cloth is reduced to plain skinning, the cloth pass's figure
// counts, and the frame wind with the wind push the cloth pass applies.
//
// The GPU renderer publishes the frame wind once per frame; the cloth pass
// reads the switch, the share and the push and writes the counts; the match
// and the scenario harness set the switch and the share.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace rw_render::cloth {

// The wind the cloth feels this frame, in the renderer's world space (y up,
// x and z span the ground).
struct FrameWind {
  std::array<float, 4> wind{};    // direction x, direction z, strength, speed
  std::array<float, 2> origin{};  // noise origin x, z
  float gust = 0;                 // 0..1

  bool operator==(const FrameWind&) const = default;
};

// The frame wind behind its own lock.
class FrameWindSlot {
 public:
  constexpr FrameWindSlot() = default;
  std::optional<FrameWind> get() const;
  void set(const FrameWind& wind);

 private:
  mutable std::mutex lock_;
  std::optional<FrameWind> wind_;
};

// Cloth simulation on. Sequentially consistent.
extern std::atomic<bool> ENABLED;
// Advanced by one (wrapping) each time ENABLED actually changes.
extern std::atomic<std::uint32_t> GENERATION;
// The cloth pass's counts of its last frame: figures simulated, plainly
// skinned, off screen. Written and read word by word (relaxed): a reader may
// see counts of two different frames.
extern std::array<std::atomic<std::uint32_t>, 3> FIGURES;
// The screen share override as f32 bits; all bits set means none.
extern std::atomic<std::uint32_t> SIMPLIFY;
// None until the first frame wind is published.
extern FrameWindSlot FRAME_WIND;

bool enabled();
// Swaps the switch and advances the generation when the value changed.
void set_enabled(bool on);
std::uint32_t generation();
// Simulated, plainly skinned, off screen.
std::array<std::uint32_t, 3> figure_counts();

// Stores the share, or none to return to the tuning value.
void set_simplify_share(std::optional<float> share);
// The share in force: the stored one, else the tuning value
// `cloth_simplify_screen_share`. 0 runs full cloth on every figure on screen.
float simplify_share();

// Publishes the frame wind when all seven values are finite (else the
// previous one stays); the gust is stored clamped to 0..1.
void set_frame_wind(std::array<float, 4> wind, std::array<float, 2> origin, float gust);

// The horizontal push on cloth at a world position and time (seconds): a
// quarter of the wind speed along the wind, varied by the gust over a noise
// field 14 units across that moves one lattice step every 3.2 seconds. Its y
// is always 0. Before any frame wind it follows the wind model's wind (the
// override if one is set, else a 6.0 wind along +z) from noise origin (0, 0).
std::array<float, 3> wind_push(std::array<float, 3> position, float time);

}  // namespace rw_render::cloth
