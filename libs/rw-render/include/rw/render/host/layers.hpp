// The pictures the UI layer presenter composites over the rendered scene:
// the HUD and the menu with their numbered damage, and boxed layers (the
// screen marks and the top layer). Built on the window thread and handed to
// the render thread; no GPU header here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rw/render/host/hud.hpp"
#include "rw/render/host/overlay.hpp"

namespace rw_render::ui_window {

using hud::Rect;
using marks::Box;
using marks::Frame;
using SharedFrame = std::shared_ptr<Frame>;

// Whether the frame holds exactly width × height RGBA8 pixels with no zero side.
bool whole_rgba(const Frame& frame);

struct HudLayer {
  std::vector<std::pair<std::uint64_t, Rect>> damage;  // (serial of the repaint, rectangle)
  SharedFrame picture;
  std::uint64_t serial = 0;
  std::uint64_t floor = 0;  // damage is complete from this serial on

  // What changed since a serial: nothing when it is the current one, the
  // merged newer damage (at most 8 boxes) when the history reaches it, else
  // the whole picture.
  std::vector<Rect> upload_rects(std::optional<std::uint64_t> since) const;
  // A copy for the render thread: the changed rectangles copied into the
  // store picture, which is copied first when someone else still holds it.
  HudLayer frozen(std::optional<std::uint64_t> since, SharedFrame& store) const;
};

struct MenuLayer {
  std::vector<std::pair<std::uint64_t, Rect>> damage;
  SharedFrame picture;
  std::uint64_t serial = 0;
  std::uint64_t floor = 0;
  Rect content;           // the part of the picture holding the menu
  std::uint8_t dim = 0;   // veil under the menu: 0 none, 255 black

  // The box of newer damage clamped to the picture, none when nothing is
  // newer, the whole picture when the history does not reach `since`.
  std::optional<Rect> changed_box(std::uint64_t since) const;
  MenuLayer frozen(std::optional<std::uint64_t> since, SharedFrame& store) const;
};

// A picture with dirty boxes. Dropping the last holder of its picture hands
// the buffer back to the marks' buffer pool of the dropping thread.
class MarksLayer {
 public:
  MarksLayer() = default;
  MarksLayer(std::vector<Box> dirty, SharedFrame picture, Rect area, std::uint32_t width, std::uint32_t height,
             bool shared);
  ~MarksLayer();
  MarksLayer(MarksLayer&& other) noexcept = default;
  MarksLayer& operator=(MarksLayer&& other) noexcept;
  MarksLayer(const MarksLayer&) = delete;
  MarksLayer& operator=(const MarksLayer&) = delete;

  // The whole picture as the one dirty box, in a new shared handle.
  static MarksLayer covering(Frame picture);
  // The same over a handle the producer keeps and presents again while
  // unchanged.
  static MarksLayer covering_shared(SharedFrame picture);

  std::vector<Box> dirty;
  SharedFrame picture;
  Rect area;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool shared = false;

 private:
  void release();
};

// A small picture laid over a whole-window picture at (x, y).
struct FramePatch {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// Span notes of the presenter (EMBERLANE_LAYER_SPANS): 0 hud_sync, 1
// marks_sync, 2 encode, 3 submit (also counts a frame), 4 copied texels,
// 5 top. Every 120 frames one mean line goes to standard error.
void layer_span_note(std::size_t index, double value);
// Whether the switch is on (read once per process).
bool layer_spans_on();
// The summary line for sums over a count of frames.
std::string layer_span_line(const std::array<double, 6>& sums, std::uint64_t frames);

}  // namespace rw_render::ui_window
