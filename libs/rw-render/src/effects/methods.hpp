// The methods of each kind of handle; `method` dispatches to them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "rw/render/effects/library.hpp"
#include "rw/render/effects/script.hpp"

namespace rw_render::effects::methods {

using Out = std::vector<rw_lua::Value>;

Out movie(EffectLibrary& lib, handle::Movie h, std::string_view name, Args args);
Out track(EffectLibrary& lib, handle::Track h, std::string_view name, Args args);
Out object_library(EffectLibrary& lib, std::string_view name, Args args);
Out object(EffectLibrary& lib, handle::Object h, std::string_view name, Args args);
Out element(EffectLibrary& lib, handle::Element h, std::string_view name, Args args);
Out equipment(EffectLibrary& lib, handle::Equipment h, std::string_view name, Args args);

// The bone number of a SetBone argument: a number clamped to 0..255, a
// standard bone name, or an attachment point (128 + its place in
// bone_names, added when new and there is room; 0 when there is none).
std::uint8_t bone_number(EffectLibrary& lib, const rw_lua::Value* arg);

// An Equipment handle from an item and a variant argument.
handle::Equipment equipment_key(double item, std::optional<double> variant);

}  // namespace rw_render::effects::methods
