// Merging damage boxes: overlapping or touching boxes are joined into their
// union so each area is written once. Shared by the marks overlay and the
// layer presenter.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rw_render::util {

// x0, y0 inclusive; x1, y1 exclusive.
template <typename T>
struct BoxOf {
  T x0 = 0;
  T y0 = 0;
  T x1 = 0;
  T y1 = 0;
  bool operator==(const BoxOf&) const = default;
};

// The helpers below take any box type with fields x0, y0, x1, y1.
template <typename B>
bool boxes_meet(const B& q, const B& r) {
  return q.x1 >= r.x0 && r.x1 >= q.x0 && q.y1 >= r.y0 && r.y1 >= q.y0;
}

template <typename B>
B box_union(const B& a, const B& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Adds r to the list: while some box of the list overlaps or touches it
// (searched from the front each time), that box leaves the list (the last
// box takes its place) and r grows to the union; then r is appended.
template <typename B>
void add_merged(std::vector<B>& out, B r) {
  for (;;) {
    const auto it = std::find_if(out.begin(), out.end(), [&](const B& q) { return boxes_meet(q, r); });
    if (it == out.end()) break;
    r = box_union(r, *it);
    *it = out.back();
    out.pop_back();
  }
  out.push_back(r);
}

// The list replaced by its single bounding box when it holds more than
// `limit` boxes.
template <typename B>
void collapse_over(std::vector<B>& boxes, std::size_t limit) {
  if (boxes.size() <= limit) return;
  B all = boxes.front();
  for (const auto& b : boxes) all = box_union(all, b);
  boxes.assign(1, all);
}

}  // namespace rw_render::util
