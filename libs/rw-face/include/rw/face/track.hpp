// The mouth classes of lip tracks: which kind of sound the mouth shows during
// a stretch of speech.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

}  // namespace rw_face::track
