// The choices made from the music library: the next track, the transition
// that hands over to it and the plan of that hand-over. Randomness comes only
// from the caller's Pick, so one generator state always gives one answer.
#include <algorithm>

#include "rw/audio/stream.hpp"
#include "util/saturate.hpp"

namespace rw_audio::stream {
namespace {

using util::sat_add;
using util::sat_sub;

// A night track is proposed before this time of day and after kDusk.
constexpr float kDawn = 0.16f;
constexpr float kDusk = 0.82f;
// The next change is due this long before the incoming track ends.
constexpr std::int64_t kChangeLeadMs = 15000;
constexpr std::int64_t kUpdateAfterMs = 10000;

template <class T>
const T& choose(const std::vector<T>& list, Pick& pick) {
  return list[std::min(pick.pick(list.size()), list.size() - 1)];
}

struct Candidate {
  std::uint32_t track;
  TrackReason reason;
};

// The transitions of a wildcard list that name the most of the two ends.
std::vector<const Transition*> most_specific(const std::vector<const Transition*>& list) {
  const auto specificity = [](const Transition* t) { return (t->from ? 1 : 0) + (t->to ? 2 : 0); };
  int best = -1;
  for (const Transition* t : list) best = std::max(best, specificity(t));
  std::vector<const Transition*> out;
  for (const Transition* t : list) {
    if (specificity(t) == best) out.push_back(t);
  }
  return out;
}

}  // namespace

std::int64_t Skip::min_ms() const {
  switch (kind) {
    case Kind::None:
    case Kind::Random:
      return 0;
    case Kind::At:
    case Kind::Range:
      return from_ms;
    case Kind::Any: {
      if (any.empty()) return 0;
      std::int64_t least = any.front().min_ms();
      for (const Skip& s : any) least = std::min(least, s.min_ms());
      return least;
    }
  }
  return 0;
}

TransitionPlan Transition::plan(std::int64_t now, std::int64_t zero, std::int64_t new_length_ms, float volume) const {
  TransitionPlan p;
  const std::int64_t position = sat_sub(now, zero);
  bool started = false;
  for (const Effect& e : effects) {
    switch (e.kind) {
      case EffectKind::FadeFrom:
      case EffectKind::FadeTo: {
        const bool incoming = e.kind == EffectKind::FadeTo;
        const std::int64_t shift = incoming && interrupt ? p.skip_ms : 0;
        p.fades.push_back(Fade{sat_add(e.start_ms, shift), sat_add(e.stop_ms, shift), e.volume, incoming, !incoming});
        break;
      }
      case EffectKind::StartTo:
        p.delay_ms = interrupt ? e.start_ms : sat_sub(e.start_ms, position);
        if (!started) p.skip_ms = e.skip.min_ms();
        started = true;
        break;
      case EffectKind::SetVolumeTo:
        p.level = e.volume;
        break;
    }
  }
  const std::int64_t start = sat_add(now, p.delay_ms);
  const std::int64_t before_end =
      sat_sub(sat_sub(sat_add(sat_add(now, new_length_ms), p.delay_ms), kChangeLeadMs), p.skip_ms);
  p.next_change_ms = std::max(start, before_end);
  p.next_update_ms = sat_add(start, kUpdateAfterMs);
  p.volume = volume;
  return p;
}

std::optional<std::uint32_t> StreamLibrary::random_of_type(std::string_view type_name, Pick& pick) const {
  const auto ids = tracks_of_type(type_name);
  if (ids.empty()) return std::nullopt;
  return choose(ids, pick);
}

std::optional<Selection> StreamLibrary::select(const SelectionInput& input, std::int64_t now,
                                               std::optional<std::int64_t> last_type_start, Pick& pick) const {
  std::vector<Candidate> candidates;
  const auto propose = [&](std::optional<std::uint32_t> id, TrackReason reason) {
    if (id && track(*id) != nullptr) candidates.push_back({*id, reason});
  };
  const MapPlain* entry = input.map ? plain_for(*input.map) : nullptr;

  if (!input.in_game) propose(random_of_type("MainMenu", pick), TrackReason::MainMenu);
  if (input.in_movie) propose(random_of_type("Movie", pick), TrackReason::Movie);
  if (input.in_game) {
    if (input.day_time < kDawn || input.day_time > kDusk) propose(random_of_type("Night", pick), TrackReason::Night);
    if (!input.map_quiet) {
      const bool own = input.use_map_plain && entry != nullptr && entry->plain;
      propose(own ? *entry->plain : kDefaultPlainTrack, TrackReason::Plain);
      propose(input.fight_track, TrackReason::Fight);
    }
  }
  for (const MusicEvent event : input.events) {
    switch (event) {
      case MusicEvent::MapStart:
        if (entry != nullptr && !entry->wait_for_cutscene) propose(entry->opener, TrackReason::Opener);
        break;
      case MusicEvent::Opener:
        if (entry != nullptr) propose(entry->opener, TrackReason::Opener);
        break;
      case MusicEvent::Death:
        propose(random_of_type("Death", pick), TrackReason::Death);
        break;
      case MusicEvent::CutsceneEnd:
        if (entry != nullptr && entry->wait_for_cutscene) propose(entry->opener, TrackReason::Opener);
        break;
    }
  }
  if (input.in_game && !input.map_quiet && input.region) {
    const auto [opener, loop] = *input.region;
    const bool playing = input.current && (*input.current == opener || *input.current == loop);
    propose(playing ? loop : opener, TrackReason::Region);
  }

  const auto type_of = [&](std::uint32_t id) -> const TrackType* {
    const Track* t = track(id);
    if (t == nullptr) return nullptr;
    const auto it = types_.find(t->type_name);
    return it == types_.end() ? nullptr : &it->second;
  };
  // A type that asks for a gap is not proposed again too soon after a track
  // of the playing type started.
  std::erase_if(candidates, [&](const Candidate& c) {
    const TrackType* type = type_of(c.track);
    return type != nullptr && type->mind_the_gap_ms && last_type_start &&
           sat_sub(now, *last_type_start) <= *type->mind_the_gap_ms;
  });
  std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
    const TrackType* ta = type_of(a.track);
    const TrackType* tb = type_of(b.track);
    const std::int32_t pa = ta ? ta->priority : 0;
    const std::int32_t pb = tb ? tb->priority : 0;
    if (pa != pb) return pa > pb;
    return a.track < b.track;
  });
  if (candidates.empty()) return std::nullopt;

  const Candidate& first = candidates.front();
  Selection selection{first.track, first.reason, false};
  if (input.current && *input.current != first.track) {
    const Track* playing = track(*input.current);
    const TrackType* type = type_of(first.track);
    selection.interrupts = playing != nullptr && type != nullptr && type->interrupts.count(playing->type_name) > 0;
  }
  return selection;
}

const Transition* StreamLibrary::find_transition(std::optional<std::uint32_t> from, std::uint32_t to, bool interrupt,
                                                 std::int64_t elapsed_ms, Pick& pick) const {
  const Track* target = track(to);
  if (target == nullptr) return nullptr;
  const std::string to_leaf = file_leaf(target->file);
  std::optional<std::string> from_leaf;
  if (const Track* playing = from ? track(*from) : nullptr) from_leaf = file_leaf(playing->file);

  std::vector<const Transition*> a, b, c, d;
  for (const Transition& t : transitions_) {
    const bool to_named = t.to && file_leaf(*t.to) == to_leaf;
    const bool from_named = t.from && from_leaf && file_leaf(*t.from) == *from_leaf;
    const bool exact = to_named && (from_named || (!t.from && !from_leaf));
    const bool wildcard = (!t.from || from_named) && (!t.to || to_named);
    const bool ahead = elapsed_ms < t.min_start_ms;
    if (exact && t.interrupt) a.push_back(&t);
    if (exact && ahead) b.push_back(&t);
    if (wildcard && t.interrupt) c.push_back(&t);
    if (wildcard && ahead) d.push_back(&t);
  }
  c = most_specific(c);
  d = most_specific(d);

  const std::vector<const Transition*>* order[4] = {&a, &c, nullptr, nullptr};
  if (!interrupt) {
    order[0] = &b;
    order[1] = &d;
    order[2] = &a;
    order[3] = &c;
  }
  for (const auto* list : order) {
    if (list != nullptr && !list->empty()) return choose(*list, pick);
  }
  return nullptr;
}

}  // namespace rw_audio::stream
