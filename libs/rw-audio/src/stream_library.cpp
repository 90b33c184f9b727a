#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "rw/audio/stream.hpp"
#include "rw/core/text.hpp"
#include "stream_numbers.hpp"
#include "util/text.hpp"

namespace rw_audio::stream {
namespace {

using detail::whole_number;

const Value* field(const FieldMap& fields, std::string_view name) {
  const auto it = fields.find(name);
  return it == fields.end() ? nullptr : &it->second;
}

const std::string* text_field(const FieldMap& fields, std::string_view name) {
  const Value* v = field(fields, name);
  return v ? v->text() : nullptr;
}

std::optional<std::int64_t> whole_field(const FieldMap& fields, std::string_view name) {
  const Value* v = field(fields, name);
  const double* x = v ? v->number() : nullptr;
  return x ? whole_number(*x) : std::nullopt;
}

template <class T>
std::optional<T> ranged_field(const FieldMap& fields, std::string_view name) {
  const auto n = whole_field(fields, name);
  if (!n || *n < std::numeric_limits<T>::min() || *n > std::numeric_limits<T>::max()) return std::nullopt;
  return static_cast<T>(*n);
}

bool flag_field(const FieldMap& fields, std::string_view name) {
  const auto n = whole_field(fields, name);
  return n && *n != 0;
}

// The first kMaxListItems items of a table field (none when the field is not
// a table).
std::span<const Value> items_field(const FieldMap& fields, std::string_view name) {
  const Value* v = field(fields, name);
  const Table* t = v ? v->table() : nullptr;
  if (t == nullptr) return {};
  return std::span<const Value>(t->items).first(std::min(t->items.size(), kMaxListItems));
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && rw_core::ascii_lower(a) == rw_core::ascii_lower(b);
}

Skip skip_of(const Value* v) {
  if (v == nullptr) return Skip::none();
  if (const std::string* text = v->text())
    return equals_ignoring_ascii_case(*text, "random") ? Skip::random() : Skip::none();
  if (const Table* t = v->table()) {
    std::vector<Skip> entries;
    for (const Value& item : std::span<const Value>(t->items).first(std::min(t->items.size(), kMaxListItems))) {
      if (const Table* pair = item.table()) {
        if (pair->items.size() < 2) continue;
        const auto from = pair->items[0].as_ms();
        const auto to = pair->items[1].as_ms();
        if (from && to) entries.push_back(Skip::range(*from, *to));
      } else if (const auto at = item.as_ms()) {
        entries.push_back(Skip::at(*at));
      }
    }
    if (entries.empty()) return Skip::none();
    if (entries.size() == 1) return std::move(entries.front());
    return Skip::any_of(std::move(entries));
  }
  if (v->number() != nullptr || v->call() != nullptr) {
    const auto at = v->as_ms();
    return at ? Skip::at(*at) : Skip::none();
  }
  return Skip::none();
}

std::optional<EffectKind> effect_kind(std::string_view type) {
  if (type == "StartTo") return EffectKind::StartTo;
  if (type == "SetVolumeTo") return EffectKind::SetVolumeTo;
  if (type == "FadeFrom") return EffectKind::FadeFrom;
  if (type == "FadeTo") return EffectKind::FadeTo;
  return std::nullopt;
}

Effect effect_of(const FieldMap& fields, EffectKind kind) {
  Effect e;
  e.kind = kind;
  const Value* start = field(fields, "Start");
  e.start_ms = start ? start->as_ms().value_or(0) : 0;
  const Value* stop = field(fields, "Stop");
  e.stop_ms = stop ? stop->as_ms().value_or(e.start_ms) : e.start_ms;
  const Value* volume = field(fields, "Volume");
  const double* x = volume ? volume->number() : nullptr;
  const float level = x ? detail::to_f32(*x) : 1.0f;
  e.volume = std::isfinite(level) ? level : 1.0f;
  e.skip = skip_of(field(fields, "Skip"));
  return e;
}

constexpr std::string_view kTrackCalls[] = {"SndAddTrackType", "SndAddTrack", "SndDefineMapPlain",
                                            "SndDefineLocationTrack"};

}  // namespace

std::string file_leaf(std::string_view file) { return util::trimmed_lower(util::last_segment(file)); }

Transition transition_from(const FieldMap& fields) {
  Transition t;
  if (const std::string* from = text_field(fields, "From")) t.from = *from;
  if (const std::string* to = text_field(fields, "To")) t.to = *to;
  t.interrupt = flag_field(fields, "Interrupt");
  for (const Value& item : items_field(fields, "Effects")) {
    const Table* table = item.table();
    if (table == nullptr) continue;
    const std::string* type = text_field(table->fields, "Type");
    const auto kind = type ? effect_kind(*type) : std::nullopt;
    if (!kind) continue;
    t.effects.push_back(effect_of(table->fields, *kind));
  }
  std::optional<std::int64_t> least;
  for (const Effect& e : t.effects) {
    if (e.kind == EffectKind::StartTo || e.kind == EffectKind::FadeFrom) {
      least = least ? std::min(*least, e.start_ms) : e.start_ms;
    }
  }
  t.min_start_ms = least.value_or(kNoStartMs);
  return t;
}

rw_core::Status StreamLibrary::read_track_list(std::string_view text, bool addon1, bool addon2) {
  RW_TRY_ASSIGN(const auto calls, parse_calls(text, addon1, addon2));
  for (const DeclCall& call : calls) apply_track_call(call.name, call.fields);
  return {};
}

rw_core::Status StreamLibrary::read_transitions(std::string_view text) {
  RW_TRY_ASSIGN(const auto calls, parse_calls(text, true, true));
  for (const DeclCall& call : calls) {
    if (call.name == "SndAddTransition") add_transition(call.fields);
  }
  return {};
}

bool StreamLibrary::add_track_call(std::string_view name, const ScriptFields& args) {
  return apply_track_call(name, script_fields(args));
}

bool StreamLibrary::add_transition_call(const ScriptFields& args) {
  add_transition(script_fields(args));
  return true;
}

bool StreamLibrary::apply_track_call(std::string_view name, const FieldMap& fields) {
  if (name == kTrackCalls[0]) {
    add_type(fields);
  } else if (name == kTrackCalls[1]) {
    add_track(fields);
  } else if (name == kTrackCalls[2]) {
    add_plain(fields);
  } else if (name == kTrackCalls[3]) {
    add_region(fields);
  } else {
    return false;
  }
  return true;
}

void StreamLibrary::add_transition(const FieldMap& fields) {
  if (transitions_.size() < kMaxTransitions) transitions_.push_back(transition_from(fields));
}

void StreamLibrary::add_type(const FieldMap& fields) {
  if (types_.size() >= kMaxTypes || fields.empty()) return;
  const std::string* name = text_field(fields, "Name");
  if (name == nullptr) return;
  TrackType type;
  type.name = *name;
  for (const Value& item : items_field(fields, "Interrupts")) {
    if (const std::string* text = item.text()) type.interrupts.insert(*text);
  }
  type.priority = ranged_field<std::int32_t>(fields, "Priority").value_or(0);
  type.mind_the_gap_ms = whole_field(fields, "MindTheGap");
  types_.insert_or_assign(*name, std::move(type));
}

void StreamLibrary::add_track(const FieldMap& fields) {
  if (tracks_.size() >= kMaxTracks) return;
  const auto id = ranged_field<std::uint32_t>(fields, "Id");
  const std::string* file = text_field(fields, "File");
  const std::string* type = text_field(fields, "Type");
  if (!id || file == nullptr || type == nullptr || types_.find(*type) == types_.end()) return;
  float volume = 1.0f;
  const Value* v = field(fields, "Volume");
  if (const double* x = v ? v->number() : nullptr) {
    const float f = detail::to_f32(*x);
    if (std::isfinite(f) && f >= 0) volume = f;
  }
  tracks_.insert_or_assign(*id, Track{*file, *type, *id, volume});
}

void StreamLibrary::add_plain(const FieldMap& fields) {
  const std::string* map = text_field(fields, "Map");
  if (map == nullptr) return;
  const auto known_track = [&](std::string_view name) -> std::optional<std::uint32_t> {
    const auto id = ranged_field<std::uint32_t>(fields, name);
    return id && tracks_.count(*id) ? id : std::nullopt;
  };
  MapPlain plain;
  plain.map = util::trimmed_lower(*map);
  plain.opener = known_track("OpenerId");
  plain.plain = known_track("PlainId");
  plain.wait_for_cutscene = flag_field(fields, "OpenerWaitForCutscene");
  std::string key = plain.map;
  plains_.insert_or_assign(std::move(key), std::move(plain));
}

void StreamLibrary::add_region(const FieldMap& fields) {
  const std::string* map = text_field(fields, "Map");
  const auto opener = ranged_field<std::uint32_t>(fields, "OpenerId");
  const auto loop = ranged_field<std::uint32_t>(fields, "LoopId");
  const auto x = ranged_field<std::int32_t>(fields, "X");
  const auto y = ranged_field<std::int32_t>(fields, "Y");
  const auto radius = ranged_field<std::int32_t>(fields, "Radius");
  if (map == nullptr || !opener || !loop || !x || !y || !radius) return;
  auto& list = regions_[util::trimmed_lower(*map)];
  if (list.size() >= kMaxRegionsPerMap) return;
  list.push_back(LocationTrack{*map, *x, *y, *radius, *opener, *loop});
}

const Track* StreamLibrary::track(std::uint32_t id) const {
  const auto it = tracks_.find(id);
  return it == tracks_.end() ? nullptr : &it->second;
}

std::vector<std::uint32_t> StreamLibrary::tracks_of_type(std::string_view type_name) const {
  std::vector<std::uint32_t> ids;
  for (const auto& [id, track] : tracks_) {
    if (track.type_name == type_name) ids.push_back(id);
  }
  return ids;
}

const MapPlain* StreamLibrary::plain_for(std::string_view map) const {
  const auto it = plains_.find(util::trimmed_lower(map));
  return it == plains_.end() ? nullptr : &it->second;
}

bool StreamLibrary::is_loop(std::uint32_t id) const {
  const Track* t = track(id);
  return t != nullptr && is_file_loop(t->file);
}

bool StreamLibrary::is_file_loop(std::string_view file) const {
  const std::string leaf = file_leaf(file);
  for (const Transition& t : transitions_) {
    if (t.from && t.to && file_leaf(*t.from) == leaf && file_leaf(*t.to) == leaf) return true;
  }
  return false;
}

}  // namespace rw_audio::stream
