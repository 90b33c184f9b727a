// The mouth classes of lip tracks: which kind of sound the mouth shows during
// a stretch of speech.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_face::track {

// One of the 18 mouth classes. The numbers are stored in lip-track files and
// index the pose library, so their order is fixed.
struct Class {
  enum Value : std::uint8_t {
    Rest = 0,
    MBP = 1,
    FV = 2,
    TH = 3,
    TDN = 4,
    L = 5,
    SZ = 6,
    SH = 7,
    KG = 8,
    R = 9,
    W = 10,
    AA = 11,
    AE = 12,
    EH = 13,
    IY = 14,
    OH = 15,
    UW = 16,
    ER = 17,
  };
  static constexpr std::size_t count = 18;

  Value value = Rest;

  constexpr Class() = default;
  constexpr Class(Value v) : value(v) {}

  // "rest", "MBP", "FV", ... as the pose library and the lip-track tools name them.
  std::string_view label() const;
  static std::string_view label(Class c) { return c.label(); }

  friend constexpr bool operator==(Class a, Class b) { return a.value == b.value; }
};

// The mouth picture of one frame, 0 (rest) to 10; every class but rest
// belongs to one code.
struct Viseme {
  std::uint8_t code = 0;

  // The code of a class (rest gives 0).
  static Viseme of(Class c);

  friend constexpr bool operator==(Viseme a, Viseme b) { return a.code == b.code; }
};

// One timed class of a lip track, in frames.
struct Segment {
  std::uint32_t start = 0;  // first frame
  std::uint32_t frames = 0;
  std::uint8_t level = 0;  // 0, 1 or 2
  std::uint8_t class_ = 0;
  std::uint8_t code = 0;  // Viseme::of(class_)

  bool operator==(const Segment&) const = default;
};

}  // namespace rw_face::track

namespace rw_face {

// The mouth movement of one speech clip.
struct LipTrack {
  std::vector<track::Segment> segments;

  // The bytes of the lip track file.
  rw_core::Result<std::vector<std::uint8_t>> encode() const;

  bool operator==(const LipTrack&) const = default;
};

}  // namespace rw_face
