// The mod records of a community mod configuration (a .des file): one record
// per child block of its list of available mods.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rw/assets/des.hpp"

namespace rw_assets::config {

struct ModRecord {
  std::string name;      // Name, trimmed, quotes kept; empty when absent
  std::string location;  // Location, the same way
  std::optional<std::uint32_t> assets_size;
  std::optional<std::string> assets_md5;  // 32 hexadecimal digits, lower case
  std::optional<std::uint32_t> data_size;
  std::optional<std::string> data_md5;
  bool operator==(const ModRecord&) const = default;
};

// One mod block; a missing or malformed record leaves its field empty.
ModRecord read_record(const DesBlock& block);
// Every child block of `list`, in order; other items are skipped.
std::vector<ModRecord> read_records(const DesBlock& list);

}  // namespace rw_assets::config
