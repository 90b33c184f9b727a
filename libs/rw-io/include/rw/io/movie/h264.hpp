// Splits an Annex B H.264 byte stream into access units (the NAL units of one
// picture) by looking at start codes, NAL headers and the first bit of each
// slice header. Nothing is decoded.
#pragma once

#include <cstdint>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/cursor.hpp"

namespace rw_io::h264 {

struct Nal {
  std::uint64_t start = 0;     // position of the 00 00 01 start code
  std::uint64_t header = 0;    // start + 3
  std::uint8_t type = 0;       // nal_unit_type
};

// Half-open byte range [start, end) of one access unit.
struct AccessUnit {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const AccessUnit&) const = default;
};

inline constexpr std::uint64_t kMaxNalUnits = 64'000'000;
inline constexpr std::uint64_t kMaxAccessUnits = 1'000'000;

// The ranges are contiguous from the first start code to the end of the
// stream; bytes before the first start code belong to none.
Result<std::vector<AccessUnit>> split_access_units(ByteView bytes);
Result<std::uint64_t> count_access_units(ByteView bytes);

}  // namespace rw_io::h264
