#include "rw/render/effects/bones.hpp"

#include "rw/core/text.hpp"

namespace rw_render::effects {

std::optional<std::uint8_t> known_bone(std::string_view name) {
  const std::string wanted = rw_core::ascii_lower(rw_core::trim(name));
  for (const StandardBone& bone : kStandardBones) {
    if (rw_core::ascii_lower(bone.name) == wanted) return bone.number;
  }
  return std::nullopt;
}

}  // namespace rw_render::effects
