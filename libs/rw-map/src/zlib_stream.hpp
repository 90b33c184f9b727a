// One zlib stream (RFC 1950) at compression level 6, as the chunk container
// stores compressed payloads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rw/map/expected.hpp"

namespace rw_map {

// On failure: "could not build a zlib stream: {}" or "could not finish a
// zlib stream: {}" with zlib's own text.
Expected<std::vector<std::uint8_t>, std::string> zlib_compress(std::span<const std::uint8_t> payload);

}  // namespace rw_map
