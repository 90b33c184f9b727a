// The spell sounds: a spell's school from its name, and the cast and impact
// cue names.
#pragma once

#include <cstdint>
#include <string_view>

namespace rw_sound {

enum class SpellSchool : std::uint8_t { Fire = 0, Ice, Earth, Air, White, Black, Mental, None };

SpellSchool school_of(std::string_view spell);
std::string_view cast_cue(std::string_view spell);
std::string_view impact_cue(std::string_view spell);

}  // namespace rw_sound
