// Phoneme tokens of the spoken line's text.
#pragma once

#include <cstdint>

namespace rw_face::g2p {

inline constexpr std::uint8_t kNoMarker = 255;

struct Token {
  std::uint8_t marker = kNoMarker;  // 255 for none
  std::uint8_t class_ = 0;          // a lip-sync class number

  bool operator==(const Token&) const = default;
};

}  // namespace rw_face::g2p
