#include "rw/face/align.hpp"

#include <algorithm>

namespace rw_face::align {

std::vector<Info> infos(std::span<const features::Frame> frames, std::size_t count, const lipsync::Levels& levels,
                        float formant_scale, std::span<const bool> dips) {
  std::vector<Info> out;
  out.reserve(std::min(count, frames.size() + 1));
  for (std::size_t i = 0; i < count; ++i) {
    const features::Frame f = i < frames.size() ? frames[i] : features::Frame{};
    Info info;
    info.level = f.level_db - levels.reference();
    info.low = f.low;
    info.high = f.high + f.top;
    info.f1 = f.f1 / formant_scale;
    info.f2 = f.f2 / formant_scale;
    info.quiet = f.level_db < levels.gate();
    info.voiced = f.periodicity > 0.45f;
    info.closure = info.level < -8 && f.periodicity > 0.3f && f.low > 0.75f;
    info.dip = i < dips.size() && dips[i];
    out.push_back(info);
  }
  return out;
}

std::pair<std::size_t, std::size_t> closure_core(std::span<const Info> frames, std::size_t count, std::size_t start,
                                                 std::size_t end) {
  const auto level = [&](std::size_t i) { return i < count && i < frames.size() ? frames[i].level : 0.0f; };
  if (end >= start && end - start >= 8) {
    std::size_t best = start;
    float best_sum = 0;
    for (std::size_t s = start; s + 7 <= end; ++s) {
      float sum = 0;
      for (std::size_t i = s; i < s + 7; ++i) sum += level(i);
      if (s == start || sum < best_sum) {
        best = s;
        best_sum = sum;
      }
    }
    return {best, best + 7};
  }
  if (end < start) end = start;
  while (end - start < 3 && start > 0) --start;
  while (end - start < 3 && end < count) ++end;
  return {start, end};
}

std::vector<std::pair<std::size_t, std::size_t>> closure_spans(
    std::span<const g2p::Token> tokens, std::span<const std::pair<std::size_t, std::size_t>> spans,
    std::span<const Info> frames, std::size_t count) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t k = 0; k < tokens.size() && k < spans.size(); ++k) {
    const g2p::Token& t = tokens[k];
    const auto [start, end] = spans[k];
    if (t.marker == g2p::kNoMarker || t.class_ != track::Class::MBP || start >= end) continue;
    out.push_back(closure_core(frames, count, start, end));
  }
  return out;
}

}  // namespace rw_face::align
