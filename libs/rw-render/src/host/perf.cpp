#include "rw/render/host/perf.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "rw/core/text.hpp"
#include "rw/gpu/gpu.hpp"

namespace rw_render::perf {

namespace {
using Count = std::atomic<std::uint32_t>;
Count g_ao_draws{0};
Count g_cull_draws{0}, g_two_sided_draws{0};
Count g_sheets_covered{0}, g_sheets_blended{0};
std::array<Count, 3> g_water_draw_kinds{};
std::array<Count, 3> g_water_list_kinds{};
Count g_ambient_slots{0}, g_ambient_draws{0};
Count g_precip_slots{0}, g_precip_draws{0};
std::atomic<float> g_precip_clock{0.0f};

std::mutex g_decal_mutex;
std::optional<std::pair<std::uint32_t, std::uint32_t>> g_decal_order;
std::mutex g_gather_mutex;
std::array<std::uint8_t, 16> g_ambient_gather{};
std::mutex g_ground_mutex;
std::optional<GroundLightState> g_ground_light;

void put(Count& c, std::uint32_t v) { c.store(v, std::memory_order_relaxed); }
std::uint32_t get(const Count& c) { return c.load(std::memory_order_relaxed); }

// The shortest decimal form that reads back as the same value.
std::string shortest(double v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string one_decimal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}
}  // namespace

void record_ao_draws(std::uint32_t draws) { put(g_ao_draws, draws); }
void record_cull_draws(std::uint32_t culled, std::uint32_t two_sided) {
  put(g_cull_draws, culled);
  put(g_two_sided_draws, two_sided);
}
void record_sheet_draws(std::uint32_t covered, std::uint32_t blended) {
  put(g_sheets_covered, covered);
  put(g_sheets_blended, blended);
}
void record_water_draws(std::array<std::uint32_t, 3> kinds) {
  for (std::size_t i = 0; i < 3; ++i) put(g_water_draw_kinds[i], kinds[i]);
}
void record_water_list(std::array<std::uint32_t, 3> kinds) {
  for (std::size_t i = 0; i < 3; ++i) put(g_water_list_kinds[i], kinds[i]);
}
void record_decal_order(std::uint32_t order, std::uint32_t count) {
  std::lock_guard lock(g_decal_mutex);
  g_decal_order = std::pair{order, count};
}
void record_ambient_draws(std::uint32_t slots, std::uint32_t draws) {
  put(g_ambient_slots, slots);
  put(g_ambient_draws, draws);
}
void record_precipitation_draws(std::uint32_t slots, std::uint32_t draws) {
  put(g_precip_slots, slots);
  put(g_precip_draws, draws);
}
void record_precipitation_clock(float seconds) { g_precip_clock.store(seconds, std::memory_order_relaxed); }
void record_ambient_gather(const std::array<std::uint8_t, 16>& bytes) {
  std::lock_guard lock(g_gather_mutex);
  g_ambient_gather = bytes;
}
void record_ground_light(const GroundLightState& state) {
  std::lock_guard lock(g_ground_mutex);
  g_ground_light = state;
}

std::uint32_t ao_draw_stats() { return get(g_ao_draws); }
std::pair<std::uint32_t, std::uint32_t> cull_draw_stats() { return {get(g_cull_draws), get(g_two_sided_draws)}; }
std::pair<std::uint32_t, std::uint32_t> sheet_draw_stats() { return {get(g_sheets_covered), get(g_sheets_blended)}; }
std::array<std::uint32_t, 3> water_draw_stats() {
  return {get(g_water_draw_kinds[0]), get(g_water_draw_kinds[1]), get(g_water_draw_kinds[2])};
}
std::array<std::uint32_t, 3> water_list_stats() {
  return {get(g_water_list_kinds[0]), get(g_water_list_kinds[1]), get(g_water_list_kinds[2])};
}
std::pair<std::uint32_t, std::uint32_t> decal_order_stats() {
  std::lock_guard lock(g_decal_mutex);
  return g_decal_order.value_or(std::pair<std::uint32_t, std::uint32_t>{0, 0});
}
std::pair<std::uint32_t, std::uint32_t> ambient_draw_stats() { return {get(g_ambient_slots), get(g_ambient_draws)}; }
std::pair<std::uint32_t, std::uint32_t> precipitation_draw_stats() {
  return {get(g_precip_slots), get(g_precip_draws)};
}
float precipitation_clock() { return g_precip_clock.load(std::memory_order_relaxed); }
std::array<std::uint8_t, 16> ambient_gather() {
  std::lock_guard lock(g_gather_mutex);
  return g_ambient_gather;
}
std::optional<GroundLightState> ground_light_state() {
  std::lock_guard lock(g_ground_mutex);
  return g_ground_light;
}

std::string probe_line(std::uint64_t seconds, const rw_gpu::AllocatorReport* report, const ArtLoadCounters& art) {
  if (report == nullptr) return rw_core::cat("[gpu-probe] t=", seconds, " no allocator report");
  constexpr double kMiB = 1048576.0;
  struct Group {
    std::string name;
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
  };
  std::map<std::string, Group> by_name;
  for (const auto& a : report->allocations) {
    Group& g = by_name[a.label];
    g.name = a.label;
    ++g.count;
    g.bytes += a.size;
  }
  std::vector<Group> groups;
  groups.reserve(by_name.size());
  for (auto& [name, g] : by_name) groups.push_back(std::move(g));
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.bytes > b.bytes; });
  std::string top;
  for (std::size_t i = 0; i < groups.size() && i < 5; ++i) {
    if (i > 0) top += ", ";
    top += rw_core::cat(groups[i].name, "x", groups[i].count, "=", shortest(static_cast<double>(groups[i].bytes) / kMiB),
                        "MB");
  }
  return rw_core::cat("[gpu-probe] t=", seconds, " allocated=", one_decimal(static_cast<double>(report->total_allocated) / kMiB),
                      "MB reserved=", one_decimal(static_cast<double>(report->total_reserved) / kMiB),
                      "MB blocks=", report->allocations.size(), " hd_textures=", art.hd_textures,
                      " hd_models=", art.hd_models, " converted=", art.converted, " raw=", art.raw, " top: ", top);
}

}  // namespace rw_render::perf
