#include "rw/face/dsp.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rw_face::dsp {

std::vector<float> bin_powers(std::span<const float> re, std::span<const float> im, std::size_t n) {
  std::vector<float> out;
  const std::size_t count = std::min({n, re.size(), im.size()});
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(re[i] * re[i] + im[i] * im[i]);
  return out;
}

std::array<float, 65> low_pass_taps(float fc) {
  std::array<float, 65> taps{};
  const double pi = std::numbers::pi;
  for (int t = -32; t <= 32; ++t) {
    const double ideal = t == 0 ? 2.0 * fc : std::sin(2.0 * pi * fc * t) / (pi * t);
    const double window = 0.42 + 0.5 * std::cos(pi * t / 32.0) + 0.08 * std::cos(2.0 * pi * t / 32.0);
    taps[static_cast<std::size_t>(t + 32)] = static_cast<float>(ideal * window);
  }
  return taps;
}

float lpc_envelope_point(std::size_t i, std::size_t n, std::span<const float> coefficients) {
  const double denom = n < 3 ? 1.0 : static_cast<double>(n - 1);
  const double w = static_cast<double>(i) * std::numbers::pi / denom;
  double re = 1.0;
  double im = 0.0;
  for (std::size_t k = 0; k < coefficients.size(); ++k) {
    const double angle = static_cast<double>(k + 1) * w;
    re += coefficients[k] * std::cos(angle);
    im -= coefficients[k] * std::sin(angle);
  }
  return static_cast<float>(1.0 / std::max(re * re + im * im, 1e-12));
}

}  // namespace rw_face::dsp
