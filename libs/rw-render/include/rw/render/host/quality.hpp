// The quality switches of the graphics options: process-wide values that the
// option pages, the running match and the scenario harness set at any time
// and the render and scene-building threads read without locks. Each read
// sees the old or the new value; changes take effect at the next read.
#pragma once

#include <cstdint>
#include <optional>

#include "rw/render/environment/lighting.hpp"

namespace rw_render::quality {

enum class Ambient : std::uint8_t { Off = 0, Low = 1, High = 2 };

// Ambient occlusion (the frame's depth prepass and AO pass); off at start.
void set_ao(bool on);
bool ao();

// The bloom chain and stage; off at start. Read when a renderer is made.
void set_bloom(bool on);
bool bloom();

// Shadow level: 0 none (blob shadows instead), 1 reduced (the sun direction
// of the shadow maps moves in steps), 2 full. The setter stores the byte;
// `shadows` reads any value above 1 as 2. Full at start.
void set_shadows(std::uint8_t level);
std::uint8_t shadows();
// Whether map objects get blob shadows: exactly when the stored byte is 0.
bool point_shadow_blobs();
// The level the still shadow map was last drawn with, exchanged for the
// current level each frame; answers the level it held (2 at start).
std::uint8_t exchange_shadow_seen(std::uint8_t current);

// No mirror view for water reflections when on; off at start.
void set_mirror_off(bool off);
bool mirror_off();

// Low textures: the world sampler's minimum level of detail is 1.0 (else 0.0).
void set_texture_low(bool low);
float texture_min_lod();

// Point lights under the Modern light; on at start.
void set_modern_point_lights(bool on);
bool modern_point_lights();

void set_foliage_backlight(bool on);
bool foliage_backlight();

void set_object_snow_detail(bool on);
bool object_snow_detail();

// Ambient particles: the level passed to their update, 0, 1 or 2 (a stored
// byte above 2 reads as 0).
void set_ambient(std::uint8_t level);
std::uint8_t ambient();

// Post anti-aliasing runs when the byte is 1.
void set_post_aa(std::uint8_t value);
std::uint8_t post_aa();

// Sharpening: 0 for level 0, 1/3 for 1, 2/3 for any other level.
void set_sharpness(std::uint8_t level);
std::uint8_t sharpness_level();
float sharpness();

// The light override as a byte: 0 Classic, 2 none, any other value Modern.
// `light_override` answers 0 (Classic), 1 (Modern) or 2 (none).
void set_light_override(std::uint8_t mode);
std::uint8_t light_override();
std::optional<lighting::LightingMode> light_override_mode();

// The lighting mode everything the renderer lights resolves the same way:
// Original while the classic look's lighting is on, else the override when
// set, else the lighting module's process-wide default.
lighting::LightingMode lighting_mode();

}  // namespace rw_render::quality
