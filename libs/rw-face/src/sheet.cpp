#include "rw/face/sheet.hpp"

namespace rw_face::sheet {

std::vector<std::array<std::uint32_t, 3>> head_triangles(std::span<const std::array<std::uint32_t, 3>> triangles,
                                                         std::span<const float> weights) {
  const auto weight = [&](std::uint32_t i) { return i < weights.size() ? weights[i] : 0.0f; };
  std::vector<std::array<std::uint32_t, 3>> out;
  for (const auto& t : triangles) {
    if ((weight(t[0]) + weight(t[1]) + weight(t[2])) / 3.0f >= 0.5f) out.push_back(t);
  }
  return out;
}

}  // namespace rw_face::sheet
