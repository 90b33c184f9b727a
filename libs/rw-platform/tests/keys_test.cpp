// The SDL back end's key tables: physical keys as W3C `code` names, keycodes
// as logical keys.
#include "sdl/keys.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using rw_platform::Key;
using rw_platform::sdl::code_name;
using rw_platform::sdl::logical_key;

TEST(SdlKeys, ScancodesNameTheirW3cCodes) {
  const std::pair<SDL_Scancode, const char*> cases[] = {
      {SDL_SCANCODE_A, "KeyA"},
      {SDL_SCANCODE_Z, "KeyZ"},
      {SDL_SCANCODE_1, "Digit1"},
      {SDL_SCANCODE_0, "Digit0"},
      {SDL_SCANCODE_KP_5, "Numpad5"},
      {SDL_SCANCODE_KP_0, "Numpad0"},
      {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
      {SDL_SCANCODE_RETURN, "Enter"},
      {SDL_SCANCODE_SPACE, "Space"},
      {SDL_SCANCODE_CAPSLOCK, "CapsLock"},
      {SDL_SCANCODE_F12, "F12"},
      {SDL_SCANCODE_F13, "F13"},
      {SDL_SCANCODE_LEFT, "ArrowLeft"},
      {SDL_SCANCODE_RALT, "AltRight"},
      {SDL_SCANCODE_LGUI, "MetaLeft"},
      {SDL_SCANCODE_GRAVE, "Backquote"},
      {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
      {SDL_SCANCODE_APPLICATION, "ContextMenu"},
      {SDL_SCANCODE_UNKNOWN, "Unidentified"},
      {SDL_SCANCODE_MODE, "Unidentified"},
  };
  for (auto [scancode, code] : cases) EXPECT_EQ(code_name(scancode), code) << scancode;
  EXPECT_EQ(code_name(-1), "Unidentified");
  EXPECT_EQ(code_name(SDL_NUM_SCANCODES), "Unidentified");
}

TEST(SdlKeys, NoTwoScancodesOfTheMainKeyboardShareACode) {
  // Except the two keys that W3C names alike (US and ISO backslash positions).
  std::set<std::string> seen;
  for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_RGUI; ++sc) {
    const std::string code(code_name(sc));
    if (code == "Unidentified" || sc == SDL_SCANCODE_NONUSHASH || sc == SDL_SCANCODE_AUDIOMUTE) continue;
    EXPECT_TRUE(seen.insert(code).second) << code << " twice, at " << sc;
  }
  EXPECT_GE(seen.size(), 120u);
}

TEST(SdlKeys, KeycodesAreNamedKeysOrCharacters) {
  const std::pair<SDL_Keycode, Key> cases[] = {
      {SDLK_a, Key::character("a")},
      {SDLK_1, Key::character("1")},
      {SDLK_SPACE, Key::named("Space")},
      {SDLK_RETURN, Key::named("Enter")},
      {SDLK_KP_ENTER, Key::named("Enter")},
      {SDLK_ESCAPE, Key::named("Escape")},
      {SDLK_DELETE, Key::named("Delete")},
      {SDLK_LEFT, Key::named("ArrowLeft")},
      {SDLK_F1, Key::named("F1")},
      {SDLK_LSHIFT, Key::named("Shift")},
      {SDLK_RCTRL, Key::named("Control")},
      {SDLK_CAPSLOCK, Key::named("CapsLock")},
      {SDLK_KP_7, Key::character("7")},
      {0xE9, Key::character("é")},
      {0x0416, Key::character("Ж")},
      {SDLK_UNKNOWN, Key::unidentified()},
      {0x85, Key::unidentified()},  // a control character
      {SDLK_SCANCODE_MASK | SDL_SCANCODE_LANG3, Key::unidentified()},
  };
  for (const auto& [keycode, want] : cases) EXPECT_EQ(logical_key(keycode), want) << keycode;
}

}  // namespace
