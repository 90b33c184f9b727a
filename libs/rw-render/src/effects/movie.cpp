// Particle movies and tracks: the records, axis-angle turns and the methods
// of movie and track handles.
#include "rw/render/effects/movie.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "effects/args.hpp"
#include "effects/methods.hpp"
#include "util/math.hpp"

namespace rw_render::effects {
namespace movie {

std::size_t new_track(std::vector<Track>& tracks, TrackKind kind) {
  Track t;
  t.kind = std::move(kind);
  tracks.push_back(std::move(t));
  return tracks.size() - 1;
}

Quat axis_angle(Vec3 axis, double angle) {
  constexpr double kPi = 3.141592653589793;
  constexpr double kTwoPi = 6.283185307179586;
  if (std::fabs(angle) >= kTwoPi) {
    // Whole turns, rounded down: the count less just under one half, to the
    // nearest integer (ties to even).
    const double turns = std::nearbyint(angle / kTwoPi - 0.49999988);
    angle -= turns * kTwoPi;
  }
  if (angle < -kPi) {
    angle += kTwoPi;
  } else if (angle >= kPi) {
    angle -= kTwoPi;
  }
  const double half = angle / 2;
  const double w = std::cos(half);
  const double x = axis[0], y = axis[1], z = axis[2];
  const double len = std::sqrt(x * x + y * y + z * z);
  if (len == 0) return {static_cast<float>(w), 0, 0, 0};
  const double s = std::sin(half) / len;
  return {static_cast<float>(w), static_cast<float>(x * s), static_cast<float>(y * s), static_cast<float>(z * s)};
}

}  // namespace movie

namespace methods {
namespace {

using movie::Track;

Out track_handle(std::size_t index) { return {handle_value(Handle{handle::Track{index}})}; }

// Appends a track of kind K with its defaults (built in place).
template <class K>
std::size_t append_track(EffectLibrary& lib) {
  lib.tracks.emplace_back().kind.emplace<K>();
  return lib.tracks.size() - 1;
}

// Makes a track, stores it with `place` when the movie exists, returns its handle.
template <class K, class Place>
Out make_track(EffectLibrary& lib, handle::Movie h, Place place) {
  const std::size_t t = append_track<K>(lib);
  if (h.index < lib.movies.size()) place(lib.movies[h.index], t);
  return track_handle(t);
}

template <class K>
Out into_transform(EffectLibrary& lib, handle::Movie h) {
  return make_track<K>(lib, h, [](movie::Movie& m, std::size_t t) { m.transform.push_back(t); });
}

template <class K, class Slot>
Out into_slot(EffectLibrary& lib, handle::Movie h, Slot slot) {
  return make_track<K>(lib, h, [slot](movie::Movie& m, std::size_t t) { m.*slot = t; });
}

template <class K>
Out unplaced(EffectLibrary& lib) {
  return track_handle(append_track<K>(lib));
}

// A key whose unsigned order is the IEEE total order of the floats.
std::uint32_t total_order_key(float x) {
  const auto b = std::bit_cast<std::uint32_t>(x);
  return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

void add_value(movie::Table& table, float x, float y) {
  auto& points = table.points;
  const std::uint32_t key = total_order_key(x);
  auto it = std::lower_bound(points.begin(), points.end(), key, [](const std::pair<float, float>& p, std::uint32_t k) {
    return total_order_key(p.first) < k;
  });
  if (it != points.end() && total_order_key(it->first) == key) {
    it->second = y;
  } else {
    points.insert(it, {x, y});
  }
}

// A mode argument truncated toward zero (saturating, NaN 0); none when it is
// missing or not a number.
std::optional<std::int64_t> mode_arg(Args args, std::size_t i) {
  const auto x = args::number(args, i);
  if (!x) return std::nullopt;
  return util::saturate_cast<std::int64_t>(*x);
}

void set_range_and_modes(Track& t, Args args) {
  if (const auto low = args::number(args, 0)) t.low = static_cast<float>(*low);
  if (const auto high = args::number(args, 1)) t.high = static_cast<float>(*high);
  if (const auto play = mode_arg(args, 2)) t.play = (*play >= 0 && *play <= 5) ? static_cast<std::uint8_t>(*play) : 1;
  if (const auto path = mode_arg(args, 3)) t.path = (*path >= 0 && *path <= 5) ? static_cast<std::uint8_t>(*path) : 0;
  if (const auto dim = mode_arg(args, 4)) t.dimension = (*dim >= 1 && *dim <= 8) ? static_cast<std::uint8_t>(*dim) : 0;
}

void set_axis_and_angles(Track& t, Args args) {
  const movie::Vec3 axis{args::f32_or(args, 0, 0), args::f32_or(args, 1, 0), args::f32_or(args, 2, 0)};
  const double angle0 = args::number(args, 3).value_or(0.0);
  const double angle1 = args::number(args, 4).value_or(angle0);
  const auto direction = args::number(args, 5);
  movie::Rotation r;
  r.from = movie::axis_angle(axis, angle0);
  r.to = movie::axis_angle(axis, angle1);
  if (direction && *direction == 0) {
    r.spin = movie::Spin::Near;
  } else if (direction && *direction > 0) {
    r.spin = movie::Spin::AsIs;
  } else {
    r.spin = movie::Spin::Far;  // below 0, NaN, missing or not a number
  }
  t.kind = r;
}

movie::Vec3 xyz(Args args) { return {args::f32_or(args, 0, 0), args::f32_or(args, 1, 0), args::f32_or(args, 2, 0)}; }

// SetStart / SetEnd of a Translation or Scale track.
void set_end(Track& t, bool start, Args args) {
  if (auto* tr = std::get_if<movie::Translation>(&t.kind)) (start ? tr->from : tr->to) = xyz(args);
  if (auto* sc = std::get_if<movie::Scale>(&t.kind)) (start ? sc->from : sc->to) = xyz(args);
}

void set_range(Track& t, Args args) {
  if (auto* c = std::get_if<movie::Colour>(&t.kind)) {
    if (const auto* from = args::handle<handle::Colour>(args, 0)) c->from = from->rgba;
    if (const auto* to = args::handle<handle::Colour>(args, 1)) c->to = to->rgba;
  } else if (auto* f = std::get_if<movie::Float>(&t.kind)) {
    f->from = args::f32_or(args, 0, 0);
    f->to = args::f32_or(args, 1, f->from);
  }
}

}  // namespace

Out movie(EffectLibrary& lib, handle::Movie h, std::string_view name, Args args) {
  using M = movie::Movie;
  if (name == "AddRotation") return into_transform<movie::Rotation>(lib, h);
  if (name == "AddTranslation") return into_transform<movie::Translation>(lib, h);
  if (name == "AddScale") return into_transform<movie::Scale>(lib, h);
  if (name == "EffectColor") return into_slot<movie::Colour>(lib, h, &M::colour);
  if (name == "EffectTargetColor") return into_slot<movie::Colour>(lib, h, &M::target);
  if (name == "EffectParticleNumbers") return into_slot<movie::Float>(lib, h, &M::numbers);
  if (name == "EffectGlobalTrail") return into_slot<movie::Float>(lib, h, &M::global_trail);
  if (name == "EffectChoose") return into_slot<movie::Choose>(lib, h, &M::choose);
  if (name == "AddSound") {
    Out made = make_track<movie::Sound>(lib, h, [](M& m, std::size_t t) { m.sound.push_back(t); });
    std::get<movie::Sound>(lib.tracks.back().kind).id =
        util::saturate_cast<std::uint32_t>(args::number(args, 0).value_or(0.0));
    return made;
  }
  if (name == "AddPath") return unplaced<movie::Table>(lib);
  if (name == "AddTrail") return unplaced<movie::Float>(lib);
  if (name == "EffectAnimation") return unplaced<movie::Other>(lib);
  if (name == "SetGlobalTrailTime") {
    if (h.index < lib.movies.size()) lib.movies[h.index].global_trail_time = std::fmax(args::f32_or(args, 0, 0), 0.0f);
    return {};
  }
  if (name == "SetNumberOfParticles") {
    if (h.index < lib.movies.size()) {
      const auto count = args::number(args, 0);
      lib.movies[h.index].particles = count ? util::saturate_cast<std::uint16_t>(*count) : 1;
    }
    return {};
  }
  lib.problems.push_back("CDrwParticleMovie:" + std::string(name));
  return {};
}

Out track(EffectLibrary& lib, handle::Track h, std::string_view name, Args args) {
  if (h.index >= lib.tracks.size()) return {};
  Track& t = lib.tracks[h.index];
  if (name == "SetStart") {
    set_end(t, true, args);
  } else if (name == "SetEnd") {
    set_end(t, false, args);
  } else if (name == "SetRange") {
    set_range(t, args);
  } else if (name == "AddValue") {
    if (auto* table = std::get_if<movie::Table>(&t.kind)) add_value(*table, args::f32_or(args, 0, 0), args::f32_or(args, 1, 0));
  } else if (name == "SetPath") {
    if (const auto* other = args::handle<handle::Track>(args, 0)) t.curve = other->index;
  } else if (name == "SetTrailConstant") {
    t.lead = movie::ConstantLead{args::f32_or(args, 0, 0)};
  } else if (name == "SetTrailVariable") {
    if (const auto* other = args::handle<handle::Track>(args, 0)) t.lead = movie::TrackLead{other->index};
  } else if (name == "SetRangeAndModes") {
    set_range_and_modes(t, args);
  } else if (name == "SetAxisAndAngles") {
    set_axis_and_angles(t, args);
  }
  return {};
}

}  // namespace methods
}  // namespace rw_render::effects
