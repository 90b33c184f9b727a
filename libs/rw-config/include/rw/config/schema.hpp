// The built-in tuning schema: every section's keys with their defaults.
// The counts of sections, keys and rules are part of the file format.
#pragma once

#include "rw/config/keys.hpp"

namespace rw_config::keys {
namespace camera {
inline constexpr float zoom_distance_default[] = {15.0f, 30.0f, 45.0f, 45.0f};
inline constexpr Key zoom_distance{"zoom_distance", "eye-to-target distance of each of the four zoom steps, world units", list_default(zoom_distance_default), Section::Camera, Kind::F32List, false, {}};
inline constexpr float zoom_pitch_degrees_default[] = {-27.0f, -39.0f, -42.0f, -70.0f};
inline constexpr Key zoom_pitch_degrees{"zoom_pitch_degrees", "pitch of each zoom step in degrees; negative looks down", list_default(zoom_pitch_degrees_default), Section::Camera, Kind::F32List, false, {}};
inline constexpr Key default_zoom_step{"default_zoom_step", "zoom step a new camera starts in (0 is the closest)", int_default(2), Section::Camera, Kind::Int, false, {0, 3}};
inline constexpr Key ease_seconds{"ease_seconds", "the camera's easing time constant, seconds", f32_default(0.3f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key auto_north_max_rate{"auto_north_max_rate", "fastest auto-north turn, radians per second", f32_default(2.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr float scroll_speeds_default[] = {0.5f, 1.5f};
inline constexpr Key scroll_speeds{"scroll_speeds", "scroll speed at the nearest and at the furthest distance", list_default(scroll_speeds_default), Section::Camera, Kind::F32List, false, {}};
inline constexpr Key key_pan_input{"key_pan_input", "a held pan key's move input per second", f32_default(25.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key key_zoom_input{"key_zoom_input", "a zoom key's one-shot input", f32_default(50.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key key_rotate_input{"key_rotate_input", "a held rotate key's rotate input per second", f32_default(225.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key wheel_factor{"wheel_factor", "the mouse wheel's multiplier on a 120-unit notch", f32_default(-0.015f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key border_scroll_speed{"border_scroll_speed", "scroll speed with the pointer at the screen border", f32_default(815.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key border_scroll_area{"border_scroll_area", "width of the border-scroll band, pixels", f32_default(1.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key min_clearance{"min_clearance", "ground clearance the standard camera's eye keeps, world units", f32_default(5.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key terrain_k_slope{"terrain_k_slope", "eye-probe terrain smoothing: slope of the weight over the view footprint", f32_default(-5.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key terrain_k_offset{"terrain_k_offset", "eye-probe terrain smoothing: weight at the probe itself", f32_default(2.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key third_distance{"third_distance", "third person: eye-to-pivot distance", f32_default(8.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key third_pitch_degrees{"third_pitch_degrees", "third person: starting pitch, degrees", f32_default(-5.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key third_pitch_low{"third_pitch_low", "third person: lowest look pitch, radians", f32_default(-1.4835298f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key third_pitch_high{"third_pitch_high", "third person: highest look pitch, radians", f32_default(0.34906584f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key third_pivot_height{"third_pivot_height", "third person: pivot height above the hero's ground position", f32_default(2.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key third_pitch_ease_seconds{"third_pitch_ease_seconds", "third person: the pitch's easing time constant, seconds", f32_default(0.1f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key third_eye_clearance{"third_eye_clearance", "third person: least height of the eye above the ground under it", f32_default(0.6f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key handover_range{"handover_range", "distance to the target under which the standard camera hands over to third person", f32_default(8.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key return_distance{"return_distance", "distance the standard camera takes when it comes back from third person", f32_default(15.0f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key look_yaw_per_pixel{"look_yaw_per_pixel", "look: yaw radians per pixel of mouse travel", f32_default(0.005f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key third_look_pitch_per_pixel{"third_look_pitch_per_pixel", "look in third person: pitch radians per pixel of mouse travel", f32_default(0.001f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key drag_pan_per_pixel{"drag_pan_per_pixel", "drag-scroll: move input per pixel of mouse travel", f32_default(0.05f), Section::Camera, Kind::F32, false, {}};
inline constexpr Key near{"near", "near clip plane, world units", f32_default(0.5f), Section::Camera, Kind::F32, false, {0, std::numeric_limits<double>::infinity(), true}};
inline constexpr Key far{"far", "far clip plane, world units", f32_default(30000.0f), Section::Camera, Kind::F32, false, {0, std::numeric_limits<double>::infinity(), true}};
}  // namespace camera

namespace input {
inline constexpr Key click_seconds{"click_seconds", "a right press shorter than this, and moved less than click_travel, is a click", f32_default(0.3f), Section::Input, Kind::F32, false, {}};
inline constexpr Key click_travel{"click_travel", "travel in pixels under which a right press still counts as a click", f32_default(10.0f), Section::Input, Kind::F32, false, {}};
inline constexpr Key select_slack{"select_slack", "a left press and release closer than this, pixels per axis, is a click select", f32_default(6.0f), Section::Input, Kind::F32, false, {}};
inline constexpr Key object_pick_radius{"object_pick_radius", "map cells from an object's anchor within which a right click picks it", int_default(2), Section::Input, Kind::Int, false, {}};
inline constexpr Key double_click_ticks{"double_click_ticks", "simulation ticks between two clicks that still count as one double click", int_default(4), Section::Input, Kind::Int, false, {}};
inline constexpr Key double_click_radius{"double_click_radius", "cells around the clicked figure from which a double click takes its unit", int_default(12), Section::Input, Kind::Int, false, {}};
}  // namespace input

namespace audio {
inline constexpr Key sample_rate{"sample_rate", "the mixer's sample rate, Hz", int_default(44100), Section::Audio, Kind::Int, false, {1, std::numeric_limits<double>::infinity()}};
inline constexpr Key max_voices{"max_voices", "voice cap; beyond it the oldest one-shot is stolen", int_default(64), Section::Audio, Kind::Int, false, {1, std::numeric_limits<double>::infinity()}};
inline constexpr Key max_fades_per_voice{"max_fades_per_voice", "fade segments one voice may hold at once", int_default(8), Section::Audio, Kind::Int, false, {}};
inline constexpr Key smooth_seconds{"smooth_seconds", "time constant of the mixer's gain smoother, seconds", f32_default(0.005f), Section::Audio, Kind::F32, false, {}};
inline constexpr Key footstep_stride{"footstep_stride", "world units between two footsteps of a walking figure", f32_default(1.25f), Section::Audio, Kind::F32, false, {0, std::numeric_limits<double>::infinity(), true}};
}  // namespace audio

namespace weather {
inline constexpr Key transition_seconds{"transition_seconds", "How long the weather takes to blend from one state to the next, seconds.", f32_default(12.0f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key original_transition_seconds{"original_transition_seconds", "The original's weather blend time, seconds (the classic look's value).", f32_default(30.0f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key hold_seconds{"hold_seconds", "How long one weather state holds before the map's own rule may change it, seconds.", f32_default(3600.0f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key snow_accum_rate{"snow_accum_rate", "How fast the weather's snow amount builds, per tick of the weather state machine.", f32_default(0.01f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key snow_melt_rate{"snow_melt_rate", "How fast the weather's snow amount melts, per tick of the weather state machine.", f32_default(0.0025f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key snow_cover_max{"snow_cover_max", "The weather's highest snow cover (0..1).", f32_default(0.45f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key wet_tick{"wet_tick", "step of the ground's wetness field, seconds", f32_default(0.25f), Section::Weather, Kind::F32, false, {0, std::numeric_limits<double>::infinity(), true}};
inline constexpr Key wet_fill_rate{"wet_fill_rate", "how fast rain fills the ground's wet map, per wet tick", f32_default(0.055555556f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key wet_dry_rate{"wet_dry_rate", "how fast the wet map dries, per wet tick", f32_default(0.004166667f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key pool_rate{"pool_rate", "how fast standing water gathers in a hollow, per wet tick", f32_default(0.11111111f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key pool_infiltrate{"pool_infiltrate", "share of a hollow's standing water that sinks into the ground, per wet tick", f32_default(0.16f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key pool_dry_rate{"pool_dry_rate", "how fast a hollow's standing water evaporates, per wet tick", f32_default(0.011111111f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key flow_share{"flow_share", "share of the water that runs downhill from a cell, per wet tick", f32_default(0.22f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key flow_flat{"flow_flat", "water a flat cell passes on, so that a plain drains", f32_default(0.02f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key ground_snow_accum{"ground_snow_accum", "growth of the ground's snow cover from falling snow, per wet tick", f32_default(0.01f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key ground_snow_melt{"ground_snow_melt", "melting of the ground's snow cover, per wet tick", f32_default(0.0025f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key snow_self_melt{"snow_self_melt", "extra melt of a snow layer once it has stopped snowing, per wet tick", f32_default(0.005f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key snow_settle_t{"snow_settle_t", "snow amount above which the ground counts as fully snow-covered", f32_default(1.0f), Section::Weather, Kind::F32, false, {}};
inline constexpr Key ground_snow_max{"ground_snow_max", "the ground's highest snow cover (0 to 1)", f32_default(0.45f), Section::Weather, Kind::F32, false, {}};
}  // namespace weather

namespace effects {
inline constexpr Key veil_ease_seconds{"veil_ease_seconds", "the map-change veil's blend time constant, seconds", f32_default(0.5f), Section::Effects, Kind::F32, false, {}};
inline constexpr Key veil_fade_seconds{"veil_fade_seconds", "time the veil takes to fade the whole screen in or out, seconds", f32_default(0.35f), Section::Effects, Kind::F32, false, {}};
}  // namespace effects

namespace render {
inline constexpr Key cloth_simplify_screen_share{"cloth_simplify_screen_share", "screen-height share under which a cloth figure moves its cloth with the body; 0 keeps full cloth", f32_default(0.028f), Section::Render, Kind::F32, false, {}};
inline constexpr Key tone_saturation{"tone_saturation", "pull of the final colour towards its own luminance; 1 leaves the colour untouched", f32_default(0.96f), Section::Render, Kind::F32, false, {}};
inline constexpr Key shadow_gain{"shadow_gain", "multiplier on the ground's shadow cover and the objects' sun visibility", f32_default(1.33f), Section::Render, Kind::F32, false, {}};
inline constexpr Key hdr_paper_white_nits{"hdr_paper_white_nits", "luminance in nits that standard-range white maps to on an HDR display", f32_default(200.0f), Section::Render, Kind::F32, false, {}};
}  // namespace render

namespace combat {
inline constexpr Key candidate_radius{"candidate_radius", "radius in cells in which the battle search looks for a target", int_default(35), Section::Combat, Kind::Int, true, {}};
inline constexpr Key chase_limit{"chase_limit", "heuristic distance beyond which a figure gives up the chase", int_default(40), Section::Combat, Kind::Int, true, {}};
inline constexpr Key engaged_aggro{"engaged_aggro", "aggro at which a figure counts as engaged", int_default(10000), Section::Combat, Kind::Int, true, {}};
inline constexpr Key provoked_aggro{"provoked_aggro", "aggro a figure is set to when it is struck", int_default(12000), Section::Combat, Kind::Int, true, {}};
inline constexpr Key talk_reach{"talk_reach", "how close in cells the avatar must stand to a scripted object to talk to it", int_default(3), Section::Combat, Kind::Int, true, {}};
inline constexpr Key dialog_delay_ticks{"dialog_delay_ticks", "ticks between reaching a talk target and the dialog opening", int_default(3), Section::Combat, Kind::Int, true, {}};
inline constexpr Key cast_windup_constant{"cast_windup_constant", "ticks added to a spell's own wind-up time", int_default(6), Section::Combat, Kind::Int, true, {}};
inline constexpr Key missile_flight_numerator{"missile_flight_numerator", "missile flight ticks are distance times this over missile_flight_denominator", int_default(1400), Section::Combat, Kind::Int, true, {}};
inline constexpr Key missile_flight_denominator{"missile_flight_denominator", "the divisor of missile_flight_numerator", int_default(3000), Section::Combat, Kind::Int, true, {1, std::numeric_limits<double>::infinity()}};
inline constexpr Key shoot_from{"shoot_from", "distance from which a manual attack uses the shot instead of the melee blow", int_default(2), Section::Combat, Kind::Int, true, {}};
inline constexpr Key flee_view{"flee_view", "distance in cells at which a frightened creature turns and runs", int_default(20), Section::Combat, Kind::Int, true, {}};
inline constexpr Key flee_nudge{"flee_nudge", "cells a fleeing creature is nudged away from what frightened it", int_default(2), Section::Combat, Kind::Int, true, {}};
}  // namespace combat

namespace loot {
inline constexpr Key loot_flag_delay_ticks{"loot_flag_delay_ticks", "ticks between a corpse's loot flag being set and its drop being rolled", int_default(2), Section::Loot, Kind::Int, true, {}};
inline constexpr Key max_drop_items{"max_drop_items", "most items one corpse's drop roll keeps", int_default(6), Section::Loot, Kind::Int, true, {}};
inline constexpr Key loot_reach{"loot_reach", "how close in cells the hero must stand to a lootable object to take from it", int_default(3), Section::Loot, Kind::Int, true, {}};
}  // namespace loot

namespace campaign {
inline constexpr Key bind_search_radius{"bind_search_radius", "cells around a bindstone searched for a free standing place", int_default(10), Section::Campaign, Kind::Int, true, {}};
inline constexpr Key respawn_heartbeat_ticks{"respawn_heartbeat_ticks", "ticks between a dead hero's respawn heartbeats", int_default(200), Section::Campaign, Kind::Int, true, {1, std::numeric_limits<double>::infinity()}};
}  // namespace campaign

namespace fog {
inline constexpr Key decay_period_ticks{"decay_period_ticks", "ticks explored ground keeps its last seen level before it dims one step", int_default(60), Section::Fog, Kind::Int, true, {1, std::numeric_limits<double>::infinity()}};
}  // namespace fog

namespace rts {
inline constexpr Key work_needed{"work_needed", "work a gathering stroke must accumulate before the worker takes from the object", int_default(1000), Section::Rts, Kind::Int, true, {}};
inline constexpr Key claim_range{"claim_range", "how close in cells the avatar must stand to a monument to claim it", int_default(10), Section::Rts, Kind::Int, true, {}};
inline constexpr Key power_regen_period{"power_regen_period", "ticks between a monument's power regeneration steps", int_default(60), Section::Rts, Kind::Int, true, {1, std::numeric_limits<double>::infinity()}};
inline constexpr Key slot_timer{"slot_timer", "ticks a monument's summon slot takes", int_default(60), Section::Rts, Kind::Int, true, {}};
}  // namespace rts

namespace sim {
inline constexpr Key food_per_pulse{"food_per_pulse", "food one regeneration pulse costs an owned figure", int_default(7281), Section::Sim, Kind::Int, true, {}};
inline constexpr Key sight_stride{"sight_stride", "ticks between two sight updates of one figure", int_default(16), Section::Sim, Kind::Int, true, {1, std::numeric_limits<double>::infinity()}};
inline constexpr Key collision_wait_ticks{"collision_wait_ticks", "ticks a blocked figure waits before it tries another way around", int_default(4), Section::Sim, Kind::Int, true, {}};
inline constexpr Key ai_period{"ai_period", "ticks between the computer player's decisions", int_default(10), Section::Sim, Kind::Int, true, {1, std::numeric_limits<double>::infinity()}};
inline constexpr Key ai_knowledge{"ai_knowledge", "what a computer player knows of the enemy: 0 fair, 1 faithful", int_default(0), Section::Sim, Kind::Int, true, {0, 1}};
inline constexpr Key allied_auras{"allied_auras", "whether a friendly aura also reaches allied figures (0 or 1)", int_default(0), Section::Sim, Kind::Int, true, {0, 1}};
}  // namespace sim

namespace light {
inline constexpr Key sun_gain{"sun_gain", "the Modern light's sun gain", f32_default(2.0f), Section::Light, Kind::F32, false, {}};
inline constexpr Key moon_gain{"moon_gain", "the Modern light's moon gain", f32_default(2.0f), Section::Light, Kind::F32, false, {}};
inline constexpr Key night_gain{"night_gain", "how much of the sun's light a moonlit night keeps", f32_default(0.5f), Section::Light, Kind::F32, false, {}};
inline constexpr Key bounce{"bounce", "share of the sun's light bounced back from the ground as ambient fill", f32_default(0.3f), Section::Light, Kind::F32, false, {}};
inline constexpr Key ground_albedo{"ground_albedo", "the ground's albedo the bounce is computed from", f32_default(0.35f), Section::Light, Kind::F32, false, {}};
inline constexpr Key exponent{"exponent", "falloff exponent between the sunlit and the shaded side", f32_default(1.35f), Section::Light, Kind::F32, false, {}};
inline constexpr Key object_cap{"object_cap", "brightest a lit object may read before the tone map", f32_default(2.7f), Section::Light, Kind::F32, false, {}};
inline constexpr Key map_cap{"map_cap", "brightest the ground's light map may read", f32_default(2.0f), Section::Light, Kind::F32, false, {}};
inline constexpr Key ground_tone{"ground_tone", "A correction of the Modern light's ground: 0 off, 1 (the default) bright ground rolls off below white instead of clipping, 2 also holds flat sunlit ground to the original's brightness at that hour.", int_default(1), Section::Light, Kind::Int, false, {0, 2}};
inline constexpr Key shadow_strength{"shadow_strength", "how much of the light shadowed ground loses", f32_default(0.96f), Section::Light, Kind::F32, false, {}};
inline constexpr Key night_emission{"night_emission", "The Modern light's night emission: how much of an object's own colour a dark scene keeps.", f32_default(1.2f), Section::Light, Kind::F32, false, {}};
}  // namespace light

namespace net {
inline constexpr Key port{"port", "UDP port the LAN session binds and answers discovery on", int_default(25000), Section::Net, Kind::Int, false, {1, 65535}};
inline constexpr Key discovery{"discovery", "whether the lobby answers LAN broadcast discovery", bool_default(true), Section::Net, Kind::Bool, false, {}};
inline constexpr Key name{"name", "player name the lobby shows", text_default("player"), Section::Net, Kind::Text, false, {}};
inline constexpr Key sync_check_steps{"sync_check_steps", "ticks between two world-hash comparisons in a LAN session (a power of two)", int_default(16), Section::Net, Kind::Int, false, {1, std::numeric_limits<double>::infinity(), false, true}};
inline constexpr Key upnp{"upnp", "whether the session's host maps its port on the router with UPnP IGD", bool_default(true), Section::Net, Kind::Bool, false, {}};
inline constexpr Key stun_servers{"stun_servers", "STUN servers (host:port, comma-separated) asked what address the internet sees", text_default("stun.l.google.com:19302,stun1.l.google.com:19302,stun2.l.google.com:19302"), Section::Net, Kind::Text, false, {}};
}  // namespace net

inline constexpr const Key* camera_keys[] = {&camera::zoom_distance, &camera::zoom_pitch_degrees, &camera::default_zoom_step, &camera::ease_seconds, &camera::auto_north_max_rate, &camera::scroll_speeds, &camera::key_pan_input, &camera::key_zoom_input, &camera::key_rotate_input, &camera::wheel_factor, &camera::border_scroll_speed, &camera::border_scroll_area, &camera::min_clearance, &camera::terrain_k_slope, &camera::terrain_k_offset, &camera::third_distance, &camera::third_pitch_degrees, &camera::third_pitch_low, &camera::third_pitch_high, &camera::third_pivot_height, &camera::third_pitch_ease_seconds, &camera::third_eye_clearance, &camera::handover_range, &camera::return_distance, &camera::look_yaw_per_pixel, &camera::third_look_pitch_per_pixel, &camera::drag_pan_per_pixel, &camera::near, &camera::far};
inline constexpr const Key* input_keys[] = {&input::click_seconds, &input::click_travel, &input::select_slack, &input::object_pick_radius, &input::double_click_ticks, &input::double_click_radius};
inline constexpr const Key* audio_keys[] = {&audio::sample_rate, &audio::max_voices, &audio::max_fades_per_voice, &audio::smooth_seconds, &audio::footstep_stride};
inline constexpr const Key* weather_keys[] = {&weather::transition_seconds, &weather::original_transition_seconds, &weather::hold_seconds, &weather::snow_accum_rate, &weather::snow_melt_rate, &weather::snow_cover_max, &weather::wet_tick, &weather::wet_fill_rate, &weather::wet_dry_rate, &weather::pool_rate, &weather::pool_infiltrate, &weather::pool_dry_rate, &weather::flow_share, &weather::flow_flat, &weather::ground_snow_accum, &weather::ground_snow_melt, &weather::snow_self_melt, &weather::snow_settle_t, &weather::ground_snow_max};
inline constexpr const Key* effects_keys[] = {&effects::veil_ease_seconds, &effects::veil_fade_seconds};
inline constexpr const Key* render_keys[] = {&render::cloth_simplify_screen_share, &render::tone_saturation, &render::shadow_gain, &render::hdr_paper_white_nits};
inline constexpr const Key* combat_keys[] = {&combat::candidate_radius, &combat::chase_limit, &combat::engaged_aggro, &combat::provoked_aggro, &combat::talk_reach, &combat::dialog_delay_ticks, &combat::cast_windup_constant, &combat::missile_flight_numerator, &combat::missile_flight_denominator, &combat::shoot_from, &combat::flee_view, &combat::flee_nudge};
inline constexpr const Key* loot_keys[] = {&loot::loot_flag_delay_ticks, &loot::max_drop_items, &loot::loot_reach};
inline constexpr const Key* campaign_keys[] = {&campaign::bind_search_radius, &campaign::respawn_heartbeat_ticks};
inline constexpr const Key* fog_keys[] = {&fog::decay_period_ticks};
inline constexpr const Key* rts_keys[] = {&rts::work_needed, &rts::claim_range, &rts::power_regen_period, &rts::slot_timer};
inline constexpr const Key* sim_keys[] = {&sim::food_per_pulse, &sim::sight_stride, &sim::collision_wait_ticks, &sim::ai_period, &sim::ai_knowledge, &sim::allied_auras};
inline constexpr const Key* light_keys[] = {&light::sun_gain, &light::moon_gain, &light::night_gain, &light::bounce, &light::ground_albedo, &light::exponent, &light::object_cap, &light::map_cap, &light::ground_tone, &light::shadow_strength, &light::night_emission};
inline constexpr const Key* net_keys[] = {&net::port, &net::discovery, &net::name, &net::sync_check_steps, &net::upnp, &net::stun_servers};

}  // namespace rw_config::keys
