#include "rw/platform/events.hpp"

#include <ostream>
#include <sstream>

namespace rw_platform {

namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

std::string number(double v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

std::string key_text(const Key& k) {
  switch (k.kind) {
    case Key::Kind::Named: return "Named(" + k.value + ")";
    case Key::Kind::Character: return "Character(" + k.value + ")";
    case Key::Kind::Dead: return "Dead";
    case Key::Kind::Unidentified: break;
  }
  return "Unidentified";
}

std::string button_text(const Button& b) {
  switch (b.kind) {
    case Button::Kind::Left: return "Left";
    case Button::Kind::Middle: return "Middle";
    case Button::Kind::Right: return "Right";
    case Button::Kind::Back: return "Back";
    case Button::Kind::Forward: return "Forward";
    case Button::Kind::Other: break;
  }
  return "Other(" + std::to_string(b.number) + ")";
}

std::string key_event_text(const KeyEvent& k) {
  std::string out = "Keyboard { code: " + k.code + ", key: " + key_text(k.key) + ", text: \"" + k.text + "\", ";
  out += k.pressed ? "pressed" : "released";
  if (k.repeat) out += ", repeat";
  return out + " }";
}

}  // namespace

std::string describe(const WindowEvent& event) {
  return std::visit(
      Overload{
          [](const Resized& e) { return "Resized(" + std::to_string(e.size.width) + "x" + std::to_string(e.size.height) + ")"; },
          [](const CloseRequested&) { return std::string("CloseRequested"); },
          [](const RedrawRequested&) { return std::string("RedrawRequested"); },
          [](const Focused& e) { return std::string(e.focused ? "Focused(true)" : "Focused(false)"); },
          [](const KeyEvent& e) { return key_event_text(e); },
          [](const CursorMoved& e) { return "CursorMoved(" + number(e.x) + ", " + number(e.y) + ")"; },
          [](const CursorLeft&) { return std::string("CursorLeft"); },
          [](const Wheel& e) {
            return std::string(e.unit == Wheel::Unit::Lines ? "Wheel Lines(" : "Wheel Pixels(") + number(e.x) + ", " +
                   number(e.y) + ")";
          },
          [](const MouseButton& e) {
            return "MouseButton(" + button_text(e.button) + (e.pressed ? ", pressed)" : ", released)");
          },
          [](const Moved& e) {
            return "Moved(" + std::to_string(e.position.x) + ", " + std::to_string(e.position.y) + ")";
          },
          [](const ScaleFactorChanged& e) { return "ScaleFactorChanged(" + number(e.scale_factor) + ")"; },
          [](const Occluded& e) { return std::string(e.occluded ? "Occluded(true)" : "Occluded(false)"); },
          [](const DroppedFile& e) { return "DroppedFile(" + e.path + ")"; },
      },
      event);
}

std::string describe(const DeviceEvent& event) {
  const auto& m = std::get<MouseMotion>(event);
  return "MouseMotion(" + number(m.dx) + ", " + number(m.dy) + ")";
}

void PrintTo(const WindowEvent& event, std::ostream* os) { *os << describe(event); }
void PrintTo(const DeviceEvent& event, std::ostream* os) { *os << describe(event); }
void PrintTo(const KeyEvent& event, std::ostream* os) { *os << key_event_text(event); }

}  // namespace rw_platform
