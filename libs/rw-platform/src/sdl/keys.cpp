#include "sdl/keys.hpp"

#include <SDL.h>

#include <array>
#include <string>

#include "rw/core/text.hpp"

namespace rw_platform::sdl {

namespace {

// One physical key: its W3C `code` name, and the logical key its SDL keycode
// stands for when that keycode is made from the scancode (keys that type no
// character: arrows, function keys, modifiers, the keypad).
struct Row {
  SDL_Scancode scancode;
  const char* code;
  Key::Kind kind;   // Named or Character; Unidentified when the row gives no key
  const char* key;  // the key name or character
};

constexpr Key::Kind N = Key::Kind::Named;
constexpr Key::Kind C = Key::Kind::Character;
constexpr Key::Kind U = Key::Kind::Unidentified;

// Letters and the digit row are filled in by `table()`.
constexpr Row kRows[] = {
    {SDL_SCANCODE_RETURN, "Enter", N, "Enter"},
    {SDL_SCANCODE_ESCAPE, "Escape", N, "Escape"},
    {SDL_SCANCODE_BACKSPACE, "Backspace", N, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab", N, "Tab"},
    {SDL_SCANCODE_SPACE, "Space", N, "Space"},
    {SDL_SCANCODE_MINUS, "Minus", U, nullptr},
    {SDL_SCANCODE_EQUALS, "Equal", U, nullptr},
    {SDL_SCANCODE_LEFTBRACKET, "BracketLeft", U, nullptr},
    {SDL_SCANCODE_RIGHTBRACKET, "BracketRight", U, nullptr},
    {SDL_SCANCODE_BACKSLASH, "Backslash", U, nullptr},
    // The key beside Enter on ISO keyboards (# and ~ on a UK layout).
    {SDL_SCANCODE_NONUSHASH, "Backslash", U, nullptr},
    {SDL_SCANCODE_SEMICOLON, "Semicolon", U, nullptr},
    {SDL_SCANCODE_APOSTROPHE, "Quote", U, nullptr},
    {SDL_SCANCODE_GRAVE, "Backquote", U, nullptr},
    {SDL_SCANCODE_COMMA, "Comma", U, nullptr},
    {SDL_SCANCODE_PERIOD, "Period", U, nullptr},
    {SDL_SCANCODE_SLASH, "Slash", U, nullptr},
    {SDL_SCANCODE_CAPSLOCK, "CapsLock", N, "CapsLock"},
    {SDL_SCANCODE_F1, "F1", N, "F1"},
    {SDL_SCANCODE_F2, "F2", N, "F2"},
    {SDL_SCANCODE_F3, "F3", N, "F3"},
    {SDL_SCANCODE_F4, "F4", N, "F4"},
    {SDL_SCANCODE_F5, "F5", N, "F5"},
    {SDL_SCANCODE_F6, "F6", N, "F6"},
    {SDL_SCANCODE_F7, "F7", N, "F7"},
    {SDL_SCANCODE_F8, "F8", N, "F8"},
    {SDL_SCANCODE_F9, "F9", N, "F9"},
    {SDL_SCANCODE_F10, "F10", N, "F10"},
    {SDL_SCANCODE_F11, "F11", N, "F11"},
    {SDL_SCANCODE_F12, "F12", N, "F12"},
    {SDL_SCANCODE_PRINTSCREEN, "PrintScreen", N, "PrintScreen"},
    {SDL_SCANCODE_SCROLLLOCK, "ScrollLock", N, "ScrollLock"},
    {SDL_SCANCODE_PAUSE, "Pause", N, "Pause"},
    {SDL_SCANCODE_INSERT, "Insert", N, "Insert"},
    {SDL_SCANCODE_HOME, "Home", N, "Home"},
    {SDL_SCANCODE_PAGEUP, "PageUp", N, "PageUp"},
    {SDL_SCANCODE_DELETE, "Delete", N, "Delete"},
    {SDL_SCANCODE_END, "End", N, "End"},
    {SDL_SCANCODE_PAGEDOWN, "PageDown", N, "PageDown"},
    {SDL_SCANCODE_RIGHT, "ArrowRight", N, "ArrowRight"},
    {SDL_SCANCODE_LEFT, "ArrowLeft", N, "ArrowLeft"},
    {SDL_SCANCODE_DOWN, "ArrowDown", N, "ArrowDown"},
    {SDL_SCANCODE_UP, "ArrowUp", N, "ArrowUp"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock", N, "NumLock"},
    {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide", C, "/"},
    {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply", C, "*"},
    {SDL_SCANCODE_KP_MINUS, "NumpadSubtract", C, "-"},
    {SDL_SCANCODE_KP_PLUS, "NumpadAdd", C, "+"},
    {SDL_SCANCODE_KP_ENTER, "NumpadEnter", N, "Enter"},
    {SDL_SCANCODE_KP_1, "Numpad1", C, "1"},
    {SDL_SCANCODE_KP_2, "Numpad2", C, "2"},
    {SDL_SCANCODE_KP_3, "Numpad3", C, "3"},
    {SDL_SCANCODE_KP_4, "Numpad4", C, "4"},
    {SDL_SCANCODE_KP_5, "Numpad5", C, "5"},
    {SDL_SCANCODE_KP_6, "Numpad6", C, "6"},
    {SDL_SCANCODE_KP_7, "Numpad7", C, "7"},
    {SDL_SCANCODE_KP_8, "Numpad8", C, "8"},
    {SDL_SCANCODE_KP_9, "Numpad9", C, "9"},
    {SDL_SCANCODE_KP_0, "Numpad0", C, "0"},
    {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal", C, "."},
    {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash", U, nullptr},
    {SDL_SCANCODE_APPLICATION, "ContextMenu", N, "ContextMenu"},
    {SDL_SCANCODE_POWER, "Power", N, "Power"},
    {SDL_SCANCODE_KP_EQUALS, "NumpadEqual", C, "="},
    {SDL_SCANCODE_F13, "F13", N, "F13"},
    {SDL_SCANCODE_F14, "F14", N, "F14"},
    {SDL_SCANCODE_F15, "F15", N, "F15"},
    {SDL_SCANCODE_F16, "F16", N, "F16"},
    {SDL_SCANCODE_F17, "F17", N, "F17"},
    {SDL_SCANCODE_F18, "F18", N, "F18"},
    {SDL_SCANCODE_F19, "F19", N, "F19"},
    {SDL_SCANCODE_F20, "F20", N, "F20"},
    {SDL_SCANCODE_F21, "F21", N, "F21"},
    {SDL_SCANCODE_F22, "F22", N, "F22"},
    {SDL_SCANCODE_F23, "F23", N, "F23"},
    {SDL_SCANCODE_F24, "F24", N, "F24"},
    {SDL_SCANCODE_EXECUTE, "Unidentified", N, "Execute"},
    {SDL_SCANCODE_HELP, "Help", N, "Help"},
    {SDL_SCANCODE_MENU, "Unidentified", N, "ContextMenu"},
    {SDL_SCANCODE_SELECT, "Select", N, "Select"},
    {SDL_SCANCODE_AGAIN, "Again", N, "Again"},
    {SDL_SCANCODE_UNDO, "Undo", N, "Undo"},
    {SDL_SCANCODE_CUT, "Cut", N, "Cut"},
    {SDL_SCANCODE_COPY, "Copy", N, "Copy"},
    {SDL_SCANCODE_PASTE, "Paste", N, "Paste"},
    {SDL_SCANCODE_FIND, "Find", N, "Find"},
    {SDL_SCANCODE_MUTE, "AudioVolumeMute", N, "AudioVolumeMute"},
    {SDL_SCANCODE_VOLUMEUP, "AudioVolumeUp", N, "AudioVolumeUp"},
    {SDL_SCANCODE_VOLUMEDOWN, "AudioVolumeDown", N, "AudioVolumeDown"},
    {SDL_SCANCODE_KP_COMMA, "NumpadComma", C, ","},
    {SDL_SCANCODE_INTERNATIONAL1, "IntlRo", U, nullptr},
    {SDL_SCANCODE_INTERNATIONAL2, "KanaMode", N, "KanaMode"},
    {SDL_SCANCODE_INTERNATIONAL3, "IntlYen", U, nullptr},
    {SDL_SCANCODE_INTERNATIONAL4, "Convert", N, "Convert"},
    {SDL_SCANCODE_INTERNATIONAL5, "NonConvert", N, "NonConvert"},
    {SDL_SCANCODE_LANG1, "Lang1", U, nullptr},
    {SDL_SCANCODE_LANG2, "Lang2", U, nullptr},
    {SDL_SCANCODE_LANG3, "Lang3", U, nullptr},
    {SDL_SCANCODE_LANG4, "Lang4", U, nullptr},
    {SDL_SCANCODE_LANG5, "Lang5", U, nullptr},
    {SDL_SCANCODE_CANCEL, "Unidentified", N, "Cancel"},
    {SDL_SCANCODE_CLEAR, "Unidentified", N, "Clear"},
    {SDL_SCANCODE_KP_LEFTPAREN, "NumpadParenLeft", C, "("},
    {SDL_SCANCODE_KP_RIGHTPAREN, "NumpadParenRight", C, ")"},
    {SDL_SCANCODE_KP_BACKSPACE, "NumpadBackspace", N, "Backspace"},
    {SDL_SCANCODE_KP_HASH, "NumpadHash", C, "#"},
    {SDL_SCANCODE_KP_MEMSTORE, "NumpadMemoryStore", U, nullptr},
    {SDL_SCANCODE_KP_MEMRECALL, "NumpadMemoryRecall", U, nullptr},
    {SDL_SCANCODE_KP_MEMCLEAR, "NumpadMemoryClear", U, nullptr},
    {SDL_SCANCODE_KP_MEMADD, "NumpadMemoryAdd", U, nullptr},
    {SDL_SCANCODE_KP_MEMSUBTRACT, "NumpadMemorySubtract", U, nullptr},
    {SDL_SCANCODE_KP_CLEAR, "NumpadClear", N, "Clear"},
    {SDL_SCANCODE_KP_CLEARENTRY, "NumpadClearEntry", N, "Clear"},
    {SDL_SCANCODE_LCTRL, "ControlLeft", N, "Control"},
    {SDL_SCANCODE_LSHIFT, "ShiftLeft", N, "Shift"},
    {SDL_SCANCODE_LALT, "AltLeft", N, "Alt"},
    {SDL_SCANCODE_LGUI, "MetaLeft", N, "Meta"},
    {SDL_SCANCODE_RCTRL, "ControlRight", N, "Control"},
    {SDL_SCANCODE_RSHIFT, "ShiftRight", N, "Shift"},
    {SDL_SCANCODE_RALT, "AltRight", N, "Alt"},
    {SDL_SCANCODE_RGUI, "MetaRight", N, "Meta"},
    {SDL_SCANCODE_MODE, "Unidentified", N, "AltGraph"},
    {SDL_SCANCODE_AUDIONEXT, "MediaTrackNext", N, "MediaTrackNext"},
    {SDL_SCANCODE_AUDIOPREV, "MediaTrackPrevious", N, "MediaTrackPrevious"},
    {SDL_SCANCODE_AUDIOSTOP, "MediaStop", N, "MediaStop"},
    {SDL_SCANCODE_AUDIOPLAY, "MediaPlayPause", N, "MediaPlayPause"},
    {SDL_SCANCODE_AUDIOMUTE, "AudioVolumeMute", N, "AudioVolumeMute"},
    {SDL_SCANCODE_MEDIASELECT, "MediaSelect", N, "LaunchMediaPlayer"},
    {SDL_SCANCODE_MAIL, "LaunchMail", N, "LaunchMail"},
    {SDL_SCANCODE_CALCULATOR, "LaunchApp2", N, "LaunchCalculator"},
    {SDL_SCANCODE_COMPUTER, "LaunchApp1", N, "LaunchMyComputer"},
    {SDL_SCANCODE_AC_SEARCH, "BrowserSearch", N, "BrowserSearch"},
    {SDL_SCANCODE_AC_HOME, "BrowserHome", N, "BrowserHome"},
    {SDL_SCANCODE_AC_BACK, "BrowserBack", N, "BrowserBack"},
    {SDL_SCANCODE_AC_FORWARD, "BrowserForward", N, "BrowserForward"},
    {SDL_SCANCODE_AC_STOP, "BrowserStop", N, "BrowserStop"},
    {SDL_SCANCODE_AC_REFRESH, "BrowserRefresh", N, "BrowserRefresh"},
    {SDL_SCANCODE_AC_BOOKMARKS, "BrowserFavorites", N, "BrowserFavorites"},
    {SDL_SCANCODE_BRIGHTNESSDOWN, "Unidentified", N, "BrightnessDown"},
    {SDL_SCANCODE_BRIGHTNESSUP, "Unidentified", N, "BrightnessUp"},
    {SDL_SCANCODE_EJECT, "Eject", N, "Eject"},
    {SDL_SCANCODE_SLEEP, "Sleep", N, "Standby"},
};

struct Entry {
  const char* code = "Unidentified";
  Key::Kind kind = Key::Kind::Unidentified;
  const char* key = nullptr;
};

using Table = std::array<Entry, SDL_NUM_SCANCODES>;

const Table& table() {
  static const Table t = [] {
    Table out{};
    static constexpr const char* kLetters[] = {"KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG",
                                               "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN",
                                               "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU",
                                               "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
    for (int i = 0; i < 26; ++i) out[SDL_SCANCODE_A + i].code = kLetters[i];
    // SDL numbers the digit row 1 to 9, then 0.
    static constexpr const char* kDigits[] = {"Digit1", "Digit2", "Digit3", "Digit4", "Digit5",
                                              "Digit6", "Digit7", "Digit8", "Digit9", "Digit0"};
    for (int i = 0; i < 10; ++i) out[SDL_SCANCODE_1 + i].code = kDigits[i];
    for (const Row& row : kRows) out[row.scancode] = {row.code, row.kind, row.key};
    return out;
  }();
  return t;
}

}  // namespace

std::string_view code_name(int scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return "Unidentified";
  return table()[static_cast<std::size_t>(scancode)].code;
}

Key logical_key(std::int32_t keycode) {
  if ((keycode & SDLK_SCANCODE_MASK) != 0) {
    // A key without a character: named after the scancode it was made from.
    const std::int32_t scancode = keycode & ~SDLK_SCANCODE_MASK;
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return Key::unidentified();
    const Entry& e = table()[static_cast<std::size_t>(scancode)];
    if (e.key == nullptr) return Key::unidentified();
    return {e.kind, e.key};
  }
  switch (keycode) {
    case SDLK_RETURN: return Key::named("Enter");
    case SDLK_ESCAPE: return Key::named("Escape");
    case SDLK_BACKSPACE: return Key::named("Backspace");
    case SDLK_TAB: return Key::named("Tab");
    case SDLK_SPACE: return Key::named("Space");
    case SDLK_DELETE: return Key::named("Delete");
    default: break;
  }
  // Other keycodes are the Unicode character the key types unshifted.
  if (keycode < 0x20 || (keycode >= 0x7F && keycode < 0xA0) || keycode > 0x10FFFF ||
      (keycode >= 0xD800 && keycode <= 0xDFFF)) {
    return Key::unidentified();
  }
  std::string text;
  rw_core::append_utf8(text, static_cast<char32_t>(keycode));
  return Key::character(std::move(text));
}

}  // namespace rw_platform::sdl
