// Bone animation clips: one track per skeleton bone, each a keyed rotation
// record and a keyed position record.
#pragma once

#include <filesystem>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/cursor.hpp"

namespace rw_assets {

using rw_core::Result;
using rw_core::Status;
using rw_io::ByteView;

inline constexpr std::uint16_t kBobVersion = 0x0100;
inline constexpr std::uint32_t kBobRecordType = 3;

template <std::size_t N>
struct BobKey {
  float time = 0;
  std::array<float, N> value{};
};

struct BobTrack {
  std::vector<BobKey<4>> rotations;  // quaternions
  std::vector<BobKey<3>> positions;
  std::uint32_t bone = 0;  // the track's index, which names its bone
  float duration = 0;      // finite, not negative
  std::uint32_t kind = kBobRecordType;
};

struct BobDocument {
  std::vector<BobTrack> tracks;
  std::uint16_t version = kBobVersion;
  std::uint32_t reserved_u32 = 0;  // carried unchanged
  std::uint16_t reserved_u16 = 0;  // carried unchanged
  float weight = 0;                // carried unchanged

  static Result<BobDocument> parse(ByteView bytes);
  // Reads the whole file and parses it; "read {path}" and the system's text
  // when it cannot be read.
  static Result<BobDocument> load(const std::filesystem::path& path);
};

// One keyed record of track `track`.
template <std::size_t N>
struct BobRecord {
  std::vector<BobKey<N>> keys;
  float duration = 0;
  std::uint32_t kind = 0;
};

// `name` is "rotation" (N = 4) or "position" (N = 3).
template <std::size_t N>
Result<BobRecord<N>> read_record(rw_io::Cursor& cursor, std::size_t track, std::string_view name);
Status read_descriptor(rw_io::Cursor& cursor, std::size_t track, std::string_view name);

}  // namespace rw_assets
