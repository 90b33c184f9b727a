// Input and window events as the platform layer reports them: sizes and
// positions in physical pixels, keys named by their W3C UI Events `code` and
// `key` values (as text), pointer buttons, wheel steps and raw motion.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <variant>

namespace rw_platform {

// Identifies a window of one event loop; ids are not reused while it runs.
using WindowId = std::uint32_t;

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct LogicalSize {
  double width = 0.0;
  double height = 0.0;
  bool operator==(const LogicalSize&) const = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

// The logical meaning of a key: a named key ("Enter", "ArrowLeft", "Shift",
// "F1"; the space bar is the named key "Space"), the character text a
// character key stands for ("a", "!", "é"), a dead key, or unidentified.
struct Key {
  enum class Kind : std::uint8_t { Named, Character, Dead, Unidentified };
  Kind kind = Kind::Unidentified;
  std::string value;  // the name or the character text; empty for Dead and Unidentified

  static Key named(std::string name) { return {Kind::Named, std::move(name)}; }
  static Key character(std::string text) { return {Kind::Character, std::move(text)}; }
  static Key dead() { return {Kind::Dead, {}}; }
  static Key unidentified() { return {Kind::Unidentified, {}}; }
  bool operator==(const Key&) const = default;
};

struct KeyEvent {
  // The physical key as its W3C `code` name ("KeyA", "Digit1", "NumpadEnter"),
  // "Unidentified" when the platform has none for it.
  std::string code = "Unidentified";
  Key key;
  // The text this key press committed (empty on a release and for keys that
  // type nothing).
  std::string text;
  bool repeat = false;   // an automatic repeat of a held key
  bool pressed = false;  // true going down, false going up
  bool operator==(const KeyEvent&) const = default;
};

struct Button {
  enum class Kind : std::uint8_t { Left, Middle, Right, Back, Forward, Other };
  Kind kind = Kind::Left;
  std::uint16_t number = 0;  // the platform's button number, for Other

  static Button other(std::uint16_t n) { return {Kind::Other, n}; }
  bool operator==(const Button&) const = default;
};

// ---- window events -------------------------------------------------------

struct Resized {
  PhysicalSize size;  // the new inner size
  bool operator==(const Resized&) const = default;
};
struct CloseRequested {
  bool operator==(const CloseRequested&) const = default;
};
struct RedrawRequested {
  bool operator==(const RedrawRequested&) const = default;
};
struct Focused {
  bool focused = false;  // gained (true) or lost (false) the keyboard focus
  bool operator==(const Focused&) const = default;
};
struct CursorMoved {
  double x = 0.0;  // physical pixels from the inner area's top-left corner
  double y = 0.0;
  bool operator==(const CursorMoved&) const = default;
};
struct CursorLeft {
  bool operator==(const CursorLeft&) const = default;
};
struct Wheel {
  enum class Unit : std::uint8_t { Lines, Pixels };
  Unit unit = Unit::Lines;
  double x = 0.0;  // positive to the right
  double y = 0.0;  // positive away from the user (scrolling up)
  bool operator==(const Wheel&) const = default;
};
struct MouseButton {
  Button button;
  bool pressed = false;
  bool operator==(const MouseButton&) const = default;
};
// Kinds that hosts may ignore.
struct Moved {
  PhysicalPosition position;  // the outer top-left corner
  bool operator==(const Moved&) const = default;
};
struct ScaleFactorChanged {
  double scale_factor = 1.0;
  bool operator==(const ScaleFactorChanged&) const = default;
};
struct Occluded {
  bool occluded = false;
  bool operator==(const Occluded&) const = default;
};
struct DroppedFile {
  std::string path;
  bool operator==(const DroppedFile&) const = default;
};

using WindowEvent = std::variant<Resized, CloseRequested, RedrawRequested, Focused, KeyEvent, CursorMoved, CursorLeft,
                                 Wheel, MouseButton, Moved, ScaleFactorChanged, Occluded, DroppedFile>;

// ---- device events -------------------------------------------------------

// Raw pointer movement, reported while the pointer is locked to a window.
struct MouseMotion {
  double dx = 0.0;
  double dy = 0.0;
  bool operator==(const MouseMotion&) const = default;
};

using DeviceEvent = std::variant<MouseMotion>;

// One line per event ("KeyEvent { code: KeyA, key: Character(a), text: a,
// pressed }"), for logs and test messages.
std::string describe(const WindowEvent& event);
std::string describe(const DeviceEvent& event);

// Test frameworks print values through these.
void PrintTo(const WindowEvent& event, std::ostream* os);
void PrintTo(const DeviceEvent& event, std::ostream* os);
void PrintTo(const KeyEvent& event, std::ostream* os);

}  // namespace rw_platform
