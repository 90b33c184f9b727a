// The music director: one step per sound update, from the time gates through
// the selection and the load to the hand-over from the playing track.
#include "rw/sound/music.hpp"

#include <algorithm>
#include <limits>

#include "util/saturate.hpp"

namespace rw_sound {

using rw_audio::stream::TransitionPlan;
using saturate::add;
using saturate::sub;

namespace {

constexpr std::int64_t kQuietAfterEndMs = 2000;
constexpr std::int64_t kRetryMs = 1000;
constexpr std::int64_t kRestMs = 1000;
constexpr std::int64_t kChangeBeforeEndMs = 15000;

// The new track starts at once.
TransitionPlan immediate_plan(std::int64_t now, std::int64_t length, float volume) {
  TransitionPlan plan;
  plan.next_change_ms = std::max(now, sub(add(now, length), kChangeBeforeEndMs));
  plan.next_update_ms = add(now, kRestMs);
  plan.volume = volume;
  return plan;
}

// The new track starts two seconds after the playing one ends.
TransitionPlan after_end_plan(std::int64_t now, const ActiveTrack& playing, std::int64_t length, float volume) {
  TransitionPlan plan;
  plan.delay_ms = add(std::max<std::int64_t>(sub(add(playing.zero_ms, playing.length_ms), now), 0), kQuietAfterEndMs);
  const std::int64_t start = add(now, plan.delay_ms);
  plan.next_change_ms = std::max(start, sub(add(start, length), kChangeBeforeEndMs));
  plan.next_update_ms = add(start, kRestMs);
  plan.volume = volume;
  return plan;
}

}  // namespace

std::uint64_t SplitMix::step(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::size_t SplitMix::pick(std::size_t n) { return static_cast<std::size_t>(next() % std::max<std::size_t>(n, 1)); }

void Director::update(std::int64_t now, MusicIo& io) {
  if (current && !io.is_playing(current->handle)) {
    current.reset();
    quiet_until_ms = add(now, kQuietAfterEndMs);
  }
  if (now < next_update_ms) return;
  if (quiet_until_ms) {
    if (now < *quiet_until_ms) return;
    quiet_until_ms.reset();
  }
  std::vector<rw_audio::stream::MusicEvent> events = std::exchange(state.events, {});

  std::optional<std::int64_t> last_type_start;
  if (current) {
    if (const auto* playing = library.track(current->track)) {
      if (auto it = last_start.find(playing->type_name); it != last_start.end()) last_type_start = it->second;
    }
  }

  std::uint32_t chosen = 0;
  bool interrupts = false;
  if (const auto waiting = std::exchange(pending, std::nullopt)) {
    std::tie(chosen, interrupts) = *waiting;
  } else {
    rw_audio::stream::SelectionInput input;
    input.current = current ? std::optional<std::uint32_t>(current->track) : std::nullopt;
    input.fight_track = state.fight_track;
    input.events = std::move(events);
    input.map = state.map;
    input.region = state.region;
    input.day_time = state.day_time;
    input.in_game = state.in_game;
    input.in_movie = state.in_movie;
    input.map_quiet = state.map_quiet;
    input.use_map_plain = state.use_map_plain;
    const auto selection = library.select(input, now, last_type_start, rng);
    if (!selection) return;
    chosen = selection->track;
    interrupts = selection->interrupts;
  }

  bool cut = false;
  if (current) {
    cut = chosen != current->track && interrupts;
    if (!cut && now < next_change_ms) return;
    if (chosen == current->track && !library.is_loop(chosen)) return;
  }

  const rw_audio::stream::Track* track = library.track(chosen);
  if (!track) return;

  const TrackLoad load = io.track_load(chosen, track->file);
  switch (load.kind) {
    case TrackLoad::Kind::Loading: pending = std::make_pair(chosen, interrupts); return;
    case TrackLoad::Kind::Failed: next_update_ms = add(now, kRetryMs); return;
    case TrackLoad::Kind::Ready: break;
  }
  const auto length = static_cast<std::int64_t>(
      std::min<std::uint64_t>(load.length_ms, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));

  TransitionPlan plan;
  bool now_based = false;
  if (current) {
    const auto* transition =
        library.find_transition(current->track, chosen, cut, sub(now, current->zero_ms), rng);
    if (transition) {
      plan = transition->plan(now, current->zero_ms, length, track->volume);
      now_based = transition->interrupt;
    } else if (cut) {
      plan = immediate_plan(now, length, track->volume);
      now_based = true;
    } else {
      plan = after_end_plan(now, *current, length, track->volume);
    }
  } else {
    plan = immediate_plan(now, length, track->volume);
  }
  apply(now, io, plan, now_based, chosen, length);
}

void Director::apply(std::int64_t now, MusicIo& io, const TransitionPlan& plan, bool now_based, std::uint32_t track,
                     std::int64_t length_ms) {
  const std::int64_t delay = std::max<std::int64_t>(plan.delay_ms, 0);
  const std::int64_t skip = std::max<std::int64_t>(plan.skip_ms, 0);
  if (current) {
    const std::int64_t base = now_based ? now : current->zero_ms;
    bool outgoing = false;
    for (const auto& fade : plan.fades) {
      if (fade.incoming) continue;
      outgoing = true;
      io.fade(current->handle, std::max<std::int64_t>(sub(add(base, fade.start_ms), now), 0),
              std::max<std::int64_t>(sub(fade.stop_ms, fade.start_ms), 0), fade.stop_after, fade.volume);
    }
    if (!outgoing && now_based) io.fade(current->handle, delay, 0, true, 0.0f);
  }
  TrackStart request;
  for (const auto& fade : plan.fades) {
    if (!fade.incoming) continue;
    request.fades.push_back(TimedFade{
        std::max<std::int64_t>(now_based ? sub(fade.start_ms, skip) : fade.start_ms, 0),
        std::max<std::int64_t>(sub(fade.stop_ms, fade.start_ms), 0),
        fade.volume,
    });
  }
  request.delay_ms = delay;
  request.skip_ms = skip;
  request.track = track;
  request.volume = plan.volume;
  request.level = plan.level.value_or(1.0f);
  const std::optional<VoiceId> handle = io.start(request);
  if (!handle) {
    next_update_ms = add(now, kRetryMs);
    return;
  }
  current = ActiveTrack{*handle, sub(add(now, delay), skip), length_ms, track};
  next_change_ms = plan.next_change_ms;
  next_update_ms = plan.next_update_ms;
  if (const auto* started = library.track(track)) last_start[started->type_name] = add(now, delay);
}

}  // namespace rw_sound
