// The music library: the track types, tracks, map music, region music and
// transitions that the game's two music scripts declare, and the choices made
// from it (which track plays next, which transition hands over to it, and the
// times, offsets and fades of that hand-over). Music times are signed 64-bit
// milliseconds whose sums stop at the type's limits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rw/audio/stream_script.hpp"
#include "rw/core/result.hpp"

namespace rw_audio::stream {

inline constexpr std::size_t kMaxTypes = 256;
inline constexpr std::size_t kMaxTracks = 4096;
inline constexpr std::size_t kMaxTransitions = 8192;
inline constexpr std::size_t kMaxRegionsPerMap = 8192;
// The minimum start of a transition without a StartTo or FadeFrom effect.
inline constexpr std::int64_t kNoStartMs = 10000000;
// The track proposed for a map that names no plain track of its own.
inline constexpr std::uint32_t kDefaultPlainTrack = 33;

struct TrackType {
  std::string name;
  // Names of the types a track of this type may cut off.
  std::set<std::string, std::less<>> interrupts;
  std::int32_t priority = 0;
  std::optional<std::int64_t> mind_the_gap_ms;

  bool operator==(const TrackType&) const = default;
};

struct Track {
  std::string file;
  std::string type_name;
  std::uint32_t id = 0;
  float volume = 1.0f;

  bool operator==(const Track&) const = default;
};

struct MapPlain {
  std::string map;  // the map key
  std::optional<std::uint32_t> opener;
  std::optional<std::uint32_t> plain;
  bool wait_for_cutscene = false;

  bool operator==(const MapPlain&) const = default;
};

struct LocationTrack {
  std::string map;  // as written
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t radius = 0;
  std::uint32_t opener = 0;
  std::uint32_t loop_track = 0;

  bool operator==(const LocationTrack&) const = default;
};

// Where a starting track begins.
struct Skip {
  enum class Kind : std::uint8_t { None = 0, Random = 1, At = 2, Range = 3, Any = 4 };
  Kind kind = Kind::None;
  std::int64_t from_ms = 0;  // At: the offset; Range: its start
  std::int64_t to_ms = 0;    // Range: its end
  std::vector<Skip> any;     // Any: the members, each At or Range

  static Skip none() { return {}; }
  static Skip random() { return {Kind::Random, 0, 0, {}}; }
  static Skip at(std::int64_t ms) { return {Kind::At, ms, 0, {}}; }
  static Skip range(std::int64_t from, std::int64_t to) { return {Kind::Range, from, to, {}}; }
  static Skip any_of(std::vector<Skip> members) { return {Kind::Any, 0, 0, std::move(members)}; }

  // None and Random 0, At its offset, Range its start, Any the least of its
  // members (0 without members).
  std::int64_t min_ms() const;

  bool operator==(const Skip&) const = default;
};

enum class EffectKind : std::uint8_t { StartTo = 0, SetVolumeTo = 1, FadeFrom = 2, FadeTo = 3 };

struct Effect {
  Skip skip;
  std::int64_t start_ms = 0;
  std::int64_t stop_ms = 0;
  float volume = 1.0f;
  EffectKind kind = EffectKind::StartTo;

  bool operator==(const Effect&) const = default;
};

struct Fade {
  std::int64_t start_ms = 0;
  std::int64_t stop_ms = 0;
  float volume = 0;       // target level
  bool incoming = false;  // the incoming track's fade, else the outgoing one's
  bool stop_after = false;

  bool operator==(const Fade&) const = default;
};

struct TransitionPlan {
  std::vector<Fade> fades;
  std::optional<float> level;  // the incoming track's first level
  std::int64_t delay_ms = 0;   // when the incoming track starts, from now
  std::int64_t skip_ms = 0;    // where in the incoming track it starts
  std::int64_t next_change_ms = 0;
  std::int64_t next_update_ms = 0;
  float volume = 1.0f;

  bool operator==(const TransitionPlan&) const = default;
};

struct Transition {
  std::vector<Effect> effects;
  std::optional<std::string> from;  // track file names as written
  std::optional<std::string> to;
  // The least start of its StartTo and FadeFrom effects (kNoStartMs without).
  std::int64_t min_start_ms = kNoStartMs;
  bool interrupt = false;

  // The hand-over made concrete: `now` on the music clock, `zero` the time of
  // the playing track's position 0, `new_length_ms` the incoming track's
  // length and `volume` its volume.
  TransitionPlan plan(std::int64_t now, std::int64_t zero, std::int64_t new_length_ms, float volume) const;

  bool operator==(const Transition&) const = default;
};

// Queued by the game for the next track choice; the byte values are stable.
enum class MusicEvent : std::uint8_t { MapStart = 0, Opener = 1, Death = 2, CutsceneEnd = 3 };

// The source of every random choice of the library. The answer is clamped to
// n − 1, so any value may come back; n is at least 1.
class Pick {
 public:
  virtual ~Pick() = default;
  virtual std::size_t pick(std::size_t n) = 0;
};

// Why a track was proposed; the byte values are stable.
enum class TrackReason : std::uint8_t {
  MainMenu = 0,
  Movie = 1,
  Night = 2,
  Plain = 3,
  Fight = 4,
  Opener = 5,
  Region = 6,
  Death = 7,
};

struct SelectionInput {
  std::optional<std::uint32_t> current;  // the playing track
  std::optional<std::uint32_t> fight_track;
  std::vector<MusicEvent> events;
  std::optional<std::string> map;  // the running map's key text
  // The region's opener and loop track.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> region;
  float day_time = 0.5f;  // 0 to 1
  bool in_game = false;
  bool in_movie = false;
  bool map_quiet = false;  // leaves the map's music out
  bool use_map_plain = false;
};

struct Selection {
  std::uint32_t track = 0;
  TrackReason reason = TrackReason::MainMenu;
  bool interrupts = false;  // may cut the playing track off at once

  bool operator==(const Selection&) const = default;
};

// The transition a field map declares (never fails: what it cannot read it
// leaves out).
Transition transition_from(const FieldMap& fields);

// The leaf a track file is matched by: the part after the last '/' or '\',
// trimmed of white space, ASCII letters lower-cased.
std::string file_leaf(std::string_view file);

class StreamLibrary {
 public:
  // Applies the text's SndAddTrackType, SndAddTrack, SndDefineMapPlain and
  // SndDefineLocationTrack calls in order. A reader error applies none.
  rw_core::Status read_track_list(std::string_view text, bool addon1, bool addon2);
  // Appends the text's SndAddTransition calls (both add-ons count as
  // installed) up to kMaxTransitions.
  rw_core::Status read_transitions(std::string_view text);
  // One call recorded from a precompiled track script; false (and nothing
  // changes) for a name other than the four above.
  bool add_track_call(std::string_view name, const ScriptFields& args);
  // One recorded SndAddTransition call; always true.
  bool add_transition_call(const ScriptFields& args);

  // The per-call rules; a declaration that breaks one is ignored.
  void add_type(const FieldMap& fields);
  void add_track(const FieldMap& fields);
  void add_plain(const FieldMap& fields);
  void add_region(const FieldMap& fields);

  const Track* track(std::uint32_t id) const;
  // Ids of the tracks whose type name is exactly `type_name`, ascending.
  std::vector<std::uint32_t> tracks_of_type(std::string_view type_name) const;
  // The entry of the map key of `map` (trimmed, ASCII lower case).
  const MapPlain* plain_for(std::string_view map) const;
  bool is_loop(std::uint32_t id) const;
  // Whether a transition leads from `file` to `file` (by leaf names).
  bool is_file_loop(std::string_view file) const;

  // One track of the type, chosen with one question to `pick`; none (and no
  // question) when the type has no track.
  std::optional<std::uint32_t> random_of_type(std::string_view type_name, Pick& pick) const;
  // The track that should play now and why. `last_type_start` is when a track
  // of the playing track's type last started.
  std::optional<Selection> select(const SelectionInput& input, std::int64_t now,
                                  std::optional<std::int64_t> last_type_start, Pick& pick) const;
  // The scripted transition from the playing track (`elapsed_ms` into it) to
  // `to`; a reference into the library.
  const Transition* find_transition(std::optional<std::uint32_t> from, std::uint32_t to, bool interrupt,
                                    std::int64_t elapsed_ms, Pick& pick) const;

  const std::vector<Transition>& transitions() const { return transitions_; }
  const std::map<std::string, TrackType, std::less<>>& types() const { return types_; }
  const std::map<std::uint32_t, Track>& tracks() const { return tracks_; }
  const std::map<std::string, MapPlain, std::less<>>& plains() const { return plains_; }
  const std::map<std::string, std::vector<LocationTrack>, std::less<>>& regions() const { return regions_; }

 private:
  bool apply_track_call(std::string_view name, const FieldMap& fields);
  void add_transition(const FieldMap& fields);

  std::vector<Transition> transitions_;
  std::map<std::string, TrackType, std::less<>> types_;
  std::map<std::uint32_t, Track> tracks_;
  std::map<std::string, MapPlain, std::less<>> plains_;
  std::map<std::string, std::vector<LocationTrack>, std::less<>> regions_;
};

}  // namespace rw_audio::stream
