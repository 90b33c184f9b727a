// The read audit: which data files the programs asked for and which source
// served each of them. Off unless EMBERLANE_READ_AUDIT is set to a non-empty
// value ("-" writes the lines to standard error, anything else names a file).
// When off, a record costs one test of a cached flag.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rw_core::audit {

struct AreaCounts {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  bool operator==(const AreaCounts&) const = default;
};

// An owned copy of the audit's counters.
struct Snapshot {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  // "{area} {path}" of the first misses, in recorded order.
  std::vector<std::string> first_misses;
  // "{area}:{top}" → counts, where top is the path's first folder (or name).
  std::map<std::string, AreaCounts> areas;
  // Source text → number of distinct hits it served.
  std::map<std::string, std::uint64_t> layers;
};

// Most distinct (area, path, source) records kept; later ones are ignored.
inline constexpr std::size_t kMaxRecords = 400'000;

// Whether the audit is on; the environment is read once, on the first call.
bool enabled();

// Records one lookup: a present source is a hit, none a miss. Each distinct
// (area, path, source) is recorded once. Any thread.
void record(std::string_view area, std::string_view path, std::optional<std::string_view> source);
inline void hit(std::string_view area, std::string_view path, std::string_view source) {
  record(area, path, source);
}
inline void miss(std::string_view area, std::string_view path) { record(area, path, std::nullopt); }

// Totals, the first `limit` misses and copies of the counters; all empty when
// the audit is off.
Snapshot snapshot(std::size_t limit);

}  // namespace rw_core::audit
