// How the art store turns a texture name into file names: the stem, the 29
// probe names tried in order, the normal-map companion and the shipped path.
// Every test is byte for byte and case-sensitive.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace rw_render::art {

inline constexpr std::size_t kProbeNames = 29;

// The name without a trailing ".ktx2" (5 bytes or more), else without a
// trailing ".dds" or ".tga" (4 bytes or more), else whole.
std::string_view texture_stem(std::string_view name);
// STEM.ktx2, STEM.dds, STEM.tga, then STEM_lI.tga and STEM_lI.dds for I from
// 12 down to 0.
std::array<std::string, kProbeNames> texture_probe_names(std::string_view name);
// Probe name `index` (below kProbeNames) of a stem, made alone.
std::string texture_probe_name(std::string_view stem, std::size_t index);
// STEM_n.
std::string normal_map_name(std::string_view name);
// texture/NAME.
std::string shipped_path(std::string_view file_name);
// Whether a name is a path below the texture folder.
bool has_separator(std::string_view name);

}  // namespace rw_render::art
