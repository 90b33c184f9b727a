// The renderer's diagnostic records: counters and small records that the
// frame writes and the scenario probe reads (reading changes nothing), and
// the line the "gpu-probe" thread prints.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace rw_gpu {
struct AllocatorReport;
}

namespace rw_render::perf {

// The frame's writers.
void record_ao_draws(std::uint32_t draws);
void record_cull_draws(std::uint32_t culled, std::uint32_t two_sided);
void record_sheet_draws(std::uint32_t covered, std::uint32_t blended);
void record_water_draws(std::array<std::uint32_t, 3> kinds);
void record_water_list(std::array<std::uint32_t, 3> kinds);
void record_decal_order(std::uint32_t order, std::uint32_t count);
void record_ambient_draws(std::uint32_t slots, std::uint32_t draws);
void record_precipitation_draws(std::uint32_t slots, std::uint32_t draws);
void record_precipitation_clock(float seconds);
void record_ambient_gather(const std::array<std::uint8_t, 16>& bytes);
// The last state of the ground light the frame used: the row it passed.
struct GroundLightState {
  std::array<float, 4> row{};
  bool operator==(const GroundLightState&) const = default;
};
void record_ground_light(const GroundLightState& state);

// The probe's readers.
std::uint32_t ao_draw_stats();
std::pair<std::uint32_t, std::uint32_t> cull_draw_stats();
std::pair<std::uint32_t, std::uint32_t> sheet_draw_stats();
std::array<std::uint32_t, 3> water_draw_stats();
std::array<std::uint32_t, 3> water_list_stats();
std::pair<std::uint32_t, std::uint32_t> decal_order_stats();  // (0, 0) before any
std::pair<std::uint32_t, std::uint32_t> ambient_draw_stats();
std::pair<std::uint32_t, std::uint32_t> precipitation_draw_stats();
float precipitation_clock();
std::array<std::uint8_t, 16> ambient_gather();
std::optional<GroundLightState> ground_light_state();

// What the art store has loaded, for the probe line.
struct ArtLoadCounters {
  std::uint64_t hd_textures = 0;
  std::uint64_t hd_models = 0;
  std::uint64_t converted = 0;
  std::uint64_t raw = 0;
};

// One report of the "gpu-probe" thread (without its newline): seconds since
// the start, the allocated and reserved MiB, the blocks, the art counters and
// the five largest allocation groups by name; with no report, the
// "no allocator report" form.
std::string probe_line(std::uint64_t seconds, const rw_gpu::AllocatorReport* report, const ArtLoadCounters& art);

}  // namespace rw_render::perf
