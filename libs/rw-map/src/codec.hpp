// What the project's split shares with the record codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace rw_map::project {

// The record size of a placement kind at a chunk version; nothing for the
// versions the codec does not model. Clan ids have no record size.
std::optional<std::size_t> record_size(std::uint16_t kind, std::uint16_t version);

}  // namespace rw_map::project
