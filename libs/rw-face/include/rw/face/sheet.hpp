// The review sheet of posed heads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace rw_face::sheet {

// The triangles whose corners' head weights average at least 0.5; a corner
// beyond the weights counts 0.
std::vector<std::array<std::uint32_t, 3>> head_triangles(std::span<const std::array<std::uint32_t, 3>> triangles,
                                                         std::span<const float> weights);

}  // namespace rw_face::sheet
