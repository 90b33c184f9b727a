#include "rw/assets/gamedata_prune.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "fs_util.hpp"
#include "rw/assets/gamedata.hpp"
#include "rw/assets/gamedata_textures.hpp"
#include "rw/assets/msb.hpp"
#include "rw/assets/msh.hpp"
#include "rw/core/text.hpp"
#include "rw/pack/archive.hpp"

namespace rw_assets::gamedata::prune {

namespace fs = std::filesystem;
using curated_textures::texture_stem;

namespace {

// Folders below the walked one that are still descended.
constexpr unsigned kMaxWalkDepth = 64;

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string normalised(std::string_view path) {
  std::string p = rw_core::ascii_lower(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

void walk_into(const fs::path& folder, std::vector<fs::path>& out, unsigned depth) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const auto st = it->symlink_status(sec);
    if (sec) continue;
    if (st.type() == fs::file_type::directory) {
      if (depth < kMaxWalkDepth) walk_into(it->path(), out, depth + 1);
    } else if (st.type() == fs::file_type::regular) {
      out.push_back(it->path());
    }
  }
}

// Whether the effect mesh set asks for the mesh member "mesh/R".
bool wanted_mesh(std::string_view rest, const std::set<std::string>* effect_meshes) {
  if (effect_meshes == nullptr) return true;
  if (rest.ends_with(".msb") || rest.ends_with(".msh")) {
    if (effect_meshes->count(std::string(rest.substr(0, rest.size() - 4)))) return true;
  }
  return effect_meshes->count(std::string(rest)) != 0;
}

constexpr std::string_view kNoConvertedForm = "read by name from the pack; an original asset with no converted form";

struct Prefix {
  std::string_view prefix;
  std::string_view reason;
};
constexpr std::array<Prefix, 7> kDirectTextures{{
    {"texture/ui_", "the UI's asset loader (UI art source, InstallArt) reads a skin's texture from the install"},
    {"texture/font_", "the UI font sheets are read from the install, and the large faces exist only loose"},
    {"texture/editor/", "the editor's own art is read from the install"},
    {"texture/effect", "the effect atlas decodes this bitmap through Art::decoded_texture"},
    {"texture/sky_", "the sky and water art decode their layers through Art::decoded_texture"},
    {"texture/water", "the lake's bump frames are water/wm_<nnnn>, decoded directly from the install"},
    {"texture/landscape_",
     "the ground is drawn from landscape_island_*.dds (Art::ground_file) and the minimap averages it"},
}};

}  // namespace

void walk(const fs::path& folder, std::vector<fs::path>& out) { walk_into(folder, out, 0); }

std::vector<std::string> names_of(const fs::path& gamedata, std::string_view folder) {
  std::set<std::string> names;
  const std::string prefix = rw_core::cat(folder, "/");
  if (auto archive = rw_pack::Archive::open(gamedata / rw_core::cat(folder, ".elpak"))) {
    for (const auto& e : archive->entries()) {
      if (std::string_view(e.name).starts_with(prefix)) names.insert(rw_core::ascii_lower(e.name));
    }
  }
  std::vector<fs::path> files;
  walk(gamedata / folder, files);
  for (const fs::path& f : files) {
    const fs::path rel = f.lexically_relative(gamedata);
    if (rel.empty() || *rel.begin() == "..") continue;
    names.insert(normalised(rw_core::lossy_utf8(rel.native())));
  }
  return std::vector<std::string>(names.begin(), names.end());
}

std::vector<std::string> mesh_bitmaps(std::string_view member_name, rw_io::ByteView bytes) {
  const std::string name = rw_core::ascii_lower(member_name);
  std::set<std::string> stems;
  if (name.ends_with(".msb")) {
    if (auto doc = MsbDocument::parse(bytes)) {
      for (const SubMesh& s : doc->submeshes) {
        if (auto t = material_texture_name_from_block(s.material)) stems.insert(texture_stem(*t));
      }
    }
  } else if (name.ends_with(".msh")) {
    if (auto doc = MshDocument::parse(bytes)) {
      for (const MshMaterial& m : doc->materials()) {
        for (const MshTextureMap& map : m.maps) {
          if (map.bitmap) stems.insert(texture_stem(*map.bitmap));
        }
      }
    }
  }
  return std::vector<std::string>(stems.begin(), stems.end());
}

Converted converted(const fs::path& gamedata, const std::set<std::string>* effect_meshes) {
  Converted out;
  for (const std::string& n : names_of(gamedata, "textures")) {
    const std::string_view v = n;
    if (v.size() < 14 || !v.starts_with("textures/") || !v.ends_with(".ktx2")) continue;
    const std::string_view rest = v.substr(9, v.size() - 14);
    if (rest.find('/') != std::string_view::npos) continue;
    out.textures.emplace(rest);
  }
  for (const std::string& n : names_of(gamedata, "audio")) {
    if (!std::string_view(n).starts_with("audio/")) continue;
    const std::string_view rest = std::string_view(n).substr(6);
    if (rest.size() >= 5 && rest.ends_with(".opus")) out.opus_twins.emplace(rest);
  }
  auto base = rw_pack::Archive::open(source::base_pack_path(gamedata));
  if (!base) return out;
  for (const auto& e : base->entries()) {
    if (!std::string_view(e.name).starts_with("mesh/")) continue;
    if (!wanted_mesh(std::string_view(e.name).substr(5), effect_meshes)) continue;
    auto bytes = base->read_entry(e);
    if (!bytes) continue;
    for (std::string& stem : mesh_bitmaps(e.name, *bytes)) out.effect_bitmaps.insert(std::move(stem));
  }
  return out;
}

bool Converted::has_texture(std::string_view stem) const { return textures.count(rw_core::ascii_lower(stem)) != 0; }

std::optional<std::string> opus_twin(std::string_view path) {
  std::string p = rw_core::ascii_lower(path);
  if (!p.ends_with(".mp3")) return std::nullopt;
  p.resize(p.size() - 4);
  return p + ".opus";
}

bool Converted::has_opus_twin(std::string_view path) const {
  auto twin = opus_twin(path);
  return twin && opus_twins.count(*twin) != 0;
}

bool Converted::named_by_effect_mesh(std::string_view stem) const {
  const std::string s = rw_core::ascii_lower(stem);
  if (effect_bitmaps.count(s)) return true;
  const std::size_t at = s.rfind("_l");
  if (at == std::string::npos || at == 0) return false;
  return all_digits(std::string_view(s).substr(at + 2)) && effect_bitmaps.count(s.substr(0, at)) != 0;
}

std::optional<std::string_view> direct_texture(std::string_view path) {
  const std::string p = rw_core::ascii_lower(path);
  for (const Prefix& d : kDirectTextures) {
    if (std::string_view(p).starts_with(d.prefix)) return d.reason;
  }
  return std::nullopt;
}

Verdict verdict(std::string_view path, const Converted& c) {
  const std::string p = normalised(path);
  const std::string_view v = p;
  if (v.empty()) return {false, kNoConvertedForm};
  if (v.starts_with("texture/terrain/"))
    return {false,
            "a terrain level's bytes: the shipped ground tier decodes it and the minimap averages it (both read the "
            "install file)"};
  if (v.starts_with("texture/")) {
    if (auto reason = direct_texture(v)) return {false, *reason};
    const std::string stem = texture_stem(v);
    if (c.named_by_effect_mesh(stem))
      return {false, "an effect mesh's material bitmap, decoded through Art::decoded_texture"};
    if (c.has_texture(stem))
      return {true, "textures/<stem>.ktx2 serves every curated-lookup reader (hd_textures on and off)"};
    return {false, "no converted twin: with hd_textures off the install file is the only copy"};
  }
  if (v.starts_with("sound/")) {
    if (v.ends_with(".mp3") && c.has_opus_twin(v))
      return {true,
              "audio.elpak holds the .opus twin every reader tries first (cues::opus_twin, face_speak), and a "
              "speech clip's lip track is keyed by its bank and tag"};
    return {false, "a .wav or a twinless .mp3 is the only form a cue can play"};
  }
  return {false, kNoConvertedForm};
}

}  // namespace rw_assets::gamedata::prune
