// Particle movies as the effect scripts build them: a movie holds slots and
// lists of tracks, each track a curve of values over a parameter (a turn, a
// shift, a size, a colour, a number, a lookup table, a chooser, a sound or a
// mesh animation). The evaluation samples them; this header only holds the
// records and the two helpers the scripts' methods build them with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace rw_render::effects::movie {

// Rotations are quaternions stored scalar part first: (w, x, y, z).
using Quat = std::array<float, 4>;
using Vec3 = std::array<float, 3>;
using Rgba = std::array<float, 4>;

inline constexpr Quat kIdentity = {1, 0, 0, 0};

// Which way a rotation track turns between its two ends.
enum class Spin : std::uint8_t {
  Far = 0,   // the long way
  Near = 1,  // the short way
  AsIs = 2,  // as the quaternions stand
};

// The kinds of track, in tag order (the variant index is the tag).
struct Rotation {
  Spin spin = Spin::Far;
  Quat from = kIdentity;
  Quat to = kIdentity;
};
struct Translation {
  Vec3 from{0, 0, 0};
  Vec3 to{1, 1, 1};
};
struct Scale {
  Vec3 from{0, 0, 0};
  Vec3 to{1, 1, 1};
};
struct Colour {
  Rgba from{1, 1, 1, 1};
  Rgba to{1, 1, 1, 1};
};
struct Float {
  float from = 0;
  float to = 0;
};
// A lookup curve: points in ascending x (IEEE total order, so -0 < +0).
struct Table {
  std::vector<std::pair<float, float>> points;
};
struct Choose {};
struct Sound {
  std::uint32_t id = 0;  // a sound id of the library's sound table
};
// A mesh animation; only its presence is kept.
struct Other {};

using TrackKind = std::variant<Rotation, Translation, Scale, Colour, Float, Table, Choose, Sound, Other>;

// How far each particle runs ahead of the previous one.
struct NoLead {};
struct ConstantLead {
  float value = 0;
};
struct TrackLead {
  std::size_t track = 0;
};
using Lead = std::variant<NoLead, ConstantLead, TrackLead>;

// Play modes (kDrwPlay), path shapes (kDrwPath) and parameter sources
// (kDrwDim) as the scripts number them.
inline constexpr std::uint8_t kPlayOnce = 0;
inline constexpr std::uint8_t kPlayLooped = 1;
inline constexpr std::uint8_t kPlayBounce = 2;
inline constexpr std::uint8_t kPlayClamped = 3;
inline constexpr std::uint8_t kPlayContinuous = 5;

struct Track {
  // When it names a Table track, this track's parameter is read through it.
  std::optional<std::size_t> curve;
  Lead lead;
  float low = 0;
  float high = 1;
  std::uint8_t play = kPlayClamped;
  std::uint8_t path = 0;       // 0 linear … 5 random
  std::uint8_t dimension = 0;  // 0 time … 8 player
  TrackKind kind;
};

struct Movie {
  std::optional<std::size_t> colour;        // the particle's colour and fade
  std::optional<std::size_t> target;        // the tint of the target figure
  std::optional<std::size_t> numbers;       // a factor of the particle count
  std::optional<std::size_t> choose;        // shows one element at a time
  std::optional<std::size_t> global_trail;  // particles sit where the flight was
  std::vector<std::size_t> transform;       // turns, shifts and sizes, in script order
  std::vector<std::size_t> sound;           // Sound tracks, in order
  float global_trail_time = 0;              // never below 0
  std::uint16_t particles = 1;
};

// Appends a track of `kind` with the default range and modes and returns its
// index.
std::size_t new_track(std::vector<Track>& tracks, TrackKind kind);

// The unit quaternion of a turn by `angle` radians about `axis`. The angle is
// first brought into [−π, π); a zero axis gives (cos(angle / 2), 0, 0, 0).
Quat axis_angle(Vec3 axis, double angle);

}  // namespace rw_render::effects::movie
