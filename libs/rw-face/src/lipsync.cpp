#include "rw/face/lipsync.hpp"

#include <algorithm>
#include <cmath>

namespace rw_face::lipsync {

std::uint8_t classify_frame(const features::Frame& frame, const Levels& levels, float formant_scale) {
  const float rel = frame.level_db - levels.reference();
  if (frame.level_db < levels.gate()) return 0;
  if (frame.low < 0.35f && frame.high + frame.top > 0.55f) {
    if (rel > -24 && frame.top > 0.3f) return 3;
    if (frame.high > frame.top && rel > -24 && frame.centroid < 4200) return 4;
    return 2;
  }
  if (rel < -22 || (rel < -14 && frame.low > 0.85f)) return 10;
  if (!(frame.f1 > 0) || !(frame.f2 > 0)) return 6;
  const float f1 = frame.f1 / formant_scale;
  const float f2 = frame.f2 / formant_scale;
  if (f1 > 680) return f2 < 1050 ? 8 : 5;
  if (f1 < 430 && f2 > 1850) return 7;
  if (f1 >= 460 || f2 >= 1050) {
    if (f2 < 1150) return 8;
    return f2 > 1700 ? 7 : 6;
  }
  return 9;
}

namespace {

// The mean of values[from, to); nothing when the span is empty or reaches
// beyond the list.
std::optional<float> span_mean(std::span<const float> values, std::uint64_t from, std::uint64_t to) {
  if (from >= to || to > values.size()) return std::nullopt;
  float sum = 0;
  for (std::uint64_t i = from; i < to; ++i) sum += values[static_cast<std::size_t>(i)];
  return sum / static_cast<float>(to - from);
}

std::uint32_t clamp_u32(std::uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v); }

}  // namespace

std::vector<float> block_means(std::span<const float> values, std::size_t first, std::size_t end, std::size_t b,
                               std::size_t limit) {
  std::vector<float> out;
  for (std::size_t j = first; j < end; ++j) {
    const std::uint64_t from = static_cast<std::uint64_t>(j) * b;
    const std::uint64_t to = std::min<std::uint64_t>(static_cast<std::uint64_t>(j + 1) * b, limit);
    out.push_back(span_mean(values, from, to).value_or(0.0f));
  }
  return out;
}

std::vector<track::Segment> segments(std::span<const std::tuple<std::uint32_t, std::uint32_t, std::uint8_t>> timed,
                                     std::uint32_t hop, std::span<const float> strength, std::size_t length) {
  std::vector<track::Segment> out;
  const std::uint64_t h = std::max<std::uint32_t>(hop, 1);
  for (const auto& [start, count, cls] : timed) {
    if (cls == track::Class::Rest) continue;
    const std::uint64_t end = std::uint64_t{start} + count;
    const std::uint64_t first = start / h;
    const std::uint64_t last = (end + h - 1) / h;
    track::Segment s;
    s.start = clamp_u32(first);
    s.frames = clamp_u32(std::max<std::uint64_t>(last - first, 1));
    const auto mean = span_mean(strength, start, std::min<std::uint64_t>(end, length));
    s.level = !mean ? 0 : *mean >= 0.8f ? 2 : *mean >= 0.5f ? 1 : 0;
    s.class_ = cls;
    s.code = cls < track::Class::count ? track::Viseme::of(track::Class(static_cast<track::Class::Value>(cls))).code
                                       : std::uint8_t{0};
    out.push_back(s);
  }
  return out;
}

std::vector<std::uint8_t> majority_filter(std::span<const std::uint8_t> codes) {
  std::vector<std::uint8_t> out(codes.begin(), codes.end());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::uint8_t own = codes[i];
    if (own == 1) continue;
    std::array<std::uint8_t, 256> counts{};
    const std::size_t lo = i >= 2 ? i - 2 : 0;
    const std::size_t hi = std::min(codes.size() - 1, i + 2);
    for (std::size_t j = lo; j <= hi; ++j) ++counts[codes[j]];
    std::uint8_t best = own;
    for (int c = 255; c >= 0; --c) {
      if (counts[static_cast<std::size_t>(c)] > counts[best]) best = static_cast<std::uint8_t>(c);
    }
    out[i] = best;
  }
  return out;
}

std::vector<bool> dips(std::span<const float> levels, std::size_t first, std::size_t end) {
  const auto level = [&](std::size_t j) { return j < levels.size() ? std::fmax(levels[j], -100.0f) : -100.0f; };
  const std::size_t n = levels.size();
  std::vector<bool> out;
  for (std::size_t i = first; i < end; ++i) {
    float before = -118;
    if (i > 0) {
      float loudest = -1e30f;
      for (std::size_t j = i >= 12 ? i - 12 : 0; j < i; ++j) loudest = std::fmax(loudest, level(j));
      before = loudest - 18;
    }
    float after = -118;
    const std::size_t last = n == 0 ? 0 : std::min(i + 12, n - 1);
    if (n > 0 && i + 1 <= last) {
      float loudest = -1e30f;
      for (std::size_t j = i + 1; j <= last; ++j) loudest = std::fmax(loudest, level(j));
      after = loudest - 18;
    }
    const float own = level(i);
    out.push_back(own < before && own < after);
  }
  return out;
}

}  // namespace rw_face::lipsync
