// Speech frames: what the lip-sync analysis measures in each 400-sample
// window of 16 kHz speech.
#pragma once

#include <span>
#include <utility>
#include <vector>

namespace rw_face::features {

struct Frame {
  float low = 0;          // share of spectral power in 100-900 Hz
  float mid = 0;          // 900-2500 Hz
  float high = 0;         // 2500-5000 Hz
  float top = 0;          // 5000-8000 Hz
  float level_db = 0;     // 10 log10(mean square + 1e-10)
  float centroid = 0;     // spectral centroid, Hz
  float crossings = 0;    // zero crossings per sample
  float periodicity = 0;  // largest normalised autocorrelation over lags 40 to 228
  float f1 = 0;           // first formant, Hz (0 when none)
  float f2 = 0;           // second formant, Hz (0 when none)

  bool operator==(const Frame&) const = default;
};

// Formants: (frequency, value) of every point of an LPC envelope that is
// above its left neighbour and not below its right one; the envelope spans
// 0 to 8000 Hz over its points.
std::vector<std::pair<float, float>> envelope_peaks(std::span<const float> envelope);

}  // namespace rw_face::features
