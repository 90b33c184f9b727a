// The engine's job step lengths, read from the [JobData] section of the
// game's job data (a des document).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "rw/core/error.hpp"
#include "rw/map/expected.hpp"

namespace rw_assets {
struct DesBlock;
}

namespace rw_game::job {

inline constexpr std::size_t kJobCount = 143;  // job codes 0 to 142

struct JobTableError {
  enum class Kind { NoSection, NonNumeric };
  Kind kind = Kind::NoSection;
  std::string key;    // NonNumeric: the row's key as written
  std::string value;  // NonNumeric: the row's value as written

  // "no [JobData] section" / "JobData row J5 has a non-numeric value '12ms'"
  std::string display() const;
  rw_core::Error to_error() const;  // Parse
  bool operator==(const JobTableError&) const = default;
};

struct JobTable {
  // Entry n: the step length of job n as 16.16 fixed-point ticks; the file's
  // milliseconds become whole ticks, so the low 16 bits are always 0. Jobs
  // without a row are 0.
  std::array<std::uint32_t, kJobCount> rows{};

  // Whole ticks of one step of job `code`; 0 for a code past the table.
  std::uint16_t ticks(std::size_t code) const noexcept {
    return code < rows.size() ? static_cast<std::uint16_t>(rows[code] >> 16) : 0;
  }

  static rw_map::Expected<JobTable, JobTableError> from_des(const rw_assets::DesBlock& root);

  bool operator==(const JobTable&) const = default;
};

// The first block named exactly "JobData": `block` itself, else a depth-first
// search of its items in order; nothing when there is none.
const rw_assets::DesBlock* find_block(const rw_assets::DesBlock& block);

}  // namespace rw_game::job
