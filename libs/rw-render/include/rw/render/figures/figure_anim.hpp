// Clip kinds and clip names: which animation a figure plays for its job,
// what it holds and its animation set, the clip file names each kind tries,
// and the sound cues of work, idle and ranged clips. Constant data and pure
// functions, callable from any thread.
//
// An animation set name ("figure_human", or another name the art store
// tries) is compared in two ways: the work rules, the work sounds and the
// loop rule look at the text before the first '+'; every other rule compares
// the whole name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/render/figures/motion_record.hpp"

namespace rw_render::figure_anim {

// The kind of a figure clip: a tag with a payload (the 1-based index of a
// Special clip, the job code of a Work clip). Ordered by tag, then payload.
struct ClipKind {
  enum Tag : std::uint8_t {
    Idle = 0,
    Walk = 1,
    Run = 2,
    War = 3,
    Attack = 4,
    Aim = 5,
    Shoot = 6,
    Cast = 7,
    Resolve = 8,
    ResolveSelf = 9,
    Hit = 10,
    Die = 11,
    Special = 12,
    IdleWar = 13,
    TalkIdle = 14,
    Talk = 15,
    Retreat = 16,
    CarryFront = 17,
    CarryShoulder = 18,
    CarryMagic = 19,
    CarryFish = 20,
    Work = 21,
    None = 255,  // no clip
  };

  Tag tag = None;
  std::uint8_t index = 0;    // Special only
  std::uint16_t job = 0;     // Work only

  constexpr ClipKind() = default;
  constexpr ClipKind(Tag t) : tag(t) {}
  static constexpr ClipKind special(std::uint8_t special_index) {
    ClipKind k(Special);
    k.index = special_index;
    return k;
  }
  static constexpr ClipKind work(std::uint16_t job_code) {
    ClipKind k(Work);
    k.job = job_code;
    return k;
  }

  // tag | index << 8 | job << 16.
  constexpr std::uint32_t packed() const {
    return std::uint32_t{tag} | std::uint32_t{index} << 8 | std::uint32_t{job} << 16;
  }
  // The kind of a packed word; a tag that names no kind gives None, and a
  // payload is kept only for Special and Work.
  static ClipKind from_packed(std::uint32_t word);

  // The clip names tried in order; the first that exists is the kind's clip.
  static std::span<const std::string_view> candidates_for(ClipKind kind, std::string_view animset);
  // The clip names also loaded as variants of the kind (Work, Talk and Hit
  // only).
  static std::span<const std::string_view> variants_for(ClipKind kind, std::string_view animset);

  constexpr bool operator==(const ClipKind&) const = default;
  constexpr auto operator<=>(const ClipKind&) const = default;
};

// The kind's name, with the payload in parentheses for Special and Work
// ("Walk", "Special(5)", "Work(26)"); "None" for no clip.
void debug_fmt(std::string& out, const ClipKind& kind);

// What a figure holds.
struct Grip {
  std::uint16_t weapon = 0;  // weapon kind
  std::uint16_t ranged = 0;  // ranged kind
  std::uint8_t shield = 0;   // its lowest bit says a shield is held

  // Names tried before the Attack candidates, by weapon kind and shield.
  std::vector<std::string_view> attack_names() const;
  // Names tried before the Aim (aim) or Shoot candidates, by ranged kind.
  std::vector<std::string_view> shot_names(bool aim) const;

  bool operator==(const Grip&) const = default;
};

// Grip { weapon: .., ranged: .., shield: .. }
void debug_fmt(std::string& out, const Grip& grip);

// The kind a job shows, from its code and the figure's movement flags
// (0x40 war mode, 0x20 running).
ClipKind clip_for_job(std::uint16_t job, std::uint16_t flags);
// As clip_for_job, with Resolve turned into ResolveSelf when the spell
// targets the caster.
ClipKind clip_for_cast(std::uint16_t job, std::uint16_t flags, bool on_self);

// The walking kind of a figure on the move (retreating when hurt, carrying
// goods), or None when its stance is not the walking one.
ClipKind walking_clip(const figure_motion::MotionRecord& figure, bool standing);
ClipKind walking_clip(const rw_game::figure::Figure& figure, bool standing);

// A job's default work clips. Looping: 0 no, 1 yes, 2 the job has no work clip.
struct WorkClip {
  std::span<const std::string_view> names;
  std::uint16_t job = 0;
  std::uint8_t looping = 2;
};
WorkClip work_clip(std::uint16_t job);

// Whether the job's work clip loops for the animation set.
bool work_looped(std::uint16_t job, std::string_view animset);

// The worker library of an animation set, 255 for none.
std::uint8_t work_library(std::string_view name);

// A cue played `delay` seconds after the work clip starts; the second value
// and the looping flag travel with it.
struct WorkSound {
  std::string_view cue;
  float delay = 0;
  float second = 0;
  bool loops = false;

  bool operator==(const WorkSound&) const = default;
};
std::optional<WorkSound> job_work_sound(std::string_view animset, std::uint16_t job);

// The looping cue of a musician figure and its value.
std::optional<std::pair<std::string_view, float>> job_loop_sound(std::string_view animset);
bool smith_work_sound(std::string_view animset);
std::optional<std::string_view> idle_special_sound(std::string_view animset, std::uint8_t special);
std::optional<std::string_view> ranged_release_sound(std::string_view animset);

// The talk clips of an animation set (whole-name match); empty for most.
std::span<const std::string_view> talk_variants(std::string_view animset);

// atan2(y, x) of the unit step of a simulation direction (taken modulo 8):
// 0 east (0), 2 (0, −1) at −π/2, 4 west at π, 6 (0, 1) at π/2.
float heading_of_direction(std::uint8_t direction);

}  // namespace rw_render::figure_anim
