#include "rw/save/coverage.hpp"

#include <algorithm>

#include "util/bytes.hpp"

namespace rw_save {

using rw_core::cat;

rw_core::Status CoverageBuilder::push(std::uint32_t chunk, std::size_t start, std::size_t end, std::string_view label,
                                      bool opaque, std::size_t payload_length) {
  if (end < start || end > payload_length)
    return rw_core::Error(rw_core::ErrorKind::Internal,
                          cat("coverage span [", start, "..", end, ") for ", label, " is outside the ",
                              payload_length, "-byte payload of chunk ", util::raw_id(chunk)));
  spans_.push_back(Span{std::string(label), start, end, chunk, opaque});
  return {};
}

std::vector<Span> gaps(const std::vector<Span>& spans, std::uint32_t chunk, std::size_t payload_length) {
  // The covered ranges, clamped and sorted, walked once; a byte map would
  // cost a byte per payload byte.
  std::vector<std::pair<std::size_t, std::size_t>> covered;
  for (const Span& s : spans) {
    if (s.chunk != chunk) continue;
    const std::size_t start = std::min(s.start, payload_length);
    const std::size_t end = std::min(s.end, payload_length);
    if (start < end) covered.emplace_back(start, end);
  }
  std::sort(covered.begin(), covered.end());
  std::vector<Span> out;
  std::size_t at = 0;
  for (const auto& [start, end] : covered) {
    if (start > at) out.push_back(Span{std::string(kNotDecoded), at, start, chunk, true});
    at = std::max(at, end);
  }
  if (at < payload_length) out.push_back(Span{std::string(kNotDecoded), at, payload_length, chunk, true});
  return out;
}

std::vector<Span> seal(const std::vector<Span>& spans, std::uint32_t chunk, std::size_t payload_length) {
  std::vector<Span> out;
  for (const Span& s : spans)
    if (s.chunk == chunk) out.push_back(s);
  std::vector<Span> holes = gaps(out, chunk, payload_length);
  out.insert(out.end(), std::make_move_iterator(holes.begin()), std::make_move_iterator(holes.end()));
  std::stable_sort(out.begin(), out.end(),
                   [](const Span& a, const Span& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
  return out;
}

}  // namespace rw_save
