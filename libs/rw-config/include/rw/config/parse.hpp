// Reading one tuning file: `section.key = value` lines against the schema.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/config/keys.hpp"
#include "rw/config/values.hpp"

namespace rw_config::parse {

struct Setting {
  const keys::Key* key;
  values::Value value;
  std::uint64_t line;
};

struct Problem {
  std::string message;
  std::uint64_t line;
  bool operator==(const Problem&) const = default;
};

struct Parsed {
  std::vector<Setting> settings;
  std::vector<Problem> problems;
};

// Never fails: each faulty line becomes a problem and the rest is read.
Parsed parse_layer_in(std::string_view text, std::span<const keys::KeyList> lists);

}  // namespace rw_config::parse
