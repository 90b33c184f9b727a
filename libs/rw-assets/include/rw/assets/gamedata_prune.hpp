// Which install files are redundant once the converted game data holds
// another form of them (a converted texture, an Opus twin of an MP3 sound).
// `converted` looks at the game-data folder once; `verdict` then answers per
// install path without touching the file system. Nothing here fails: what
// cannot be read contributes nothing, which only keeps more files.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rw/io/cursor.hpp"

namespace rw_assets::gamedata::prune {

struct Converted {
  std::set<std::string> textures;        // stems of textures/STEM.ktx2, lower case
  std::set<std::string> opus_twins;      // audio names relative to "audio/", ending in ".opus"
  std::set<std::string> effect_bitmaps;  // texture stems the effect meshes' materials name

  bool has_texture(std::string_view stem) const;
  bool has_opus_twin(std::string_view path) const;
  // The stem, or its head before a trailing "_l" and digits, is an effect bitmap.
  bool named_by_effect_mesh(std::string_view stem) const;
};

struct Verdict {
  bool redundant = false;
  std::string_view reason;  // one fixed sentence per case
  bool operator==(const Verdict&) const = default;
};

// Reads the folder packs and loose folders "textures" and "audio" and the
// mesh members of base.elpak (only those named in `effect_meshes` when given).
Converted converted(const std::filesystem::path& gamedata, const std::set<std::string>* effect_meshes);
// Redundant or kept, for an install-relative path such as "texture/a.dds".
Verdict verdict(std::string_view path, const Converted& converted);

// FOLDER's names from FOLDER.elpak and the loose FOLDER, lower case, sorted.
std::vector<std::string> names_of(const std::filesystem::path& gamedata, std::string_view folder);
// Appends the regular files below `folder`, depth first; links are not followed.
void walk(const std::filesystem::path& folder, std::vector<std::filesystem::path>& out);
// The texture stems a .msb or .msh mesh's materials name, sorted, unique.
std::vector<std::string> mesh_bitmaps(std::string_view member_name, rw_io::ByteView bytes);
// The reason a texture under one of the directly read prefixes is kept.
std::optional<std::string_view> direct_texture(std::string_view path);
// PATH.mp3 -> PATH.opus (lower case); none for other paths.
std::optional<std::string> opus_twin(std::string_view path);

}  // namespace rw_assets::gamedata::prune
