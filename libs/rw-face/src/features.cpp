#include "rw/face/features.hpp"

namespace rw_face::features {

std::vector<std::pair<float, float>> envelope_peaks(std::span<const float> envelope) {
  std::vector<std::pair<float, float>> out;
  const std::size_t n = envelope.size();
  const float denom = n < 3 ? 1.0f : static_cast<float>(n - 1);
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const float p = envelope[k - 1];
    const float c = envelope[k];
    const float q = envelope[k + 1];
    if (p < c && c >= q) out.emplace_back(static_cast<float>(k) * 8000.0f / denom, c);
  }
  return out;
}

}  // namespace rw_face::features
