// PENDING(TRAIL_DRAWING): the trails' screen drawing (dotted paths and
// waypoint flags) replaces this; until then trails::draw paints nothing.
#pragma once

#include <functional>

#include "rw/render/effects/trails.hpp"

namespace rw_render::pending {

using TrailDrawing = std::function<void(const std::vector<trails::Trail>&, marks::Overlay&)>;
// Replaces what trails::draw does (tests); an empty function restores the
// stand-in.
void replace_trail_drawing(TrailDrawing drawing);

}  // namespace rw_render::pending
