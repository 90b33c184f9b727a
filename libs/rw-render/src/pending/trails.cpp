// PENDING(TRAIL_DRAWING)
#include "pending/trails.hpp"

#include <utility>

namespace rw_render {

namespace {

pending::TrailDrawing& drawing() {
  static pending::TrailDrawing d;
  return d;
}

}  // namespace

void pending::replace_trail_drawing(TrailDrawing d) { drawing() = std::move(d); }

void trails::draw(const std::vector<Trail>& list, const camera::View&, const camera::HeightGrid&,
                  marks::Overlay& overlay, const font::FontAtlas*) {
  if (drawing()) drawing()(list, overlay);
}

}  // namespace rw_render
