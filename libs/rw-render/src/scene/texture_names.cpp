#include "rw/render/scene/texture_names.hpp"

#include "rw/core/text.hpp"

namespace rw_render::art {

std::string_view texture_stem(std::string_view name) {
  if (name.ends_with(".ktx2")) return name.substr(0, name.size() - 5);
  if (name.ends_with(".dds") || name.ends_with(".tga")) return name.substr(0, name.size() - 4);
  return name;
}

std::string texture_probe_name(std::string_view stem, std::size_t index) {
  static constexpr std::array<const char*, 3> kPlain{"ktx2", "dds", "tga"};
  if (index < kPlain.size()) return rw_core::cat(stem, ".", kPlain[index]);
  const std::size_t leveled = index - kPlain.size();
  const int level = 12 - static_cast<int>(leveled / 2);
  return rw_core::cat(stem, "_l", level, leveled % 2 == 0 ? ".tga" : ".dds");
}

std::array<std::string, kProbeNames> texture_probe_names(std::string_view name) {
  const std::string_view stem = texture_stem(name);
  std::array<std::string, kProbeNames> names;
  for (std::size_t i = 0; i < kProbeNames; ++i) names[i] = texture_probe_name(stem, i);
  return names;
}

std::string normal_map_name(std::string_view name) { return rw_core::cat(texture_stem(name), "_n"); }

std::string shipped_path(std::string_view file_name) { return rw_core::cat("texture/", file_name); }

bool has_separator(std::string_view name) { return name.find_first_of("/\\") != std::string_view::npos; }

}  // namespace rw_render::art
