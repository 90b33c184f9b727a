#include "rw/io/movie/h264.hpp"

#include <cstring>

#include "rw/core/text.hpp"

namespace rw_io::h264 {
namespace {

bool is_slice(std::uint8_t type) { return type == 1 || type == 5; }

// Positions of every 00 00 01. Two start codes can never overlap (the 01 of
// one cannot be a 00 of the next), so each 01 byte preceded by two zero bytes
// is one. Scanning stops one past the NAL-unit bound.
std::vector<std::uint64_t> find_start_codes(ByteView bytes) {
  std::vector<std::uint64_t> starts;
  if (bytes.size() < 3) return starts;
  const std::uint8_t* base = bytes.data();
  const std::uint8_t* p = base + 2;
  const std::uint8_t* const end = base + bytes.size();
  while (p < end) {
    const void* hit = std::memchr(p, 1, static_cast<std::size_t>(end - p));
    if (hit == nullptr) break;
    const std::uint8_t* one = static_cast<const std::uint8_t*>(hit);
    if (one[-1] == 0 && one[-2] == 0) {
      starts.push_back(static_cast<std::uint64_t>(one - 2 - base));
      if (starts.size() > kMaxNalUnits) break;
    }
    p = one + 1;
  }
  return starts;
}

}  // namespace

Result<std::vector<AccessUnit>> split_access_units(ByteView bytes) {
  const std::vector<std::uint64_t> starts = find_start_codes(bytes);
  if (starts.empty()) {
    return Error(ErrorKind::Parse, {"the stream is not Annex-B H.264: no 00 00 01 start code",
                                    "expected an Annex-B H.264 stream (an older install's converted pair)"});
  }
  if (starts.size() > kMaxNalUnits) return Error(ErrorKind::Limit, "the stream has more than 64000000 NAL units");

  std::vector<Nal> nals;
  nals.reserve(starts.size());
  for (std::uint64_t start : starts) {
    const std::uint64_t header = start + 3;
    if (header >= bytes.size()) return Error(ErrorKind::Parse, "a start code ends the stream with no NAL header");
    const std::uint8_t byte = bytes[header];
    if (byte & 0x80) {
      return Error(ErrorKind::Parse, std::vector<std::string>{rw_core::cat("NAL unit ", nals.size(), " has the forbidden_zero_bit set"),
                                                              "the stream is corrupted, not merely truncated"});
    }
    nals.push_back({start, header, static_cast<std::uint8_t>(byte & 0x1F)});
  }

  std::vector<AccessUnit> units;
  auto close = [&](std::uint64_t begin, std::uint64_t end) -> Status {
    if (units.size() >= kMaxAccessUnits) return Error(ErrorKind::Limit, "the stream has more than 1000000 access units");
    units.push_back({begin, end});
    return {};
  };
  std::uint64_t current = nals[0].start;
  bool has_slice = is_slice(nals[0].type);
  for (std::size_t i = 1; i < nals.size(); ++i) {
    const Nal& nal = nals[i];
    bool starts_unit = false;
    if (nal.type == 9) {
      starts_unit = true;
    } else if (is_slice(nal.type) && has_slice) {
      // first_mb_in_slice is 0 (a new picture) exactly when the first bit of
      // the slice header is 1.
      const std::uint64_t next = nal.header + 1;
      starts_unit = next < bytes.size() && (bytes[next] & 0x80) != 0;
    }
    if (starts_unit) {
      RW_TRY(close(current, nal.start));
      current = nal.start;
      has_slice = false;
    }
    if (is_slice(nal.type)) has_slice = true;
  }
  RW_TRY(close(current, bytes.size()));
  return units;
}

Result<std::uint64_t> count_access_units(ByteView bytes) {
  RW_TRY_ASSIGN(auto units, split_access_units(bytes));
  return static_cast<std::uint64_t>(units.size());
}

}  // namespace rw_io::h264
