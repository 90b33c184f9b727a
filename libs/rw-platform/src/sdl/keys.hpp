// SDL's scancodes and keycodes as W3C UI Events `code` names and `key` values.
#pragma once

#include <cstdint>
#include <string_view>

#include "rw/platform/events.hpp"

namespace rw_platform::sdl {

// The W3C `code` name of an SDL scancode, "Unidentified" for scancodes that
// have none.
std::string_view code_name(int scancode);

// The logical key of an SDL keycode: named keys by their W3C `key` names (the
// space bar as "Space"), printable characters as their text, anything else
// unidentified.
Key logical_key(std::int32_t keycode);

}  // namespace rw_platform::sdl
