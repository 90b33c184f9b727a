// The renderer's environment switches. Each is read once, on first use, and
// kept for the rest of the process (several threads may ask at once; the
// first read happens exactly once); later changes of the environment have no
// effect. With none set, the renderer draws as the defaults say.
//
// Parse rules: "present" is any value, an empty one included; "exactly" and
// "not" compare the whole text, case included; numbers are unsigned decimals
// with an optional "+" (blanks around them only where said).
#pragma once

#include <cstdint>
#include <optional>

#include "rw/render/scene/math.hpp"

namespace rw_render::gpu {

// EMBERLANE_EARLY_SUBMIT_MB: the texture bytes after which pending uploads
// are submitted; MiB, 0 turns it off (none); anything unreadable gives 4 MiB.
std::optional<std::uint64_t> early_submit_bytes();

// EMBERLANE_SHADOW_SIDE (trimmed): the shadow maps' side, the smallest power
// of two at least clamp(value, 256, 8192); unreadable text gives 4096.
std::uint32_t shadow_map_size();
// The rule above for one value.
std::uint32_t shadow_side_of(std::uint32_t requested);

// EMBERLANE_SHADOW_ZOOM not "0": the sun's shadow box follows the zoom distance.
bool shadow_zoom();
// EMBERLANE_SHADOW_FLOOR not "0": shadows stay at least 0.2618 above the horizon.
bool shadow_floor();
// A unit direction with the floor applied when the switch is on: a vertical
// component of magnitude below 0.2618 becomes ±0.2618 and the direction is
// normalised again (a zero-length result gives (0, 1, 0)).
math::Vec3 shadow_light_direction(math::Vec3 unit_direction);
math::Vec3 floored_direction(math::Vec3 unit_direction);

// EMBERLANE_TREE_SHADOW not "0": swaying plants cast shadows.
bool tree_shadow_enabled();
// EMBERLANE_TERRAIN_LATE not "0": the terrain is drawn after the opaque objects.
bool terrain_late();
// EMBERLANE_CULL exactly "off": no material is back-face culled.
bool culling_off();
// EMBERLANE_DECALS exactly "off": ground decals are not drawn.
bool ground_decals_off();
// EMBERLANE_DECAL_ORDER exactly "distance": ground decals sort by distance.
bool decal_order_by_distance();
// EMBERLANE_MIRROR_SCISSOR not "0": the reflection pass keeps to the water's rectangle.
bool mirror_scissor_on();
// EMBERLANE_MIRROR_OCCLUDE exactly "1": the reflection pass skips hidden objects.
bool mirror_occlusion_on();
// EMBERLANE_MIRROR_LOG exactly "1": every 64th frame reports the reflection pass.
bool mirror_log();
// EMBERLANE_NO_VEIL present: the fog-of-war veil is not drawn.
bool no_veil();
// EMBERLANE_SYNC_SWEEP present: the renderer waits for the light-map worker.
bool sync_sweep();
// EMBERLANE_GPU_PROFILE exactly "1": timestamp queries and per-pass GPU times.
bool gpu_profile_requested();
// EMBERLANE_LAYER_SPANS present: the UI presenter notes the spans it uploads.
bool layer_spans();
// EMBERLANE_GROUND_TAPS (trimmed): the terrain shader's ground taps, 1..16
// (0 gives 1); unreadable text gives 16.
std::uint32_t ground_taps();
// EMBERLANE_PIPELINE_THREADS: threads that build pipelines (0 gives 1, no
// upper bound); unset or unreadable: the usable cores, at most 4, or 1 when
// they cannot be counted.
std::uint32_t build_threads();

// EMBERLANE_GPU_PROBE, read on each call (trimmed): the probe period in
// seconds; none for 0, absent or unreadable text.
std::optional<std::uint64_t> gpu_probe_period();

// Half-resolution water reflections, set by the graphics settings.
void set_mirror_half(bool on);
bool mirror_half();

}  // namespace rw_render::gpu
