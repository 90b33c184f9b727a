// Signal processing steps of the lip-sync analysis.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace rw_face::dsp {

// re^2 + im^2 of the first n bins.
std::vector<float> bin_powers(std::span<const float> re, std::span<const float> im, std::size_t n);

// The 65 Blackman-windowed ideal low-pass taps for the cutoff fc (cycles per
// sample), t = -32 to 32, before they are divided by their sum.
std::array<float, 65> low_pass_taps(float fc);

// Point i of n of the LPC envelope 1 / max(|A(w)|^2, 1e-12) with
// A = 1 + sum a_k e^(-j k w), w = i pi / (n - 1); 1 without coefficients.
float lpc_envelope_point(std::size_t i, std::size_t n, std::span<const float> coefficients);

}  // namespace rw_face::dsp
