// The engine functions that the game's scripts call: global functions (no
// class) and class methods, and the engine classes whose methods are listed.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace rw_script::surface {

struct SurfaceRow {
  std::string_view name;
  std::optional<std::string_view> class_name;  // none for a global function
};

extern const std::span<const SurfaceRow> SURFACE;

// The engine classes whose methods `SURFACE` lists, in the order the state
// builder makes their tables.
extern const std::array<std::string_view, 49> CLASS_NAMES;

}  // namespace rw_script::surface
