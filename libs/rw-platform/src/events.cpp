#include "rw/platform/events.hpp"

#include <ostream>
#include <sstream>

namespace rw_platform {

namespace {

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

// One line per kind of window event.
struct Describe {
  std::string operator()(const Resized& e) const {
    return "Resized(" + std::to_string(e.size.width) + "x" + std::to_string(e.size.height) + ")";
  }
  std::string operator()(const CloseRequested&) const { return "CloseRequested"; }
  std::string operator()(const RedrawRequested&) const { return "RedrawRequested"; }
  std::string operator()(const Focused& e) const { return e.focused ? "Focused(true)" : "Focused(false)"; }
  std::string operator()(const KeyEvent& e) const { return key_event_text(e); }
  std::string operator()(const CursorMoved& e) const { return "CursorMoved(" + number(e.x) + ", " + number(e.y) + ")"; }
  std::string operator()(const CursorLeft&) const { return "CursorLeft"; }
  std::string operator()(const Wheel& e) const {
    return std::string(e.unit == Wheel::Unit::Lines ? "Wheel Lines(" : "Wheel Pixels(") + number(e.x) + ", " +
           number(e.y) + ")";
  }
  std::string operator()(const MouseButton& e) const {
    return "MouseButton(" + button_text(e.button) + (e.pressed ? ", pressed)" : ", released)");
  }
  std::string operator()(const Moved& e) const {
    return "Moved(" + std::to_string(e.position.x) + ", " + std::to_string(e.position.y) + ")";
  }
  std::string operator()(const ScaleFactorChanged& e) const {
    return "ScaleFactorChanged(" + number(e.scale_factor) + ")";
  }
  std::string operator()(const Occluded& e) const { return e.occluded ? "Occluded(true)" : "Occluded(false)"; }
  std::string operator()(const DroppedFile& e) const { return "DroppedFile(" + e.path + ")"; }
};

}  // namespace

std::string describe(const WindowEvent& event) { return std::visit(Describe{}, event); }

std::string describe(const DeviceEvent& event) {
  const auto& m = std::get<MouseMotion>(event);
  return "MouseMotion(" + number(m.dx) + ", " + number(m.dy) + ")";
}

void PrintTo(const WindowEvent& event, std::ostream* os) { *os << describe(event); }
void PrintTo(const DeviceEvent& event, std::ostream* os) { *os << describe(event); }
void PrintTo(const KeyEvent& event, std::ostream* os) { *os << key_event_text(event); }

}  // namespace rw_platform
