// The renderer's shader texts, composed at run time from the WGSL pieces kept
// in the program (libs/rw-render/shaders/*.wgsl, embedded at build time).
//
// Composition specialises the shared "common" piece: the ground-shadow tap
// table replaces its marker, and the tone pull and shadow gain constants take
// the tuning file's values. The object text adds the face piece, the cut-out
// outline constants and the object piece; the terrain text is preceded by the
// four terrain switches; the sky text appends the sky piece. No step fails:
// a missing marker leaves the text unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rw_render::shaders {

// The pieces as the program holds them.
std::string_view common_piece();
std::string_view face_piece();
std::string_view object_piece();
std::string_view terrain_piece();
std::string_view sky_piece();

// A value's WGSL literal: the tuning file's shortest decimal text ("0" for a
// non-finite value) with ".0" added when it has no ".", "e" or "E".
std::string wgsl_f32(float x);

// The block that replaces the ground-shadow marker: the tap count and the
// first `taps` offsets (1..16; other counts are clamped into that range).
std::string ground_shadow_wgsl(std::uint32_t taps);

// The common piece with the tap table, the tone pull and the shadow gain.
std::string common_source_with(float tone_saturation, float shadow_gain);

// The object shader: common + face piece + outline constants + object piece.
std::string object_source_with(float tone_saturation, float shadow_gain);

// The terrain shader: the four terrain switch lines (read from the
// environment on every call) + common (tuning values) + terrain piece.
std::string terrain_source();

// The sky shader: common (tuning values) + sky piece.
std::string sky_source();

// The wind-field section of the common piece: from the first
// "const WIND_GUST_CELL" up to, not including, the line that opens the
// spell-light section; empty when either is missing or they are out of order.
std::string wind_field_wgsl();

// The cut-out outline constants put in front of the object piece.
std::string outline_constants_wgsl();

// A terrain switch's value for a variable's text: on when set to a non-empty
// text other than "0".
bool terrain_switch_on(const char* variable);

}  // namespace rw_render::shaders
