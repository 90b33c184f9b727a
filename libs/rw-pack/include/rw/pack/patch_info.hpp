// The self-description of a converted patch package: its member "patch.json".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rw/pack/archive.hpp"

namespace rw_pack::patch {

struct PatchInfo {
  std::string id;  // 1 to 64 of a-z 0-9 - . _
  std::uint32_t version = 0;

  // None when the id breaks the rule.
  static std::optional<PatchInfo> make(std::string_view id, std::uint32_t version);
  // The description's bytes; none for anything but a valid description.
  static std::optional<PatchInfo> parse(ByteView bytes);

  bool operator==(const PatchInfo&) const = default;
};

// The package's description, or none when it has no readable, valid one.
std::optional<PatchInfo> read(const Archive& archive);

}  // namespace rw_pack::patch
